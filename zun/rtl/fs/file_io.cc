#include "zun/rtl/fs/file_io.h"

#include "zun/rtl/file_io.h"
#include "zun/rtl/interface_ptr.h"

namespace zun {

result_t FileIO::Read(void* buffer, std::uint32_t count, std::uint32_t* done) noexcept {
  return handle_.Read(count, buffer, done);
}

result_t FileIO::Write(const void* buffer, std::uint32_t count, std::uint32_t* done) noexcept {
  return handle_.Write(count, buffer, done);
}

result_t FileIO::Seek(std::uint32_t origin, std::int64_t distance,
                      std::uint64_t* position) noexcept {
  // The holder counts an unknown origin from the start; the stream refuses
  // it before anything moves.
  if (origin > static_cast<std::uint32_t>(SeekOrigin::kEnd)) return results::kInvalidArgument;
  return handle_.Seek(origin, distance, position);
}

result_t FileIO::GetPosition(std::uint64_t* position) noexcept {
  if (!position) return results::kInvalidArgument;
  return handle_.Seek(static_cast<std::uint32_t>(SeekOrigin::kCurrent), 0, position);
}

result_t FileIO::GetSize(std::uint64_t* size) noexcept {
  if (!size) return results::kInvalidArgument;
  return handle_.GetSize(size);
}

result_t FileIO::SetSize(std::uint64_t size) noexcept { return handle_.SetSize(size); }

result_t FileIO::Flush() noexcept { return handle_.Flush(); }

result_t CreateIOFromFile(std::u16string_view name, std::uint32_t access_share,
                          std::uint32_t creation, std::uint32_t attributes, IIO** out) noexcept {
  if (!out) return results::kInvalidArgument;
  *out = nullptr;
  FileIO* created = nullptr;
  if (result_t r = CreateObject<FileIO>(nullptr, &created); Failed(r)) return r;
  InterfacePtr<FileIO> io = InterfacePtr<FileIO>::Adopt(created);
  if (result_t r = io->handle().Create(name, access_share, creation, attributes); Failed(r))
    return r;
  *out = io.Detach();
  return results::kOk;
}

}  // namespace zun
