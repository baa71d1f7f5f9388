// Arbitrary bytes as an executable image into the version information
// loader, then every query of what it loaded. The first byte chooses the
// stream: whole reads, or reads cut short at sizes drawn from it. The loader
// must answer a result code, never read or write beyond its buffers, and
// never allocate beyond its bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/testing/test_stream.h"
#include "filesystem_services/source/file_version_info/file_version_info.h"
#include "zun/rtl/testing/test_services.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zun;
  if (size < 1) return 0;
  static testing::TestLocator locator;
  static IFileVersionInfoLoader* loader = [] {
    IObjectFactory* factory = nullptr;
    void* made = nullptr;
    if (Failed(filesystem_services::GetFileVersionInfoFactory(&factory)) ||
        Failed(factory->CreateInstance(&locator, IFileVersionInfoLoader::kIid, &made)))
      std::abort();
    return static_cast<IFileVersionInfoLoader*>(made);
  }();
  auto* stream = new testing::TestStream(std::vector<std::uint8_t>(data + 1, data + size));
  if (data[0] & 1) stream->ShortReads(data[0], 1 + (data[0] >> 1));
  InterfacePtr<IFileVersionInfo> info;
  const result_t r = loader->Load(stream, info.Out());
  stream->Release();
  if (Succeeded(r) != static_cast<bool>(info)) std::abort();
  if (!info) return 0;
  FileVersionNumbers numbers{};
  info->GetFixedVersion(&numbers);
  PodVector<std::uint32_t> translations;
  info->GetTranslations(&translations);
  translations.push_back(0x040904B0);
  for (std::uint32_t translation : translations) {
    FileVersionStrings strings;
    info->GetStrings(translation, &strings);
  }
  return 0;
}
