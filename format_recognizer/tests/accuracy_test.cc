// The recognizer against libmagic (as `file --mime-type`): files that the
// installed packages list (a seeded pick, at most 200 per MIME type) and the
// files made at test time, through FormatAll non-exact on a file IO and
// through magic_file. Where both name a format of the table below they must
// agree on at least 98% of the files, and every file on which they differ
// must be of a kind listed here.
#include <gtest/gtest.h>
#include <magic.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "format_recognizer/core/format_recognizer.h"
#include "format_recognizer/placeholders/agent_table.h"
#include "format_recognizer/testing/fixtures.h"
#include "format_recognizer/testing/package_files.h"
#include "format_recognizer/testing/recognizer_services.h"
#include "zun/rtl/file_io.h"

namespace zun::format_recognizer {
namespace {

// The formats whose chosen agent (non-exact) is built, with the MIME types
// libmagic gives them. Later agents add rows.
const std::map<std::uint32_t, std::set<std::string>> kMimeTypes = {
    {0xB731E6B2, {"application/x-executable", "application/x-sharedlib",
                  "application/x-pie-executable", "application/x-object", "application/x-coredump"}},
    {0x51D5C2E0, {"application/x-mach-binary"}},
    {0x9547BD90, {"image/png"}},
    {0xB468AE34, {"image/gif"}},
    {0x221B1C8A, {"image/bmp", "image/x-ms-bmp"}},
    {0x157F4F8A, {"image/tiff"}},
    {0xEA64948C, {"image/jpeg"}},
    {0x198F67E3, {"image/vnd.adobe.photoshop"}},
    {0xAB9CD07C, {"application/postscript"}},
    {0x95AB6FCE, {"application/pdf"}},
    {0xD9F2E9A1, {"application/gzip"}},
    {0x733D50EA, {"application/x-bzip2"}},
    {0x4D022403, {"application/x-7z-compressed"}},
    {0x605CF3D5, {"application/vnd.debian.binary-package"}},
    {0x5EA9479F, {"audio/flac"}},
    {0x7D92A64C, {"audio/ogg", "video/ogg", "application/ogg"}},
    {0x12676E52, {"application/x-rar", "application/vnd.rar"}},
    {0x12C11F2E, {"audio/midi"}},
    {0x534DD3F0, {"audio/x-wav"}},
    {0x5710CAF8, {"application/x-shockwave-flash"}},
    {0xDCEDA9F1, {"text/rtf"}},
    {0xCF2F5C39, {"video/x-flv"}},
    {0xE2FE78F7, {"video/mpeg", "video/MP2P"}},
    {0x8E641FAA, {"application/vnd.ms-htmlhelp"}},
    {0x1FF0EB84, {"application/x-xar"}},
    {0x58B0B24C, {"text/x-shellscript", "text/x-script.python", "text/x-perl", "text/x-ruby",
                  "text/x-tcl", "text/x-awk", "text/x-lua", "text/x-php", "application/javascript",
                  "text/x-makefile"}},
};

struct Sample {
  std::filesystem::path path;
  std::uint32_t ours;  // 0: not recognized
  std::string mime;
  std::vector<std::uint8_t> head;
};

bool StartsWith(const std::vector<std::uint8_t>& head, std::string_view text) {
  return head.size() >= text.size() && std::equal(text.begin(), text.end(), head.begin());
}

// The kinds of difference that the recognizer gives by design, or that
// only an agent still to land will tell; empty for any other difference.
std::string KindOf(const Sample& s) {
  const auto& scripts = kMimeTypes.at(0x58B0B24C);
  if (StartsWith(s.head, "#!")) {
    // A blank after "#!", or an interpreter outside /bin, /sbin, /usr/bin,
    // /usr/sbin and /usr/local: no signature.
    if (s.ours == 0) return "a \"#!\" line the signatures do not cover (\"#! /bin/sh\")";
    // "#!/usr/bin/mawk -f": a script to the recognizer, text/plain to libmagic.
    if (s.ours == 0x58B0B24C) return "a script by its \"#!\" line, another type to libmagic";
  }
  // libmagic tells a script's language from the words of the text; the text
  // and script agents tell only VBScript, JavaScript and batch files so, and
  // name the rest text.
  static const std::set<std::uint32_t> kTextIds = {0xEDC681B2, 0xF9558CA0, 0x3B516E84,
                                                   0xBE515C02, 0x6B292E1F, 0xE0919A60,
                                                   0x5A0F32FE, 0xF469FF32, 0x8940E804};
  if ((s.ours == 0 || kTextIds.count(s.ours)) && scripts.count(s.mime))
    return "a script without a \"#!\" line, told by libmagic from its words";
  // The signature is "%!PS-Adobe"; "%!" and "%!PS" alone are not enough, and
  // such a file is text to the text agent.
  if ((s.ours == 0 || kTextIds.count(s.ours)) && s.mime == "application/postscript" &&
      StartsWith(s.head, "%!"))
    return "PostScript without \"%!PS-Adobe\"";
  // libmagic names what a compressed stream or a PostScript file holds
  // ("image/svg+xml-compressed", "image/x-eps"); the signature, the container.
  if ((s.ours == 0xD9F2E9A1 || s.ours == 0x733D50EA) && s.mime.find("compressed") != std::string::npos)
    return "the content of a compressed stream named by libmagic";
  if (s.ours == 0xAB9CD07C && s.mime.find("eps") != std::string::npos)
    return "encapsulated PostScript named apart by libmagic";
  // Raw camera images are TIFF files underneath.
  if (s.ours == 0x157F4F8A && s.mime.starts_with("image/")) return "an image format built on TIFF";
  // A Type 1 font begins "%!PS-AdobeFont": PostScript to the signatures.
  if (s.ours == 0xAB9CD07C && StartsWith(s.head, "%!PS-AdobeFont"))
    return "a Type 1 font (\"%!PS-AdobeFont\") is PostScript";
  // Two- and three-byte signatures ("BM", "BZ", 0B 77, FF Fx, 60 EA, 78 01,
  // 7D 01, "CWS", "FWS", "FLV", "BIK", "GIF") stand at the start of other data.
  static const std::set<std::uint32_t> kShort = {0x221B1C8A, 0x733D50EA, 0x7F66DBAF, 0x263BE8D9,
                                                 0x7E84AABF, 0xCBA41A77, 0x5710CAF8, 0xCF2F5C39,
                                                 0xD6576C79, 0xB468AE34};
  if (kShort.count(s.ours)) return "a short signature at the start of other data";
  return "";
}

TEST(RecognizerAccuracyTest, AgreesWithLibmagicWhereBothNameAFormat) {
  testing::RecognizerServices services;
  services.tracer().set_max_level(0);
  InterfacePtr<FormatRecognizer> root;
  ASSERT_EQ(CreateObject(services.locator(), root.Out(), AgentCreatorTable()), 0);
  RecognizerParams params{{kFormatAll}, 0};
  InterfacePtr<IIORecognizer> recognizer;
  ASSERT_EQ(root->CreateIORecognizer(&params, recognizer.Out()), 0);
  magic_t magic = magic_open(MAGIC_MIME_TYPE);
  ASSERT_TRUE(magic);
  ASSERT_EQ(magic_load(magic, nullptr), 0);

  std::random_device seed;
  const auto dir = std::filesystem::temp_directory_path() /
                   ("zun_accuracy_" + std::to_string(seed()) + std::to_string(seed()));
  std::filesystem::create_directory(dir);
  std::vector<std::string> problems;
  std::vector<std::filesystem::path> paths;
  for (const auto& f : testing::MakeFixtures(dir, problems)) paths.push_back(f.path);
  EXPECT_TRUE(problems.empty());
  for (const auto& p : testing::PackageFiles(37, 4000)) paths.push_back(p);

  std::map<std::string, int> per_type;
  std::vector<Sample> samples;
  for (const auto& path : paths) {
    const char* mime = magic_file(magic, path.c_str());
    if (!mime) continue;
    if (++per_type[mime] > 200) continue;
    InterfacePtr<IIO> io;
    if (Failed(CreateIOFromFile(path.u16string(), file_flags::ReadAccess | file_flags::ShareRead,
                                file_flags::OpenExisting, file_flags::Normal, io.Out())))
      continue;
    RecognitionInfo info;
    const result_t r = recognizer->RecognizeIO(nullptr, io.get(), &info, nullptr);
    ASSERT_TRUE(r == 0 || r == results::kFalse) << path << " " << r;
    std::vector<std::uint8_t> head(64);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    head.resize(static_cast<std::size_t>(in.gcount()));
    samples.push_back({path, r == 0 ? info.id : 0, mime, std::move(head)});
  }
  magic_close(magic);

  std::set<std::string> table_mimes;
  for (const auto& [id, mimes] : kMimeTypes) table_mimes.insert(mimes.begin(), mimes.end());
  int both = 0, agree = 0;
  std::map<std::string, int> kinds;
  for (const Sample& s : samples) {
    const bool ours_named = kMimeTypes.count(s.ours) != 0;
    const bool theirs_named = table_mimes.count(s.mime) != 0;
    if (!ours_named && !theirs_named) continue;
    const bool same = ours_named && kMimeTypes.at(s.ours).count(s.mime);
    if (ours_named && theirs_named) {
      ++both;
      agree += same;
    }
    if (same) continue;
    const std::string kind = KindOf(s);
    EXPECT_FALSE(kind.empty()) << s.path << ": ours " << std::hex << s.ours << ", libmagic "
                               << s.mime;
    ++kinds[kind];
  }
  std::string summary;
  for (const auto& [kind, count] : kinds) summary += kind + ": " + std::to_string(count) + "\n";
  std::printf("%zu files; both name a format on %d, agree on %d\n%s", samples.size(), both, agree,
              summary.c_str());
  ASSERT_GT(both, 50);
  EXPECT_GE(agree * 100, both * 98) << summary;
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace zun::format_recognizer
