#include "remoting/source/host_objects/host_io_core.h"

#include <limits>

#include "remoting/source/host_objects/host_translations.h"
#include "remoting/source/host_objects/host_values.h"

namespace zun::remoting {

namespace properties = host::properties;

result_t HostIOCore::AttachedIO(host::HostIO** io) noexcept {
  host::HostObject* object = attached_.get();
  if (!object) return results::kPlatformUnspecified;
  if (object->InterfaceId() != host::host_iids::kIO) return results::kNotSupported;
  *io = static_cast<host::HostIO*>(object);
  return results::kOk;
}

result_t HostIOCore::Read(void* buffer, std::uint32_t count, std::uint32_t* done) noexcept {
  if (done) *done = 0;
  host::HostIO* io = nullptr;
  if (result_t r = AttachedIO(&io); Failed(r)) return r;
  if (!buffer && count != 0) return results::kInvalidArgument;
  std::uint32_t got = 0;
  const host::host_code_t code = io->SeekRead(position_, buffer, count, &got);
  if (code == host::host_codes::kEndOfData) return results::kOk;
  if (got > count) return results::kUnexpected;
  position_ += got;
  if (done) *done = got;
  return HostCodeTranslation(code);
}

result_t HostIOCore::Write(const void* buffer, std::uint32_t count, std::uint32_t* done) noexcept {
  if (done) *done = 0;
  host::HostIO* io = nullptr;
  if (result_t r = AttachedIO(&io); Failed(r)) return r;
  if (!buffer && count != 0) return results::kInvalidArgument;
  std::uint32_t put = 0;
  const host::host_code_t code = io->SeekWrite(position_, buffer, count, &put);
  if (put > count) return results::kUnexpected;
  position_ += put;
  if (done) *done = put;
  return HostCodeTranslation(code);
}

result_t HostIOCore::Seek(std::uint32_t origin, std::int64_t distance,
                          std::uint64_t* position) noexcept {
  host::HostIO* io = nullptr;
  if (result_t r = AttachedIO(&io); Failed(r)) return r;
  if (origin > 2) return results::kInvalidArgument;
  std::uint64_t base = 0;
  if (origin == 1) base = position_;
  if (origin == 2) {
    if (result_t r = GetSize(&base); Failed(r)) return r;
  }
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (base > kLargest) return results::kMediaError;
  std::int64_t moved = 0;
  if (__builtin_add_overflow(static_cast<std::int64_t>(base), distance, &moved) || moved < 0)
    return results::kMediaError;
  position_ = static_cast<std::uint64_t>(moved);
  if (position) *position = position_;
  return results::kOk;
}

result_t HostIOCore::GetPosition(std::uint64_t* position) noexcept {
  host::HostIO* io = nullptr;
  if (result_t r = AttachedIO(&io); Failed(r)) return r;
  if (!position) return results::kInvalidArgument;
  *position = position_;
  return results::kOk;
}

result_t HostIOCore::GetSize(std::uint64_t* size) noexcept {
  host::HostIO* io = nullptr;
  if (result_t r = AttachedIO(&io); Failed(r)) return r;
  if (!size) return results::kInvalidArgument;
  *size = 0;
  return HostCodeTranslation(io->GetSize(size, 0));
}

result_t HostIOCore::SetSize(std::uint64_t size) noexcept {
  host::HostIO* io = nullptr;
  if (result_t r = AttachedIO(&io); Failed(r)) return r;
  const result_t r = HostCodeTranslation(io->SetSize(size));
  if (Succeeded(r)) position_ = size;
  return r;
}

result_t HostIOCore::Flush() noexcept {
  host::HostIO* io = nullptr;
  if (result_t r = AttachedIO(&io); Failed(r)) return r;
  return HostCodeTranslation(io->Flush());
}

result_t HostIOCore::GetAccessMode(std::uint32_t* access) noexcept {
  host::HostObject* object = attached_.get();
  if (!object) return results::kPlatformUnspecified;
  if (!access) return results::kInvalidArgument;
  std::uint32_t host_access = 0;
  if (result_t r = ReadHostNumber(object, properties::kAccessMode, &host_access); Failed(r))
    return r;
  *access = FrameworkAccessTranslation(host_access);
  return results::kOk;
}

result_t HostIOCore::SetAccessMode(std::uint32_t access) noexcept {
  host::HostObject* object = attached_.get();
  if (!object) return results::kPlatformUnspecified;
  return WriteHostUInt32(object, properties::kAccessMode, HostAccessTranslation(access));
}

result_t HostIOCore::GetName(wstring_t* name) noexcept {
  host::HostObject* object = attached_.get();
  if (!object) return results::kPlatformUnspecified;
  if (!name) return results::kInvalidArgument;
  return ReadHostString(object, properties::kName, name);
}

result_t HostIOCore::GetAttributes(std::uint32_t* attributes) noexcept {
  host::HostObject* object = attached_.get();
  if (!object) return results::kPlatformUnspecified;
  if (!attributes) return results::kInvalidArgument;
  return ReadHostNumber(object, properties::kAttributes, attributes);
}

result_t HostIOCore::GetTime(host::property_id_t id, std::uint64_t* time) noexcept {
  host::HostObject* object = attached_.get();
  if (!object) return results::kPlatformUnspecified;
  if (!time) return results::kInvalidArgument;
  return ReadHostDateTime(object, id, time);
}

result_t HostIOCore::SetAttributes(std::uint32_t attributes) noexcept {
  host::HostObject* object = attached_.get();
  if (!object) return results::kPlatformUnspecified;
  return WriteHostUInt32(object, properties::kAttributes, HostOpenFlagsTranslation(attributes));
}

result_t HostIOCore::SetTime(host::property_id_t id, std::uint64_t time) noexcept {
  host::HostObject* object = attached_.get();
  if (!object) return results::kPlatformUnspecified;
  return WriteHostDateTime(object, id, time);
}

}  // namespace zun::remoting
