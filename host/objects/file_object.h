// IO objects over real files: the native-file plugin (a file by name, opened
// at sysCreateObjectDone) and the temporary-file plugin (an anonymous file,
// open from the start). Data goes through pread and pwrite at the caller's
// offsets; the object has no position of its own.
//
// Properties: kFullName (configuration), kName (reported), kAccessMode and
// kOpenMode (configuration), kAttributes and kCloseRequested (any time),
// and the three date-times, read from the file and set on it (access and
// write times; a creation time cannot be set on Linux: 0x80000042).
#pragma once

#include <string>

#include "host/objects/object_counters.h"
#include "host/objects/property_object.h"
#include "zun/host/host_objects.h"

namespace zun::host {

class FileObject final : public PropertyObject<HostIO> {
 public:
  // A native file to be named and opened by sysCreateObjectDone.
  explicit FileObject(ObjectCounters& counters);
  // Makes an anonymous file in `directory`; 0 or the failure (the object
  // is then to be deleted, not closed).
  host_code_t OpenTemporary(const std::string& directory) noexcept;

  host_iid_t InterfaceId() noexcept override { return host_iids::kIO; }
  host_code_t sysCreateObjectDone() noexcept override;
  host_code_t Close() noexcept override;

  host_code_t SeekRead(std::uint64_t offset, void* buffer, std::uint32_t size,
                       std::uint32_t* done) noexcept override;
  host_code_t SeekWrite(std::uint64_t offset, const void* buffer, std::uint32_t size,
                        std::uint32_t* done) noexcept override;
  host_code_t GetSize(std::uint64_t* size, std::uint32_t kind) noexcept override;
  host_code_t SetSize(std::uint64_t size) noexcept override;
  host_code_t Flush() noexcept override;

  ~FileObject();

 protected:
  host_code_t ReadProperty(property_id_t id, HostValue* value) noexcept override;
  host_code_t WriteProperty(property_id_t id, const HostValue& value) noexcept override;

 private:
  void DefineProperties();
  // Opens kFullName as kAccessMode and kOpenMode say, share locks included.
  host_code_t Open() noexcept;

  ObjectCounters& counters_;
  int fd_ = -1;
  bool writable_ = false;
  bool temporary_ = false;
};

}  // namespace zun::host
