// The working part of the IO proxy base: the attached host object, the
// stream position and the operations of the base's interfaces, written once
// for every proxy class built on the base (host_io_proxy_base.h).
//
// Every operation answers 0x80010100 while no host object is attached, and
// the IO operations 0x80000042 for an object that is not a host IO object.
// Host codes are translated (host_translations.h).
#pragma once

#include <cstdint>

#include "remoting/source/host_objects/attached_host_object.h"
#include "zun/rtl/string.h"

namespace zun::remoting {

class HostIOCore {
 public:
  HostIOCore() noexcept = default;
  HostIOCore(const HostIOCore&) = delete;
  HostIOCore& operator=(const HostIOCore&) = delete;

  AttachedHostObject& attached() noexcept { return attached_; }

  // The stream (zun::IIO) over the host's positioned reads and writes at
  // the proxy's own position, which starts at 0. The host's end of data is
  // a read of 0 bytes and success. Seek past the range of a signed 64-bit
  // position answers 0x80000059 and keeps the position; SetSize leaves the
  // position at the new end.
  result_t Read(void* buffer, std::uint32_t count, std::uint32_t* done) noexcept;
  result_t Write(const void* buffer, std::uint32_t count, std::uint32_t* done) noexcept;
  result_t Seek(std::uint32_t origin, std::int64_t distance, std::uint64_t* position) noexcept;
  result_t GetPosition(std::uint64_t* position) noexcept;
  result_t GetSize(std::uint64_t* size) noexcept;
  result_t SetSize(std::uint64_t size) noexcept;
  result_t Flush() noexcept;

  // The access mode in framework bits (host_translations.h).
  result_t GetAccessMode(std::uint32_t* access) noexcept;
  result_t SetAccessMode(std::uint32_t access) noexcept;

  // Name, attribute word (set through the open flags translation) and the
  // three date-times.
  result_t GetName(wstring_t* name) noexcept;
  result_t GetAttributes(std::uint32_t* attributes) noexcept;
  result_t GetTime(host::property_id_t id, std::uint64_t* time) noexcept;
  result_t SetAttributes(std::uint32_t attributes) noexcept;
  result_t SetTime(host::property_id_t id, std::uint64_t time) noexcept;

 private:
  // The attached object as host IO, with the answer for when it is not.
  result_t AttachedIO(host::HostIO** io) noexcept;

  AttachedHostObject attached_;
  std::uint64_t position_ = 0;
};

}  // namespace zun::remoting
