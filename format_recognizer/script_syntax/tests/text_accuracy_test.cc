// The text and script agents over real texts found or made at test time:
// the JavaScript of the jquery and underscore packages, the batch files
// that cmake ships, HTML from package documentation, mail written by
// Python's email module, UTF-16 and UTF-32 text from iconv, and hand-written
// VBScript. For at least 98% of them one of the five agents must report the
// text's format; libmagic's opinion of each is compared and every
// disagreement must be of a listed kind.
#include <gtest/gtest.h>

#if ZUN_HAVE_LIBMAGIC
#include <magic.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "format_recognizer/script_syntax/script_syntax_agents.h"
#include "format_recognizer/testing/agent_run.h"
#include "format_recognizer/testing/recognizer_services.h"
#include "format_recognizer/text/script_comment_agent.h"
#include "format_recognizer/text/text_agent.h"

namespace zun::format_recognizer {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kJs = 0x8940e804, kBatch = 0xf469ff32, kHtml = 0x3b516e84,
                        kMail = 0xbe515c02, kVbs = 0x5a0f32fe, kPlain = 0xedc681b2;

// There is no entry for VBScript, so libmagic can never agree on such a sample; it passes below
// only as plain text.
const std::map<std::string, std::uint32_t> kMimeFormats = {
    {"application/javascript", kJs}, {"text/javascript", kJs},
    {"text/x-msdos-batch", kBatch},  {"text/html", kHtml},
    {"message/rfc822", kMail},       {"text/plain", kPlain},
};

struct Sample {
  std::string name;
  std::string bytes;
  std::uint32_t format;
};

// Binary mode keeps the CR LF pairs as they are. A file that can't be opened gives an empty
// string.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Returns what a shell command writes to standard output, or an empty string if the pipe can't be
// opened. The exit status is not looked at, so callers judge by the output or the files left
// behind.
std::string Run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    // Appends by count, not as a C string, since UTF-16 and UTF-32 output is full of zero bytes.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// Reads each text into memory, so the caller may delete the scratch directory as soon as this
// returns.
std::vector<Sample> Samples(const fs::path& scratch) {
  std::vector<Sample> samples;
  // A path that doesn't exist is skipped, so a package that isn't installed only lowers the number
  // of samples.
  auto add_file = [&](const fs::path& path, std::uint32_t format) {
    if (fs::is_regular_file(path)) samples.push_back({path.string(), Read(path), format});
  };
  for (const char* js :
       {"/usr/share/javascript/jquery/jquery.js", "/usr/share/javascript/jquery/jquery.min.js",
        "/usr/share/javascript/underscore/underscore.js",
        "/usr/share/javascript/underscore/underscore.min.js"})
    add_file(js, kJs);
  // rfind with position 0 can match only at the start of the name, which makes it a prefix test.
  for (const auto& entry : fs::directory_iterator("/usr/share"))
    if (entry.path().filename().string().rfind("cmake-", 0) == 0)
      for (const auto& file : fs::recursive_directory_iterator(entry.path()))
        if (file.path().extension() == ".bat") add_file(file.path(), kBatch);
  int html = 0;
  std::error_code ec;
  // With the error code, a missing directory gives the end iterator and no samples instead of an
  // exception. The regular-file test comes before file_size, which would throw on a directory. At
  // most 40 pages are taken.
  for (auto it = fs::recursive_directory_iterator("/usr/share/doc", ec);
       it != fs::recursive_directory_iterator() && html < 40; it.increment(ec))
    if (it->path().extension() == ".html" && fs::is_regular_file(it->path()) &&
        fs::file_size(it->path()) > 512) {
      add_file(it->path(), kHtml);
      ++html;
    }
  const fs::path mail = scratch / "mail";
  fs::create_directories(mail);
  // The program stands inside the shell's double quotes, so its own strings use single quotes
  // only. The doubled backslashes reach Python as \n escapes. If Python fails, the mail directory
  // stays empty and adds nothing.
  Run("python3 -c \"import email.message,sys\n"
      "for i in range(5):\n"
      "  m = email.message.EmailMessage()\n"
      "  m['From'] = 'someone%d@example.com' % i\n"
      "  m['To'] = 'you@example.com'\n"
      "  m['Subject'] = 'Note %d' % i\n"
      "  m.set_content('Hello,\\n\\nthe meeting is at %d.\\n' % i)\n"
      "  open(sys.argv[1] + '/m%d.eml' % i, 'wb').write(bytes(m))\" " +
      mail.string());
  for (const auto& file : fs::directory_iterator(mail)) add_file(file.path(), kMail);
  const fs::path wide = scratch / "letter.txt";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before iconv reads it.
  std::ofstream(wide) << "Dear reader,\nthis letter is plain text in another encoding.\n";
  // The forms that begin with a byte-order mark.
  for (const char* encoding : {"UTF-16", "UTF-32"}) {
    std::string converted = Run(std::string("iconv -f UTF-8 -t ") + encoding + " " + wide.string());
    // A UTF-32 byte-order mark alone takes 4 bytes, so this drops a failed conversion and one that
    // holds nothing but the mark.
    if (converted.size() > 4) samples.push_back({encoding, converted, kPlain});
  }
  const char* vbs[] = {
      "Option Explicit\r\nDim fso, f\r\nSet fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
      "For Each f In fso.GetFolder(\".\").Files\r\n  WScript.Echo f.Name\r\nNext\r\n",
      "' Counts to ten\r\nDim i\r\nFor i = 1 To 10\r\n  If i Mod 2 = 0 Then\r\n    WScript.Echo "
      "i\r\n"
      "  End If\r\nNext\r\n",
      "Function Twice(x)\r\n  Twice = 2 * x\r\nEnd Function\r\nMsgBox Twice(21), vbOKOnly\r\n",
  };
  for (const char* text : vbs) samples.push_back({"vbscript", text, kVbs});
  return samples;
}

TEST(TextAccuracy, RealTextsGetTheirFormat) {
  // The process id keeps test processes that run at the same time out of each other's files.
  const fs::path scratch =
      fs::temp_directory_path() / ("text_accuracy_" + std::to_string(getpid()));
  fs::create_directories(scratch);
  const std::vector<Sample> samples = Samples(scratch);
  fs::remove_all(scratch);
  // Python, iconv and the literals give at most 5 + 2 + 3 = 10 samples, so at least 10 more must
  // come from installed packages.
  ASSERT_GE(samples.size(), 20u);

  magic_t magic = magic_open(MAGIC_MIME_TYPE);
  ASSERT_NE(magic, nullptr);
  ASSERT_EQ(magic_load(magic, nullptr), 0);

  testing::RecognizerServices services;
  struct Agent {
    InterfacePtr<IFormatAgent> agent;
    std::vector<std::uint32_t> formats;
  };
  std::vector<Agent> agents;
  auto add = [&](IFormatAgent* agent, std::span<const FormatDescriptor> table) {
    agents.push_back({InterfacePtr<IFormatAgent>::Adopt(agent), testing::FormatsOf(table)});
  };
  add(CreateAgent<TextAgent>(services.locator()), TextAgent::Descriptors());
  add(CreateAgent<ScriptCommentAgent>(services.locator()), ScriptCommentAgent::Descriptors());
  add(CreateAgent<VbsAgent>(services.locator()), VbsAgent::Descriptors());
  add(CreateAgent<ScriptSyntaxAgent>(services.locator()), ScriptSyntaxAgent::Descriptors());
  add(CreateAgent<ScriptSyntaxAgent2>(services.locator()), ScriptSyntaxAgent2::Descriptors());

  std::size_t found = 0;
  std::string missed;
  for (const Sample& sample : samples) {
    // The agents see at most 4096 bytes, presented as the whole data (more is 0), while libmagic
    // gets the full text below.
    const std::string head = sample.bytes.substr(0, 4096);
    bool reported = false;
    std::string verdicts;
    for (const Agent& a : agents)
      for (const auto& [id, confidence] :
           testing::RunAgent(a.agent.get(), head, 0, a.formats).chain) {
        // Several agents may report on one text; a single verdict with the right format is enough,
        // whatever the others say.
        reported |= id == sample.format;
        verdicts += " " + std::to_string(id) + "/" + std::to_string(confidence);
      }
    found += reported;
    if (!reported) missed += "\n" + sample.name + ":" + verdicts;
    const char* mime = magic_buffer(magic, sample.bytes.data(), sample.bytes.size());
    // A null answer is looked up as an empty name, which isn't in the map. The format is then 0,
    // which equals no sample's format and is not a listed kind, so the check below fails.
    const auto known = kMimeFormats.find(mime ? mime : "");
    const std::uint32_t magic_format = known == kMimeFormats.end() ? 0 : known->second;
    // The kinds of disagreement: a script or mail that libmagic calls
    // plain text (it looks for a "#!" line or a keyword at the very start),
    // and an XHTML page that it calls XML.
    const bool listed = (magic_format == kPlain && sample.format != kHtml) ||
                        (sample.format == kHtml && mime && std::string(mime) == "text/xml");
    // An HTML page called plain text is not excused; a script, a mail or a VBScript sample is.
    if (magic_format != sample.format) {
      EXPECT_TRUE(listed) << sample.name << ": libmagic says " << (mime ? mime : "(null)");
    }
  }
  // Whole-number form of 98%. With 49 samples a single miss fails (4800 < 4802); with 50 it passes
  // (4900 >= 4900).
  EXPECT_GE(found * 100, samples.size() * 98) << found << " of " << samples.size() << missed;
  std::printf("%zu of %zu texts got their format%s\n", found, samples.size(), missed.c_str());
  magic_close(magic);
  agents.clear();
  services.Close();
}

}  // namespace
}  // namespace zun::format_recognizer

#endif  // ZUN_HAVE_LIBMAGIC
