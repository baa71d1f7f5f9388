// The format recognizer on the root's locator: its categorizer, the host's
// own executable told as an IO and as a stream of 4 KiB portions, and a
// stored OpenDocument text, the smallest JPEG and a batch script held in
// memory, each fed to a session.
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "host/file_stream.h"
#include "host/steps.h"
#include "zun/format_recognizer/recognizer.h"

namespace zunhost {
namespace {

namespace fr = zun::format_recognizer;

// The id expected for the host's own executable, both from the lookup in the categorizer and from
// the two recognitions.
constexpr std::uint32_t kElf = 0xB731E6B2;

// Turns a condition into a result code, so that plain comparisons can be reported through
// Steps::Check like calls.
zun::result_t Expect(bool ok) { return ok ? zun::results::kOk : zun::results::kUnexpected; }

void CategorizerRoad(fr::IFormatRecognizer* recognizer, Steps& steps) {
  fr::IFormatCategorizer* categorizer = nullptr;
  // On failure there is no object to use or release, so the road ends here; the other roads below
  // do the same.
  if (!steps.Check("create a categorizer", recognizer->CreateCategorizer(nullptr, &categorizer)))
    return;
  fr::CategoryInfo root;
  if (steps.Check("its root category", categorizer->GetRootCategory(&root)))
    steps.Check("the root category has id 1", Expect(root.id == 1));
  fr::FullFormatInfo elf;
  if (steps.Check("look up the ELF image format", categorizer->LookupFullFormat(kElf, &elf)))
    steps.Check("it has its MIME types", Expect(!elf.mimeTypes.empty()));
  categorizer->Release();
}

void IoRoad(fr::IFormatRecognizer* recognizer, const std::string& self, Steps& steps) {
  // The second field is the mode that MemoryRoad passes as `exact`; 0 here means that the exact
  // mode is not asked for.
  fr::RecognizerParams params{{fr::kFormatAll}, 0};
  fr::IIORecognizer* io_recognizer = nullptr;
  if (!steps.Check("create an IO recognizer of all formats",
                   recognizer->CreateIORecognizer(&params, &io_recognizer)))
    return;
  FileStream io(self, FileStream::ReadOnly{});
  if (steps.Check("open zunhost's own file", Expect(io.is_open()))) {
    fr::RecognitionInfo info;
    if (steps.Check("recognize it as an IO",
                    io_recognizer->RecognizeIO(nullptr, &io, &info, nullptr)))
      steps.Check("an ELF image, proven", Expect(info.id == kElf && info.certainty == 2));
  }
  io_recognizer->Release();
}

// Unlike IoRoad, this hands over no file: the session sees only the portions it is fed, which is
// why the size is announced as a property first.
void StreamRoad(fr::IFormatRecognizer* recognizer, const std::string& self, Steps& steps) {
  fr::RecognizerParams params{{fr::kFormatAll}, 0};
  fr::IStreamRecognizer* stream = nullptr;
  if (!steps.Check("create a stream recognizer of all formats",
                   recognizer->CreateStreamRecognizer(&params, &stream)))
    return;
  FileStream file(self, FileStream::ReadOnly{});
  zun::IIO* io = &file;
  std::uint64_t size = 0;
  // The && keeps GetSize from being asked of a file that did not open. Asking for the size does
  // not move the position, so the first read below still starts at byte 0.
  if (steps.Check("open zunhost's own file again", Expect(file.is_open())) &&
      steps.Check("its size", io->GetSize(&size))) {
    std::vector<fr::IoProperty> properties(1);
    properties[0].id = fr::kIoPropertySize;
    properties[0].value = zun::Variant::Of<zun::variant_tags::kUInt64>(size);
    fr::IStreamRecognitionSession* session = nullptr;
    if (steps.Check("open a session with its size", stream->CreateSession(&properties, &session))) {
      std::vector<std::uint8_t> portion(4096);
      fr::RecognitionInfo info;
      // Starts as the code that asks for more data, so that the loop is entered. If nothing can be
      // read, it stays and reaches the check below as the answer.
      zun::result_t code = zun::results::kBufferTooSmall;
      std::uint32_t done = 0;
      // A final code ends the feeding; so does the end of the file.
      while ((code == zun::results::kBufferTooSmall || code == fr::kPartialOk) &&
             zun::Succeeded(io->Read(portion.data(), 4096, &done)) && done != 0) {
        // The range runs from the first byte to one past the last byte read, not to the end of the
        // buffer: a file of 10000 bytes would come as 4096, 4096 and 1808.
        const zun::ConstByteRange range{portion.data(), portion.data() + done};
        // The same `info` goes into each call, so after the loop it holds what the last portion
        // left in it.
        code = session->ProcessPortion(&range, &info);
      }
      steps.Check("feed it in 4 KiB portions to a final answer", code);
      steps.Check("an ELF image, proven", Expect(info.id == kElf && info.certainty == 2));
      // The session goes before the recognizer that made it.
      session->Release();
    }
  }
  stream->Release();
}

// A ZIP of one stored "mimetype" member, as OpenDocument files begin.
constexpr std::string_view kStoredOdtHex =
    "504b030414000000000002a59f5d5ec6320c2700000027000000080000006d696d65747970656170706c6963"
    "6174696f6e2f766e642e6f617369732e6f70656e646f63756d656e742e74657874504b010214031400000000"
    "0002a59f5d5ec6320c27000000270000000800000000000000000000008001000000006d696d6574797065504b"
    "05060000000001000100360000004d0000000000";
// The smallest JPEG: a JFIF segment and the end marker.
constexpr std::uint8_t kSmallJpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F',
                                       'I',  'F',  0,    1,    1,    0,    0,   1,
                                       0,    1,    0,    0,    0xFF, 0xD9};
constexpr std::string_view kBatchScript = "@echo off\r\nrem note\r\ngoto end\r\n:end\r\n";

// Takes two digits for each byte, high half first: "4b" gives 4 << 4 | 11, which is 0x4b. An odd
// last digit is dropped by the loop's condition.
std::vector<std::uint8_t> FromHex(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  // Letters must be lower case, and other characters are not detected, so this fits only constants
  // written that way.
  const auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
  return bytes;
}

// Bytes held in memory, their size announced, in one portion to a session of
// a stream recognizer of all formats (`exact`: the exact mode).
void MemoryRoad(fr::IFormatRecognizer* recognizer, const char* what,
                std::span<const std::uint8_t> bytes, std::uint8_t exact, std::uint32_t id,
                bool proven, Steps& steps) {
  // The caller's mode goes in here; the rest is set up as in StreamRoad.
  fr::RecognizerParams params{{fr::kFormatAll}, exact};
  fr::IStreamRecognizer* stream = nullptr;
  if (!steps.Check("create a stream recognizer of all formats",
                   recognizer->CreateStreamRecognizer(&params, &stream)))
    return;
  std::vector<fr::IoProperty> properties(1);
  properties[0].id = fr::kIoPropertySize;
  properties[0].value = zun::Variant::Of<zun::variant_tags::kUInt64>(bytes.size());
  fr::IStreamRecognitionSession* session = nullptr;
  if (steps.Check("open a session with its size", stream->CreateSession(&properties, &session))) {
    // Covers all the bytes at once. The session is given a view and no copy, so the caller's bytes
    // must stay alive through this call.
    const zun::ConstByteRange range{bytes.data(), bytes.data() + bytes.size()};
    fr::RecognitionInfo info;
    // No second portion follows, so this one call has to give the final answer.
    steps.Check(what, session->ProcessPortion(&range, &info));
    // The id must match in both cases; the certainty counts only when `proven` is set, so a weaker
    // match passes for the others.
    steps.Check(proven ? "its format, proven" : "its format",
                Expect(info.id == id && (!proven || info.certainty == 2)));
    session->Release();
  }
  stream->Release();
}

}  // namespace

