#include "filesystem_services/source/packed_io/packed_io_factory.h"

#include <vector>

#include "filesystem_services/source/packed_io/packed_container.h"
#include "filesystem_services/source/packed_io/read_only_memory_io.h"
#include "zun/remoting/host_object_proxies.h"
#include "zun/rtl/file_flags.h"
#include "zun/rtl/static_factory.h"
#include "zun/rtl/text_conversion.h"

namespace zun::filesystem_services {
namespace {

using packed::PackedEntries;

// The one entry of a valid container as a stream; 0x8000004b otherwise.
result_t OpenSingleEntry(IServiceLocator* locator, const PackedEntries& entries, IIO** io) {
  if (entries.size() != 1 || entries.front().data.empty()) return results::kUnspecified;
  IIO* made = nullptr;
  if (Failed(ReadOnlyMemoryIo::Create(locator, entries.front().data, &made)))
    return results::kUnspecified;
  *io = made;
  return results::kOk;
}

}  // namespace

result_t PackedIoFactory::OpenFile(const char16_t* path, std::uint32_t access, std::uint32_t,
                                   IIO** io) noexcept {
  if (!io) return results::kInvalidArgument;
  if (access != file_flags::ReadAccess) return results::kUnexpected;
  try {
    string_t narrow(allocator());
    if (Failed(WideToNarrow(path ? std::u16string_view(path) : std::u16string_view(), narrow)) ||
        narrow.empty())
      return results::kInvalidArgument;
    PackedEntries entries;
    if (packed::ReadPackedFile(narrow.view(), entries) != 0) return results::kUnspecified;
    return OpenSingleEntry(locator(), entries, io);
  } catch (...) {
    return results::kUnspecified;
  }
}

result_t PackedIoFactory::OpenFileOrPlain(const char16_t* path, std::uint32_t access,
                                          std::uint32_t creation, IIO** io) noexcept {
  if (!io) return results::kInvalidArgument;
  const result_t packed_result = OpenFile(path, access, creation, io);
  if (Succeeded(packed_result)) return packed_result;
  InterfacePtr<INfioFileFactory> files;
  if (Failed(locator()->GetInterface(INfioFileFactory::kIid, class_ids::kNfioFileFactory,
                                     files.OutVoid())) ||
      !files)
    return packed_result;
  return files->CreateFileW(path, access, file_flags::ReadAccess, creation, 0, io);
}

result_t PackedIoFactory::OpenStream(IIO* stream, IIO** io) noexcept {
  if (!stream || !io) return results::kInvalidArgument;
  try {
    std::uint64_t size = 0;
    if (result_t r = stream->GetSize(&size); Failed(r)) return r;
    if (size > packed::kMaxPackedBytes) return results::kUnspecified;
    packed::PackedEntry input;
    input.data.resize(static_cast<std::size_t>(size));
    std::uint32_t got = 0;
    if (result_t r = stream->Read(input.data.data(), static_cast<std::uint32_t>(size), &got);
        Failed(r))
      return r;
    if (got != size) return results::kUnspecified;
    PackedEntries entries;
    if (packed::ReadPackedContainer(input, entries) == 0)
      return OpenSingleEntry(locator(), entries, io);
    if (input.data.empty()) return results::kUnspecified;
    IIO* raw = nullptr;
    if (Failed(ReadOnlyMemoryIo::Create(locator(), input.data, &raw))) return results::kUnspecified;
    *io = raw;
    return results::kFalse;  // not packed: the bytes as they are
  } catch (...) {
    return results::kUnspecified;
  }
}

result_t GetPackedIoFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetFactoryOf<PackedIoFactory>(class_id, factory);
}

}  // namespace zun::filesystem_services
