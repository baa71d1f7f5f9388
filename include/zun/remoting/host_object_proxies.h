// The module's bridge to a host's object system (zun/host/host_objects.h):
// framework proxies of host objects, made by class id and attached to one
// host object through IHostObjectHolder, and three factories that open files
// as host objects and hand them out as framework streams.
//
// The host's IHostProxyFactory picks the proxy class for an object:
//
//   class         offers (besides the holder, also under id 0)
//   kHostIO       10 IIO, IObjectProperties, IObjectAccess, IObjectClose,
//                 IFileAttributesTimes
//   kHostIORaw    as kHostIO; properties 0x30c02001 and 0x30c02017 are the
//                 host's values as they are
//   kHostFile     as kHostIO; typed reads of the attribute word, the device
//                 kind and the date-times
//   kHostDisk     as kHostIO, and IPhysicalDisk and ILogicalDrive
//   kHostValue    10 IIO (every operation 0x80000043) and IObjectProperties
//                 (only property 0x20500055, the host's 8-byte value)
//   kHostInterface31  31 IHostInterface31 and IObjectProperties
//
// Every forwarding operation answers 0x80010100 while no host object is
// attached (kHostValue's properties: 0x8000006a).
#pragma once

#include <cstdint>

#include "zun/rtl/iio.h"
#include "zun/rtl/iobject.h"

namespace zun {

namespace class_ids {
inline constexpr clsid_t kHostIO = 0x621f0cf0;
inline constexpr clsid_t kHostIORaw = 0x311e10a1;
inline constexpr clsid_t kHostFile = 0xd008f851;
inline constexpr clsid_t kHostDisk = 0x20318c3d;
inline constexpr clsid_t kHostValue = 0x75dbfb2a;
inline constexpr clsid_t kHostInterface31 = 0x869ef196;
inline constexpr clsid_t kNfioFileFactory = 0x325e6bc8;
inline constexpr clsid_t kNfioHostFileFactory = 0x119ee611;
inline constexpr clsid_t kNfioObjectFactory = 0x025856de;
}  // namespace class_ids

// Opens a file by name as the host opens files: the four words as a file
// is opened on the system the host came from (access bits read 1, write 2,
// execute 4 and 8; share bits read 1, write 2, delete 4 and 8; dispositions
// 1 create always, 2 create new, 3 open always, 4 open existing, 5 truncate
// existing; `flags` the host's open-mode bits, 0xff7 of them).
struct INfioFileFactory : IObject {
  static constexpr iid_t kIid = 0x5e5d84c0;
  // 0x80000046 for a null or empty name; 0x8000006b while the host gave no
  // root; the host's failure translated.
  virtual result_t CreateFileW(const char16_t* file_name, std::uint32_t access, std::uint32_t share,
                               std::uint32_t disposition, std::uint32_t flags, IIO** io) = 0;

 protected:
  ~INfioFileFactory() = default;
};

// Opens a host device by name: the device itself, or the physical disk it
// lies on.
struct INfioHostFileFactory : IObject {
  static constexpr iid_t kIid = 0x60c2a293;
  virtual result_t OpenFileFirstKind(const char16_t* file_name, std::uint32_t access, IIO** io) = 0;
  virtual result_t OpenFileSecondKind(const char16_t* file_name, std::uint32_t access,
                                      IIO** io) = 0;

 protected:
  ~INfioHostFileFactory() = default;
};

// Makes the host's anonymous object (a temporary file).
struct INfioObjectFactory : IObject {
  static constexpr iid_t kIid = 0x5a039e5e;
  virtual result_t CreateObject(IIO** io) = 0;

 protected:
  ~INfioObjectFactory() = default;
};

// The host's interface 31 passed through: operations 1, 2, 4, 5 and 6 call
// the host object's five operations (2 without `b`, 4 reporting the host's
// 32-bit value in 64 bits, 5 without `b`); 3 answers 0x80000043; 7 marks a
// sub-object's close, closes the host object and answers 0x80000043. Host
// codes come back as they are.
struct IHostInterface31 : IObject {
  static constexpr iid_t kIid = 31;
  virtual result_t Operation1(std::uint32_t a) = 0;
  virtual result_t Operation2(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                              std::uint32_t e) = 0;
  virtual result_t Operation3() = 0;
  virtual result_t Operation4(std::uint32_t a, std::uint32_t b, std::uint64_t* value) = 0;
  virtual result_t Operation5(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                              std::uint32_t d) = 0;
  virtual result_t Operation6(std::uint32_t a) = 0;
  virtual result_t Operation7() = 0;

 protected:
  ~IHostInterface31() = default;
};

}  // namespace zun