void FormatRecognizerRoad(const Module& module, zun::IServiceLocator* root, Steps& steps) {
  auto* recognizer = Create<fr::IFormatRecognizer>(
      module, root, steps, fr::kFormatRecognizerClassId, "create the format recognizer");
  if (!recognizer) return;
  CategorizerRoad(recognizer, steps);
  // Follows the system's link to the running executable, so the path does not depend on how the
  // program was started or on its working directory.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  IoRoad(recognizer, self, steps);
  StreamRoad(recognizer, self, steps);
  // Kept in a variable because MemoryRoad takes a span, which does not own the bytes.
  const std::vector<std::uint8_t> odt = FromHex(kStoredOdtHex);
  MemoryRoad(recognizer, "feed a stored OpenDocument text held in memory", odt, 0, 0x7168FACB,
             false, steps);
  MemoryRoad(recognizer, "feed the 22-byte JPEG in exact mode", kSmallJpeg, 1, 0xEA64948C, true,
             steps);
  // The length comes from the string_view, so the literal's terminating zero is not fed.
  MemoryRoad(recognizer, "feed a short batch script held in memory",
             {reinterpret_cast<const std::uint8_t*>(kBatchScript.data()), kBatchScript.size()}, 0,
             0xf469ff32, false, steps);
  // The count must reach 0 here, so a reference to the recognizer left behind by one of the roads
  // above would fail this step.
  steps.Check("release the format recognizer", Expect(recognizer->Release() == 0));
}

}  // namespace zunhost
