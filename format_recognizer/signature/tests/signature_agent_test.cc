// The signature agent over the shipped signature graph: one row per
// signature, the results in the middle of a path, formats reported together,
// pending paths and the more-data rule; the scanner's two error lines over
// small hand-built graphs; the descriptor table.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "format_recognizer/signature/signature_agent.h"
#include "format_recognizer/testing/recognizer_services.h"

namespace zun::format_recognizer {
namespace {

using signature_scanner::ScanResults;
using signature_scanner::SignatureScanner;

// "7F 45 ?? 46": hexadecimal bytes, "??" for a byte the signature ignores.
std::vector<std::uint8_t> Bytes(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  // Each byte takes three characters, two digits and one separator, so the text must use single
  // spaces. The bound i + 1 lets the last pair stand without a trailing space: "42 4D" has length
  // 5 and is read at 0 and 3. Empty text gives no bytes.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 3)
    bytes.push_back(hex[i] == '?' ? 0xAA : static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

// Holds plain copies of what the verdicts said, so a test can compare them after the verdicts
// themselves have been released.
struct AgentRun {
  result_t code;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> chain;  // head first
};

// Gives each test a fresh agent and, at the end, checks that neither the agent nor any verdict was
// leaked.
class SignatureAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    agent_ = InterfacePtr<IFormatAgent>::Adopt(CreateAgent<SignatureAgent>(services_.locator()));
    ASSERT_TRUE(agent_);
    // One id per descriptor, so a format with two subformats, such as 0x263BE8D9, appears twice.
    for (const FormatDescriptor& d : SignatureAgent::Descriptors()) all_.push_back(d.formatId);
  }
  void TearDown() override {
    // The agent goes first: the counts below are meant to be read when the fixture holds nothing
    // any more.
    agent_ = nullptr;
    services_.Close();
    EXPECT_EQ(services_.references(), 0u);
    EXPECT_EQ(services_.live_blocks(), 0);
  }

  AgentRun Recognize(const std::vector<std::uint8_t>& data, std::uint8_t more,
                std::vector<std::uint32_t> wanted = {}) {
    AgentParams params;
    // An empty list stands for all formats, so this helper cannot ask for none.
    params.formats = wanted.empty() ? all_ : std::move(wanted);
    params.moreDataFollows = more;
    IAgentVerdict* head = nullptr;
    AgentRun run{agent_->Recognize(data.data(), data.data() + data.size(), &params, &head), {}};
    // Takes over the reference that the call handed out. On a failure the head stays null and the
    // chain is empty.
    InterfacePtr<IAgentVerdict> at = InterfacePtr<IAgentVerdict>::Adopt(head);
    while (at) {
      std::uint32_t id = 0, confidence = 0;
      EXPECT_EQ(at->GetFormatId(&id), 0);
      EXPECT_EQ(at->GetConfidence(&confidence), 0);
      run.chain.emplace_back(id, confidence);
      // The next verdict is fetched while the current one is still held; the move then releases
      // the current one. The last verdict must also answer 0, leaving next null, which ends the
      // loop.
      InterfacePtr<IAgentVerdict> next;
      EXPECT_EQ(at->GetNext(next.Out()), 0);
      at = std::move(next);
    }
    return run;
  }

  testing::RecognizerServices services_;
  InterfacePtr<IFormatAgent> agent_;
  std::vector<std::uint32_t> all_;
};

// Runs each row twice: with all formats wanted, where other formats may be reported too, and with
// only its own, where nothing else may appear.
TEST_F(SignatureAgentTest, EverySignatureReportsItsFormatAndConfidence) {
  struct Row {
    const char* data;
    std::uint32_t format;
    std::uint32_t confidence;
  } rows[] = {
      {"52 61 72 21 1A 07 00", 0x12676E52, 100},
      {"4D 54 68 64 00 00 00 06", 0x12C11F2E, 100},
      {"52 49 46 46 ?? ?? ?? ?? 52 4D 49 44", 0x12C11F2E, 100},
      {"49 49 2A 00", 0x157F4F8A, 100},
      {"4D 4D 00 2A", 0x157F4F8A, 100},
      {"00 01 ?? ?? 53 74 61 6E 64 61 72 64 20 4A 65 74 20 44 42", 0x1721DEED, 100},
      {"38 42 50 53", 0x198F67E3, 90},
      {"30 26 B2 75 8E 66 CF 11 A6 D9 00 AA 00 62 CE 6C", 0x1A8D5446, 80},
      {"30 26 B2 75 8E 66 CF 11 A6 D9 00 AA 00 62 CE 6C", 0x7C2B193B, 76},
      {"78 61 72 21", 0x1FF0EB84, 100},
      {"42 4D", 0x221B1C8A, 90},
      {"FF F0", 0x263BE8D9, 50},
      {"FF F1", 0x263BE8D9, 50},
      {"FF F8", 0x263BE8D9, 50},
      {"FF F9", 0x263BE8D9, 50},
      {"41 44 49 46", 0x263BE8D9, 90},
      {"?? ?? ?? ?? 66 74 79 70 4D 34 41 20", 0x263BE8D9, 100},
      {"00 01 ?? ?? 53 74 61 6E 64 61 72 64 20 41 43 45 20 44 42", 0x30AA66F4, 100},
      {"1A 45 DF A3", 0x3BC0981B, 76},
      {"1A 45 DF A3", 0x8C3B251F, 80},
      {"37 7A BC AF 27 1C", 0x4D022403, 100},
      {"CE FA ED FE", 0x51D5C2E0, 100},
      {"CF FA ED FE", 0x51D5C2E0, 100},
      {"FE ED FA CE", 0x51D5C2E0, 100},
      {"FE ED FA CF", 0x51D5C2E0, 100},
      {"52 49 46 46 ?? ?? ?? ?? 57 41 56 45", 0x534DD3F0, 100},
      {"43 57 53", 0x5710CAF8, 100},
      {"46 57 53", 0x5710CAF8, 100},
      {"23 21 2F 62 69 6E 2F", 0x58B0B24C, 100},
      {"23 21 2F 73 62 69 6E 2F", 0x58B0B24C, 100},
      {"23 21 2F 75 73 72 2F 62 69 6E", 0x58B0B24C, 100},
      {"23 21 2F 75 73 72 2F 6C 6F 63 61 6C 2F", 0x58B0B24C, 100},
      {"23 21 2F 75 73 72 2F 73 62 69 6E 2F", 0x58B0B24C, 100},
      {"66 4C 61 43", 0x5EA9479F, 100},
      {"21 3C 61 72 63 68 3E 0A 64 65 62 69 61 6E 2D 62 69 6E 61 72 79", 0x605CF3D5, 100},
      {"21 3C 61 72 63 68 3E 0A 64 65 62 69 61 6E 2D 73 70 6C 69 74", 0x605CF3D5, 100},
      {"42 5A", 0x733D50EA, 90},
      {"4F 67 67 53", 0x7D92A64C, 90},
      {"4F 67 67 53 ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? "
       "76 6F 72 62 69 73",
       0x7D92A64C, 100},
      {"60 EA", 0x7E84AABF, 60},
      {"60 EA ?? 00", 0x7E84AABF, 100},
      {"0B 77", 0x7F66DBAF, 90},
      {"2E 72 61 FD", 0x8C5D44E7, 100},
      {"49 54 53 46", 0x8E641FAA, 60},
      {"49 54 53 46 ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? "
       "10 FD 01 7C AA 7B D0 11 9E 0C 00 A0 C9 22 E6 EC",
       0x8E641FAA, 100},
      {"89 50 4E 47 0D 0A 1A 0A", 0x9547BD90, 100},
      {"25 50 44 46", 0x95AB6FCE, 100},
      {"25 50 64 66", 0x95AB6FCE, 100},
      {"25 70 64 66", 0x95AB6FCE, 100},
      {"4D 41 43 20", 0x9C816EFC, 90},
      {"25 21 50 53 2D 41 64 6F 62 65", 0xAB9CD07C, 100},
      {"C5 D0 D3 C6", 0xAB9CD07C, 30},
      {"C5 D0 D3 C6 ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? "
       "?? ?? 25 21 50 53 2D 41 64 6F 62 65",
       0xAB9CD07C, 100},
      {"47 49 46", 0xB468AE34, 90},
      {"47 49 46 38 37 61", 0xB468AE34, 100},
      {"47 49 46 38 39 61", 0xB468AE34, 100},
      {"52 49 46 46 ?? ?? ?? ?? 43 44 44 41", 0xB6C6A9DE, 100},
      {"7F 45 4C 46", 0xB731E6B2, 100},
      {"09 04 06 00 00 00 10 00", 0xBCB116DA, 100},
      {"?? ?? ?? ?? 66 74 79 70 66 34 76 20", 0xBD4D8B65, 100},
      {"78 01", 0xCBA41A77, 100},
      {"7D 01", 0xCBA41A77, 100},
      {"46 4C 56", 0xCF2F5C39, 90},
      {"42 49 4B", 0xD6576C79, 90},
      {"1F 8B 08", 0xD9F2E9A1, 100},
      {"?? ?? ?? ?? 66 74 79 70 33 67", 0xDB23212C, 95},
      {"7B 5C 72 74 66", 0xDCEDA9F1, 100},
      {"ED AB EE DB", 0xDFFDD792, 100},
      {"E4 52 5C 7B 8C D8 A7 4D AE B1 53 78 D0 29 96 D3", 0xE13732B3, 100},
      {"00 00 01 BA", 0xE2FE78F7, 80},
      {"00 00 01 BA ?? ?? ?? ?? ?? ?? ?? ?? 00 00 01 BB", 0xE2FE78F7, 99},
      {"52 49 46 46 ?? ?? ?? ?? 43 44 58 41", 0xE2FE78F7, 100},
      {"?? ?? ?? ?? 66 74 79 70 6D 71 74 20", 0xE857E01B, 100},
      {"?? ?? ?? ?? 66 74 79 70 71 74 20 20", 0xE857E01B, 100},
      {"FF D8 FF", 0xEA64948C, 70},
      {"FF D8 FF ?? ?? ?? 45 78 69 66", 0xEA64948C, 90},
      {"FF D8 FF ?? ?? ?? 4A 46 49 46 00", 0xEA64948C, 90},
      {"52 49 46 46 ?? ?? ?? ?? 43 44 52", 0xF6B84B0D, 100},
      {"52 49 46 46 ?? ?? ?? ?? 41 56 49 20", 0xF745BD92, 99},
  };
  for (const Row& row : rows) {
    // No more data follows, so paths still pending do not matter: "FF D8 FF" leaves the longer
    // JPEG signatures open and must still return 0.
    const AgentRun run = Recognize(Bytes(row.data), 0);
    EXPECT_EQ(run.code, 0) << row.data;
    bool found = false;
    // Looks for the row's format anywhere in the chain, because rows with equal bytes, such as the
    // two for "1A 45 DF A3", produce two verdicts from one run.
    for (const auto& [id, confidence] : run.chain)
      if (id == row.format) {
        EXPECT_EQ(confidence, row.confidence) << row.data;
        found = true;
      }
    // Needed since the loop above checks nothing when the format is absent.
    EXPECT_TRUE(found) << std::hex << row.format << " " << row.data;
    // The same bytes with only the row's format wanted: that one verdict.
    const AgentRun alone = Recognize(Bytes(row.data), 0, {row.format});
    // Also shows that a format is reported once with its best confidence: "47 49 46 38 39 61"
    // passes the results 90 and 100 and yields a single verdict of 100. The outer parentheses keep
    // the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(alone.chain, (decltype(alone.chain){{row.format, row.confidence}})) << row.data;
  }
}

TEST_F(SignatureAgentTest, FormatsOfOneMatchChainWithTheHighestIdAtTheHead) {
  // The scanner's map is ordered by ascending id, while the chain runs the other way: 0x8C3B251F
  // comes before 0x3BC0981B. The order follows the id, not the confidence.
  EXPECT_EQ(Recognize(Bytes("1A 45 DF A3"), 0).chain,
            (decltype(AgentRun::chain){{0x8C3B251F, 80}, {0x3BC0981B, 76}}));
  // A match of an unwanted format leaves no verdict.
  EXPECT_EQ(Recognize(Bytes("1A 45 DF A3"), 0, {0xB731E6B2}).code, results::kNotMatched);
}

// Covers the four answers. With a pending path and more data to come, a wanted match gives
// kPartialOk and none gives kBufferTooSmall. Once no path is pending or no data follows, the
// answer is final: kOk with a match, kNotMatched without.
TEST_F(SignatureAgentTest, PendingPathsDecideBetweenMoreDataAndAnAnswer) {
  struct Row {
    const char* data;
    std::uint8_t more;
    result_t code;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> chain;
  } rows[] = {
      // Empty data: the root point waits, its fork not yet run.
      {"", 1, results::kBufferTooSmall, {}},
      {"", 0, results::kNotMatched, {}},
      // Every point of a full PNG signature ends: final whatever follows.
      {"89 50 4E 47 0D 0A 1A 0A", 1, results::kOk, {{0x9547BD90, 100}}},
      {"89 50 4E 47 0D 0A 1A 0A", 0, results::kOk, {{0x9547BD90, 100}}},
      // Half of it: both start points wait.
      {"89 50 4E 47", 1, results::kBufferTooSmall, {}},
      {"89 50 4E 47", 0, results::kNotMatched, {}},
      // A result in the middle of a path, longer ones still possible.
      {"47 49 46", 1, kPartialOk, {{0xB468AE34, 90}}},
      {"47 49 46", 0, results::kOk, {{0xB468AE34, 90}}},
      {"47 49 46 38", 0, results::kOk, {{0xB468AE34, 90}}},
      {"FF D8 FF", 0, results::kOk, {{0xEA64948C, 70}}},
      // Four bytes that begin nothing: only the point at offset 4 waits.
      {"01 02 03 04", 1, results::kBufferTooSmall, {}},
      {"01 02 03 04", 0, results::kNotMatched, {}},
      {"01 02 03 04 05", 1, results::kNotMatched, {}},
  };
  // The chain is compared in full, so a row with an empty list also proves that no verdict was
  // handed out.
  for (const Row& row : rows) {
    const AgentRun run = Recognize(Bytes(row.data), row.more);
    EXPECT_EQ(run.code, row.code) << row.data << " more=" << int(row.more);
    EXPECT_EQ(run.chain, row.chain) << row.data;
  }
  // A pending scan whose only match is unwanted still asks for more.
  EXPECT_EQ(Recognize(Bytes("47 49 46"), 1, {0xB731E6B2}).code, results::kBufferTooSmall);
}

TEST_F(SignatureAgentTest, ExactModeDoesNotChangeTheAnswer) {
  AgentParams params;
  params.formats = all_;
  // The one setting that differs from the other tests. Only the code and the presence of a verdict
  // are checked here, not its format.
  params.exactMode = 1;
  const auto data = Bytes("7F 45 4C 46");
  IAgentVerdict* head = nullptr;
  EXPECT_EQ(agent_->Recognize(data.data(), data.data() + data.size(), &params, &head), 0);
  ASSERT_TRUE(head);
  // The head is a raw pointer in this test, so its reference must be given back by hand, or the
  // leak checks in TearDown would fail.
  head->Release();
}

TEST_F(SignatureAgentTest, TheDescriptorTableListsFiftyFormatsInIdOrder) {
  std::uint16_t version = 0, size = 0;
  std::uint32_t count = 0;
  const FormatDescriptor* table = nullptr;
  ASSERT_EQ(agent_->GetFormats(&version, &size, &count, &table), 0);
  EXPECT_EQ(version, 256);
  EXPECT_EQ(size, 20);
  ASSERT_EQ(count, 50u);
  // Strictly ascending by id and then by subformat, which also rules out two descriptors for the
  // same pair.
  for (std::uint32_t i = 1; i < count; ++i)
    EXPECT_TRUE(table[i - 1].formatId < table[i].formatId ||
                (table[i - 1].formatId == table[i].formatId &&
                 table[i - 1].subformat < table[i].subformat));
  // The expected values follow from the signature list: minimum is where the shortest signature of
  // the pair ends, wanted where the longest ends, accuracy the highest confidence. For 0xAB9CD07C
  // these are 4 bytes, 32 + 10 = 42 bytes and 100; for 0xE2FE78F7 with subformat 0 they are 4, 12
  // + 4 = 16 and 99.
  struct Row {
    std::uint32_t format, subformat, minimum, wanted, accuracy;
  } rows[] = {
      {0x12C11F2E, 0, 8, 12, 100}, {0x263BE8D9, 0, 2, 2, 50},   {0x263BE8D9, 1, 4, 12, 100},
      {0x58B0B24C, 0, 7, 13, 100}, {0x605CF3D5, 0, 20, 21, 100}, {0x7D92A64C, 0, 4, 35, 100},
      {0xAB9CD07C, 0, 4, 42, 100}, {0xBCB116DA, 4, 8, 8, 100},   {0xE2FE78F7, 0, 4, 16, 99},
      {0xE2FE78F7, 1, 12, 12, 100}, {0xE857E01B, 1, 12, 12, 100}, {0xEA64948C, 0, 3, 11, 90},
      {0xF6B84B0D, 0, 11, 11, 100}, {0x3BC0981B, 0, 4, 4, 76},
  };
  for (const Row& row : rows) {
    const FormatDescriptor* d = nullptr;
    for (std::uint32_t i = 0; i < count; ++i)
      if (table[i].formatId == row.format && table[i].subformat == row.subformat) d = &table[i];
    // Stops the test when the pair is not in the table, before the null pointer would be read.
    ASSERT_TRUE(d) << std::hex << row.format;
    EXPECT_EQ(d->minimumSize, row.minimum) << std::hex << row.format;
    EXPECT_EQ(d->bytesWanted, row.wanted) << std::hex << row.format;
    EXPECT_EQ(d->accuracy, row.accuracy) << std::hex << row.format;
    EXPECT_EQ(d->cost, 0);
  }
  void* io = nullptr;
  // The agent works on memory ranges only, so asking for the IO interface must fail and leave the
  // pointer null.
  EXPECT_EQ(agent_->QueryInterface(IIOFormatAgent::kIid, &io), results::kNoInterface);
  EXPECT_EQ(io, nullptr);
}

TEST(SignatureScannerTest, WithoutDataItFailsWithItsLine) {
  zun::testing::TestTracer tracer;
  {
    SignatureScanner scanner(nullptr, &tracer);
    // Filled beforehand so the test can tell untouched results from cleared ones.
    ScanResults results{{7, 1}};
    const std::uint8_t data[] = {0x7F};
    EXPECT_EQ(scanner.RecognizeFormat(results, data, data + 1), results::kInvalidArgument);
    EXPECT_EQ(results, (ScanResults{{7, 1}}));
  }
  // Read after the scanner's scope has closed: the scanner holds a reference to the tracer, and
  // the refs check below expects it to be gone.
  ASSERT_EQ(tracer.lines().size(), 1u);
  EXPECT_EQ(tracer.lines()[0].level, 300u);
  // The code is printed as a signed number: 0x80000046 is -2147483648 + 70 = -2147483578.
  EXPECT_EQ(tracer.last(),
            "format_recognizer::signature_scanner::SignatureScanner::RecognizeFormat: "
            "There is no scanner data, res=-2147483578");
  EXPECT_EQ(tracer.refs(), 0u);
}

TEST(SignatureScannerTest, AnInvalidNodeDropsOnlyItsPoint) {
  using namespace signature_scanner;
  // Fork: one start on an invalid kind (011), one on a result.
  const ResultRecord results_table[] = {{0x11, 55, 0, kNoNode}};
  // 0x6000 has the kind bits 011, which no node kind uses, and index 0. It stands before the good
  // start, so finding the result proves that the scan went on after the error. The third record
  // ends the run.
  const ForkRecord forks[] = {{0, static_cast<NodeRef>(0x6000), {}},
                              {0, MakeRef(kResultNode, 0), {}},
                              {0, kNoNode, {}}};
  // The pair, byte and sequence tables and the patterns can be null because no node here refers to
  // them.
  const SignatureData data{MakeRef(kForkNode, 0), forks, nullptr, nullptr, nullptr, results_table,
                           nullptr};
  zun::testing::TestTracer tracer;
  SignatureScanner scanner(&data, &tracer);
  ScanResults found;
  // One byte is needed although no node reads it: with an empty block the root would wait and its
  // fork would never run.
  const std::uint8_t byte = 0;
  // 0 means no point is left: the invalid one was dropped by its failure code and the other ended
  // at its result.
  EXPECT_EQ(scanner.RecognizeFormat(found, &byte, &byte + 1), 0);
  EXPECT_EQ(found, (ScanResults{{0x11, 55}}));
  EXPECT_EQ(tracer.last(),
            "format_recognizer::signature_scanner::SignatureScanner::ProcessScanPoint: "
            "Unknown scanner node, res=-2147483573");
}

}  // namespace
}  // namespace zun::format_recognizer
