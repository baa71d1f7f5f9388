// The container and executable agents over broken copies of valid files:
// bytes flipped, 32-bit fields set to edge values, the file cut short, in
// data mode (more data announced or not) and through streams. Each answer
// must be a code of the agent contract with a verdict exactly on success;
// the sanitizers of the asan preset catch any read outside the data.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"
#include "filesystem_services/source/file_signature_verifier/testing/test_stream.h"
#include "format_recognizer/placeholders/agent_table.h"
#include "format_recognizer/testing/agent_run.h"
#include "format_recognizer/testing/recognizer_services.h"
#include "tools/compound_file/compound_file_writer.h"

namespace zun::format_recognizer {
namespace {

namespace fst = filesystem_services::testing;
using Bytes = std::vector<std::uint8_t>;

// The agents of this folder's table under test: ZIP, compound file, cabinet,
// executable, class file, disc image.
constexpr std::size_t kAgents[] = {15, 17, 0, 8, 4, 19};

// Makes seven valid or nearly valid files at test time, at least one for each agent under test.
// The tools must be installed: a failed command is reported by EXPECT_EQ and does not stop the
// function.
std::vector<Bytes> Seeds() {
  std::vector<Bytes> seeds;
  seeds.push_back(testing::PythonOutput(
      "import io, sys, zipfile\nout = io.BytesIO()\n"
      "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    z.writestr('[Content_Types].xml', '<Types><Override ContentType=\"application/"
      "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>')\n"
      "    z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.text')\n"
      "    z.writestr('META-INF/MANIFEST.MF', 'Manifest-Version: 1.0')\n"
      "sys.stdout.buffer.write(out.getvalue())\n"));
  seeds.push_back(tools::WriteCompoundFile(tools::CompoundNode::Storage(
      u"", {tools::CompoundNode::Stream(u"x", Bytes(700, 1)),
            tools::CompoundNode::Stream(u"WordDocument", Bytes(5000, 1))})));
  fst::TempDir dir;
  fst::WriteFileBytes(dir.Path("a.accdb"), Bytes(100, 'a'));
  fst::WriteFileBytes(dir.Path("b.xsf"), Bytes(100, 'b'));
  EXPECT_EQ(fst::RunCommand("cd '" + dir.path() + "' && gcab -c -n one.cab a.accdb && gcab -c -n two.cab a.accdb b.xsf"), 0);
  Bytes signed_cab = fst::ReadFileBytes(dir.Path("one.cab"));
  const Bytes block = {0x30, 0x82, 0x01, 0x00, 0x06, 0x09, 0x2A, 0x86, 0x48,
                       0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02, 0xA0, 0x82};
  // Puts 17 bytes behind the end of the first cabinet, so the agent also meets data after the
  // archive, while the second cabinet stays as the tool made it.
  signed_cab.insert(signed_cab.end(), block.begin(), block.end());
  seeds.push_back(signed_cab);
  seeds.push_back(fst::ReadFileBytes(dir.Path("two.cab")));
  const std::string source = "int main(void) { return 0; }\n";
  fst::WriteFileBytes(dir.Path("m.c"), Bytes(source.begin(), source.end()));
  EXPECT_EQ(fst::RunCommand("cd '" + dir.path() + "' && x86_64-w64-mingw32-gcc -shared -o m.dll m.c"), 0);
  Bytes dll = fst::ReadFileBytes(dir.Path("m.dll"));
  // Keeps at most the first 8 KiB, so that the random edits often hit the headers and not code or
  // data far behind them.
  dll.resize(std::min<std::size_t>(dll.size(), 8192));
  seeds.push_back(dll);
  seeds.push_back({0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 2});
  // With sectors of 2048 bytes the two identifiers lie one byte into sectors 16 and 17: 16 * 2048
  // + 1 = 32769 and 17 * 2048 + 1 = 34817. The size of 36000 is enough to hold both.
  Bytes disc(36000, 0);
  std::copy_n("CD001", 5, disc.begin() + 32769);
  std::copy_n("NSR02", 5, disc.begin() + 34817);
  seeds.push_back(disc);
  return seeds;
}

// Returns a copy with one to four random edits and leaves the seed as it is, so damage does not
// pile up over the rounds.
Bytes Break(const Bytes& seed, std::mt19937& random) {
  Bytes b = seed;
  std::uniform_int_distribution<int> kind(0, 3);
  const int edits = 1 + static_cast<int>(random() % 4);
  // A cut at offset 0 empties the file. The loop must end then, as the next random() % b.size()
  // would divide by zero.
  for (int e = 0; e < edits && !b.empty(); ++e) {
    const std::size_t at = random() % b.size();
    switch (kind(random)) {
      case 0: b[at] ^= static_cast<std::uint8_t>(1u << (random() % 8)); break;
      case 1: {
        static constexpr std::uint32_t kEdges[] = {0, 1, 0x7F, 0x80, 0xFFFF, 0x10000, 0x7FFFFFFF,
                                                   0x80000000, 0xFFFFFFF0, 0xFFFFFFFE, 0xFFFFFFFF};
        const std::uint32_t v = kEdges[random() % std::size(kEdges)];
        // Writes the value in little-endian order and stops at the end of the file: at the last
        // but one byte, just the low two bytes are stored.
        for (std::size_t i = 0; i < 4 && at + i < b.size(); ++i)
          b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        break;
      }
      // The offset is below the size, so this shortens the file by at least one byte.
      case 2: b.resize(at); break;
      default: b[at] = static_cast<std::uint8_t>(random()); break;
    }
  }
  return b;
}

// Full and partial success need a verdict. Any other answer must come without one and be either
// the short-data or the not-matched code, so an error code of another kind fails the test.
bool Contract(result_t code, const testing::Chain& chain) {
  if (code == 0 || code == kPartialOk) return !chain.empty();
  return chain.empty() && (code == results::kBufferTooSmall || code == results::kNotMatched);
}

TEST(BrokenContainersTest, EveryAnswerKeepsTheContract) {
  testing::RecognizerServices services;
  {
    // The agents live in an inner block and are released at its end, before the services close and
    // the counts are checked.
    std::vector<InterfacePtr<IFormatAgent>> agents;
    for (std::size_t number : kAgents)
      agents.push_back(InterfacePtr<IFormatAgent>::Adopt(AgentCreatorTable()[number](services.locator())));
    const std::vector<Bytes> seeds = Seeds();
    // The fixed seed makes a failing round repeatable with the same standard library; the results
    // of uniform_int_distribution may differ between libraries.
    std::mt19937 random(41);
    for (int round = 0; round < 2000; ++round) {
      for (const Bytes& seed : seeds) {
        const Bytes file = Break(seed, random);
        for (std::size_t a = 0; a < agents.size(); ++a) {
          IFormatAgent* agent = agents[a].get();
          const auto formats = testing::AllFormats(agent);
          for (std::uint8_t more : {0, 1}) {
            const testing::AgentRun run = testing::RunAgent(agent, file, testing::Params(formats, more));
            ASSERT_TRUE(Contract(run.code, run.chain))
                << "agent " << kAgents[a] << " data mode, round " << round << ": " << std::hex << run.code;
          }
          InterfacePtr<IIOFormatAgent> io_agent;
          // Agents without the IO interface, such as the class file agent, are tested in data mode
          // alone.
          if (agent->QueryInterface(IIOFormatAgent::kIid, reinterpret_cast<void**>(io_agent.Out())) != 0)
            continue;
          // Every agent gets a new stream, because the run before has moved the position of its
          // own.
          auto stream = InterfacePtr<zun::testing::TestStream>::Adopt(new zun::testing::TestStream(file));
          stream->ShortReads(static_cast<std::uint32_t>(round), 300);
          // Even rounds use the stream's failure at the end and odd rounds do not, so both kinds
          // of end are met.
          stream->fail_at_end = round % 2 == 0;
          const testing::AgentRun run = testing::RunIoAgent(io_agent.get(), stream.get(), testing::Params(formats));
          ASSERT_TRUE(Contract(run.code, run.chain))
              << "agent " << kAgents[a] << " IO mode, round " << round << ": " << std::hex << run.code;
        }
      }
    }
  }
  services.Close();
  EXPECT_EQ(services.references(), 0u);
  EXPECT_EQ(services.live_blocks(), 0);
}

}  // namespace
}  // namespace zun::format_recognizer
