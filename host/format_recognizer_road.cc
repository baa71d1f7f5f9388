// The format recognizer on the root's locator: its categorizer, and the
// host's own executable told as an IO and as a stream of 4 KiB portions.
#include <filesystem>
#include <vector>

#include "host/steps.h"
#include "zun/format_recognizer/recognizer.h"
#include "host/file_stream.h"

namespace zunhost {
namespace {

namespace fr = zun::format_recognizer;

constexpr std::uint32_t kElf = 0xB731E6B2;

zun::result_t Expect(bool ok) { return ok ? zun::results::kOk : zun::results::kUnexpected; }

void CategorizerRoad(fr::IFormatRecognizer* recognizer, Steps& steps) {
  fr::IFormatCategorizer* categorizer = nullptr;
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
  fr::RecognizerParams params{{fr::kFormatAll}, 0};
  fr::IIORecognizer* io_recognizer = nullptr;
  if (!steps.Check("create an IO recognizer of all formats",
                   recognizer->CreateIORecognizer(&params, &io_recognizer)))
    return;
  FileStream io(self, FileStream::ReadOnly{});
  if (steps.Check("open zunhost's own file", Expect(io.is_open()))) {
    fr::RecognitionInfo info;
    if (steps.Check("recognize it as an IO", io_recognizer->RecognizeIO(nullptr, &io, &info, nullptr)))
      steps.Check("an ELF image, proven", Expect(info.id == kElf && info.certainty == 2));
  }
  io_recognizer->Release();
}

void StreamRoad(fr::IFormatRecognizer* recognizer, const std::string& self, Steps& steps) {
  fr::RecognizerParams params{{fr::kFormatAll}, 0};
  fr::IStreamRecognizer* stream = nullptr;
  if (!steps.Check("create a stream recognizer of all formats",
                   recognizer->CreateStreamRecognizer(&params, &stream)))
    return;
  FileStream file(self, FileStream::ReadOnly{});
  zun::IIO* io = &file;
  std::uint64_t size = 0;
  if (steps.Check("open zunhost's own file again", Expect(file.is_open())) &&
      steps.Check("its size", io->GetSize(&size))) {
    std::vector<fr::IoProperty> properties(1);
    properties[0].id = fr::kIoPropertySize;
    properties[0].value = zun::Variant::Of<zun::variant_tags::kUInt64>(size);
    fr::IStreamRecognitionSession* session = nullptr;
    if (steps.Check("open a session with its size", stream->CreateSession(&properties, &session))) {
      std::vector<std::uint8_t> portion(4096);
      fr::RecognitionInfo info;
      zun::result_t code = zun::results::kBufferTooSmall;
      std::uint32_t done = 0;
      // A final code ends the feeding; so does the end of the file.
      while ((code == zun::results::kBufferTooSmall || code == fr::kPartialOk) &&
             zun::Succeeded(io->Read(portion.data(), 4096, &done)) && done != 0) {
        const zun::ConstByteRange range{portion.data(), portion.data() + done};
        code = session->ProcessPortion(&range, &info);
      }
      steps.Check("feed it in 4 KiB portions to a final answer", code);
      steps.Check("an ELF image, proven", Expect(info.id == kElf && info.certainty == 2));
      session->Release();
    }
  }
  stream->Release();
}

}  // namespace

void FormatRecognizerRoad(const Module& module, zun::IServiceLocator* root, Steps& steps) {
  auto* recognizer = Create<fr::IFormatRecognizer>(module, root, steps, fr::kFormatRecognizerClassId,
                                                   "create the format recognizer");
  if (!recognizer) return;
  CategorizerRoad(recognizer, steps);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  IoRoad(recognizer, self, steps);
  StreamRoad(recognizer, self, steps);
  steps.Check("release the format recognizer", Expect(recognizer->Release() == 0));
}

}  // namespace zunhost
