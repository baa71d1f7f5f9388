/*
 * Lets structured storage read from a stream by offset. ReadAt turns each call into an absolute
 * seek followed by a read, so the stream's position moves with every successful call and whoever
 * uses the stream afterwards has to seek first.
 */
#include "filesystem_services/source/file_signature_verifier/format_processors/io_lock_bytes.h"

#include <limits>

namespace zun::filesystem_services {

platform::hresult_t IoLockBytes::QueryInterface(const Guid& iid, void** out) {
  if (out == nullptr) return platform::kEInvalidArg;
  if (IsEqualGuid(iid, platform::kIidILockBytes)) {
    *out = static_cast<platform::ILockBytes*>(this);
    return 0;
  }
  *out = nullptr;
  return platform::kENoInterface;
}

platform::hresult_t IoLockBytes::ReadAt(std::uint64_t offset, void* buffer, std::uint32_t count,
                                        std::uint32_t* read) {
  if (read) *read = 0;
  // Seek takes a signed distance, so an offset of 0x8000000000000000 or more is refused before the
  // cast could make it negative.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
      Failed(io_->Seek(static_cast<std::uint32_t>(SeekOrigin::kBegin), static_cast<std::int64_t>(offset),
                       nullptr))) {
    return platform::kStgESeekError;
  }
  std::uint32_t done = 0;
  if (Failed(io_->Read(buffer, count, &done))) return platform::kStgEReadFault;
  // A read that succeeds with fewer bytes than asked still returns 0; this count is what tells the
  // caller.
  if (read) *read = done;
  return 0;
}

platform::hresult_t IoLockBytes::Stat(platform::STATSTG* stat, std::uint32_t) {
  if (stat == nullptr) return platform::kEInvalidArg;
  std::uint64_t size = 0;
  if (Failed(io_->GetSize(&size))) return platform::kEUnexpected;
  *stat = platform::STATSTG();
  stat->type = 1;
  stat->cbSize = size;
  return 0;
}

}  // namespace zun::filesystem_services
