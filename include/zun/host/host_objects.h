// The host object system: the older object system some hosts keep their
// files and devices in, as the module's bridge uses it. This header is the
// whole contract between the bridge (remoting/source/host_objects) and a
// host; a host implements the abstract classes below, the bridge calls them.
//
// A host object is made by the root object (`sysCreateObject`), configured
// through numbered properties, finished by `sysCreateObjectDone` and ended by
// `Close`, which frees it: the pointer is dead afterwards, so whoever owns an
// object closes it exactly once. Host objects are not reference counted and
// each is used by one thread at a time; the root may be used from any thread.
//
// Host operations answer host codes (host_code_t). The bridge translates
// them into framework result codes: the codes of `host_codes` below become
// their framework counterparts, every other value is kept, so a host answers
// framework codes (zun/rtl/result.h) for everything the table does not name.
#pragma once

#include <cstdint>

#include "zun/rtl/iobject.h"

namespace zun::host {

using host_code_t = std::int32_t;
using host_iid_t = std::uint32_t;
using property_id_t = std::uint32_t;
using plugin_id_t = std::uint32_t;

// The host's own codes. Negative is failure, as with framework codes.
namespace host_codes {
inline constexpr host_code_t kOk = 0;
// sysCreateObjectDone: done, the object's file was created / already existed.
inline constexpr host_code_t kCreated = 1;
inline constexpr host_code_t kExisted = 2;
// Done, nothing needed doing (becomes 1, "False").
inline constexpr host_code_t kNothingDone = 3;
inline constexpr host_code_t kInvalidArgument = static_cast<host_code_t>(0x80000046u);
// A read at or past the end of the data.
inline constexpr host_code_t kEndOfData = static_cast<host_code_t>(0x80000049u);
// The object is not finished by sysCreateObjectDone yet.
inline constexpr host_code_t kNotReady = static_cast<host_code_t>(0x800000c2u);
// The named object (file, device) or the plugin does not exist.
inline constexpr host_code_t kObjectNotFound = static_cast<host_code_t>(0x800000c5u);
// The object to create exists already.
inline constexpr host_code_t kAlreadyExists = static_cast<host_code_t>(0x800000d1u);
// The object has no property of that id.
inline constexpr host_code_t kPropertyNotFound = static_cast<host_code_t>(0x8000d002u);
}  // namespace host_codes

// Host interface ids: what a made object offers.
namespace host_iids {
inline constexpr host_iid_t kRoot = 1;
// HostIO. The framework's stream interface has the same id.
inline constexpr host_iid_t kIO = 10;
inline constexpr host_iid_t kInterface31 = 31;
}  // namespace host_iids

// What sysCreateObject makes (with kIO).
namespace plugins {
// A file by name, opened at sysCreateObjectDone from kFullName, kAccessMode
// and kOpenMode.
inline constexpr plugin_id_t kNativeFile = 3;
// A block device by name, from kFullName and kDeviceKind: its facts come
// from the system's device tree, it offers no data.
inline constexpr plugin_id_t kDevice = 61010;
// An anonymous temporary file, complete when made (no properties to set).
inline constexpr plugin_id_t kTemporaryFile = 63002;
}  // namespace plugins

// Property ids. The type a property has is fixed per id.
namespace properties {
// Strings (UTF-16LE, code page 1200).
inline constexpr property_id_t kFullName = 0x20900041;  // a file's path; "/dev/<name>" of a device
inline constexpr property_id_t kName = 0x20900040;      // the last component / the device name
// 32-bit.
inline constexpr property_id_t kAccessMode = 0x2040004e;  // access_bits below
inline constexpr property_id_t kOpenMode = 0x2040004a;    // open_mode_bits below
inline constexpr property_id_t kDeviceKind = 0x21600048;  // device_kinds below
// The object's attribute word: kept with the object, no meaning of its own
// to a Linux file.
inline constexpr property_id_t kAttributes = 0x20400054;
// Boolean: the object's user is about to close it.
inline constexpr property_id_t kCloseRequested = 0x20601000;
// Date-times (HostValueType::kDateTime). Setting one to 0 leaves it as it is.
inline constexpr property_id_t kCreationTime = 0x21e01005;
inline constexpr property_id_t kLastAccessTime = 0x21e01006;
inline constexpr property_id_t kLastWriteTime = 0x21e01007;
// The root's framework service locator (kFrameworkObject).
inline constexpr property_id_t kFrameworkLocator = 0x20c000e7;
// A sub-object (kHostObject) that the object owns.
inline constexpr property_id_t kSubObject = 0x33202000;
// Devices: the bus (bus_kinds below; no value when the host cannot tell),
// the conventional translated geometry, removable (0 or 1), the size in
// bytes and the maker's model text (a string).
inline constexpr property_id_t kBusKind = 0x30402008;
inline constexpr property_id_t kCylinders = 0x30502003;  // 64-bit
inline constexpr property_id_t kTracksPerCylinder = 0x30402009;
inline constexpr property_id_t kSectorsPerTrack = 0x3040200a;
inline constexpr property_id_t kBytesPerSector = 0x3040200b;
inline constexpr property_id_t kRemovable = 0x3040200c;
inline constexpr property_id_t kSizeInBytes = 0x3050200d;  // 64-bit
inline constexpr property_id_t kModel = 0x3090200e;
// Read by the bridge from objects of hosts that have them (this project's
// host has none): two plain values and an 8-byte value.
inline constexpr property_id_t kPlainValue1 = 0x30c02001;
inline constexpr property_id_t kPlainValue2 = 0x30c02017;
inline constexpr property_id_t kQuadValue = 0x20500055;
}  // namespace properties

// kAccessMode bits.
namespace access_bits {
inline constexpr std::uint32_t kRead = 0x1;
inline constexpr std::uint32_t kWrite = 0x2;
inline constexpr std::uint32_t kExecute = 0x10000;      // accepted, no effect on Linux
inline constexpr std::uint32_t kExtended = 0x04000100;  // accepted, no effect on Linux
}  // namespace access_bits

// kOpenMode bits. Neither kOpenExisting nor kCreateNew: open the file, or
// create it when it is missing.
namespace open_mode_bits {
inline constexpr std::uint32_t kOpenExisting = 0x1;  // fails when the file is missing
inline constexpr std::uint32_t kCreateNew = 0x2;     // fails when the file exists
inline constexpr std::uint32_t kTruncate = 0x4;      // an existing file is emptied; must exist
inline constexpr std::uint32_t kCreateAlways = 0x8;  // created, or emptied when it exists
// Share denial: other opens of the file by this host may not read, write or
// delete. Enforced between this host's opens only (advisory whole-file
// locks: denying reading or writing takes the lock exclusively, any other
// open takes it shared); Linux never refuses to unlink an open file.
inline constexpr std::uint32_t kDenyRead = 0x10;
inline constexpr std::uint32_t kDenyWrite = 0x20;
inline constexpr std::uint32_t kDenyDelete = 0x40;
inline constexpr std::uint32_t kExtendedShare = 0x80;  // accepted, no effect on Linux
}  // namespace open_mode_bits

// kDeviceKind values.
namespace device_kinds {
inline constexpr std::uint32_t kNamedDevice = 0x2001;   // the named disk or partition itself
inline constexpr std::uint32_t kPhysicalDisk = 0x2002;  // the whole disk the named device is on
}  // namespace device_kinds

// kBusKind values of this project's host.
namespace bus_kinds {
inline constexpr std::uint32_t kAtapi = 2;
inline constexpr std::uint32_t kScsi = 7;
inline constexpr std::uint32_t kUsb = 18;
inline constexpr std::uint32_t kIeee1394 = 31;
inline constexpr std::uint32_t kSsa = 45;
inline constexpr std::uint32_t kFibre = 48;
inline constexpr std::uint32_t kAta = 51;
inline constexpr std::uint32_t kNvme = 60;
}  // namespace bus_kinds

inline constexpr std::uint32_t kCodePageUtf16 = 1200;

// Host date-times count 10-nanosecond units since 0001-01-01 00:00 UTC; 0 is
// "not set".
inline constexpr std::uint64_t kHostTimeUnitsPerSecond = 100000000;

struct HostObject;

enum class HostValueType : std::uint32_t {
  kEmpty = 0,  // the object knows the property but has no value for it
  kInt32,
  kUInt32,
  kInt64,
  kUInt64,
  kBool,
  kDateTime,         // unsigned 64-bit host date-time
  kString,           // read it with GetStringProperty; no payload here
  kHostObject,       // `object`: owned by the object it was read from
  kFrameworkObject,  // `framework`: one reference, released by the reader
};

// The types whose value lives in HostValue::number.
constexpr bool IsNumeric(HostValueType type) noexcept {
  switch (type) {
    case HostValueType::kInt32:
    case HostValueType::kUInt32:
    case HostValueType::kInt64:
    case HostValueType::kUInt64:
    case HostValueType::kBool:
    case HostValueType::kDateTime:
      return true;
    default:
      return false;
  }
}

// One property value. Numbers and date-times live in `number` (a signed
// value sign-extended to 64 bits), booleans as 0 or 1.
struct HostValue {
  HostValueType type = HostValueType::kEmpty;
  std::uint64_t number = 0;
  HostObject* object = nullptr;
  IObject* framework = nullptr;

  static HostValue UInt32(std::uint32_t v) noexcept { return {HostValueType::kUInt32, v}; }
  static HostValue Int32(std::int32_t v) noexcept {
    return {HostValueType::kInt32, static_cast<std::uint64_t>(static_cast<std::int64_t>(v))};
  }
  static HostValue UInt64(std::uint64_t v) noexcept { return {HostValueType::kUInt64, v}; }
  static HostValue Int64(std::int64_t v) noexcept {
    return {HostValueType::kInt64, static_cast<std::uint64_t>(v)};
  }
  static HostValue Bool(bool v) noexcept { return {HostValueType::kBool, v ? 1u : 0u}; }
  static HostValue DateTime(std::uint64_t v) noexcept { return {HostValueType::kDateTime, v}; }
};

// Every host object. A property the object does not have answers
// kPropertyNotFound; one of another type than the call's kInvalidArgument;
// one that cannot change now (a configuration property after
// sysCreateObjectDone, a value the object reports) 0x8000006a.
struct HostObject {
  virtual host_iid_t InterfaceId() = 0;

  // Numbers, booleans, date-times and objects. A numeric value is accepted
  // for any numeric property it fits.
  virtual host_code_t GetProperty(property_id_t id, HostValue* value) = 0;
  virtual host_code_t SetProperty(property_id_t id, const HostValue& value) = 0;

  // Text in `code_page` (only 1200 is known; 0x80000046 otherwise).
  // `length` counts bytes, 0 meaning up to the zero terminator. Reading
  // stores the text's byte count (no terminator) in `*length`; with a
  // `buffer` of `size` bytes it writes the text and a zero terminator, or
  // answers 0x80000044 when they do not fit. A null buffer only measures.
  virtual host_code_t GetStringProperty(property_id_t id, void* buffer, std::uint32_t size,
                                        std::uint32_t* length, std::uint32_t code_page) = 0;
  virtual host_code_t SetStringProperty(property_id_t id, const void* text, std::uint32_t length,
                                        std::uint32_t code_page) = 0;

  // Finishes the object from its properties (opens its file, finds its
  // device). kCreated or kExisted for files; kExisted when there was nothing
  // to finish. The first failure leaves the object unfinished.
  virtual host_code_t sysCreateObjectDone() = 0;

  // Ends the object and frees it. Whatever the answer, the object is gone.
  virtual host_code_t Close() = 0;

 protected:
  ~HostObject() = default;
};

// host_iids::kIO: data at 64-bit offsets. Every operation answers kNotReady
// before sysCreateObjectDone; objects without data answer 0x80000042.
struct HostIO : HostObject {
  // Up to `size` bytes at `offset`; `*done` gets the count. A short count is
  // no failure; at or past the end: kEndOfData and 0.
  virtual host_code_t SeekRead(std::uint64_t offset, void* buffer, std::uint32_t size,
                               std::uint32_t* done) = 0;
  virtual host_code_t SeekWrite(std::uint64_t offset, const void* buffer, std::uint32_t size,
                                std::uint32_t* done) = 0;
  // `kind` 0: the byte size (no other kind is known).
  virtual host_code_t GetSize(std::uint64_t* size, std::uint32_t kind) = 0;
  // Truncates or extends with zeros.
  virtual host_code_t SetSize(std::uint64_t size) = 0;
  // Writes the data through to the device; kNothingDone for an object not
  // opened for writing.
  virtual host_code_t Flush() = 0;

 protected:
  ~HostIO() = default;
};

// host_iids::kInterface31: five operations a host offers under that id; the
// bridge passes them through (IHostInterface31) and their meaning is the
// host's.
struct HostInterface31 : HostObject {
  virtual host_code_t Operation1(std::uint32_t a) = 0;
  virtual host_code_t Operation2(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                                 std::uint64_t* scratch) = 0;
  virtual host_code_t Operation3(std::uint32_t a, std::uint32_t b, std::uint32_t* value) = 0;
  virtual host_code_t Operation4(std::uint32_t a, std::uint32_t b, std::uint32_t c) = 0;
  virtual host_code_t Operation5(std::uint32_t a) = 0;

 protected:
  ~HostInterface31() = default;
};

// The root object (host_iids::kRoot). It lives as long as its host; its
// Close answers 0x80000042 and does nothing.
struct HostRoot : HostObject {
  // Makes an unfinished object of `plugin` offering `iid`; `reserved` is 0.
  // kObjectNotFound for a plugin the host does not have, kInvalidArgument
  // for an interface the plugin does not offer or a null `object`.
  virtual host_code_t sysCreateObject(HostObject** object, host_iid_t iid, plugin_id_t plugin,
                                      std::uint32_t reserved) = 0;

 protected:
  ~HostRoot() = default;
};

// ---- Framework interfaces between the host and the bridge ----

// Host service, reached through the service locator: the root object.
struct IHostRootProvider : IObject {
  static constexpr iid_t kIid = 0xef9425bb;
  // Stores the root (no reference: it lives as long as the host). The
  // module keeps it for the rest of the process.
  virtual result_t GetRoot(HostRoot** root) = 0;

 protected:
  ~IHostRootProvider() = default;
};

// Host service, reached through the service locator: framework proxies of
// host objects. The host decides which proxy class serves which object.
struct IHostProxyFactory : IObject {
  static constexpr iid_t kIid = 0xdf241b2f;
  // The proxy class for `object` offered as `iid`.
  virtual result_t GetProxyClass(host_iid_t iid, HostObject* object, clsid_t* class_id) = 0;
  // Makes the proxy of `object`, attaches the object to it owned and stores
  // the proxy's framework interface of id `iid` (10: the stream) with one
  // reference in `*out`; `reserved` is 0. On success the object belongs to
  // the proxy. A failure (negative) means no proxy was made and the object
  // still belongs to the caller.
  virtual result_t CreateZunProxy(host_iid_t iid, HostObject* object, std::uint32_t reserved,
                                  void** out) = 0;

 protected:
  ~IHostProxyFactory() = default;
};

// Every proxy's holder of its host object (also the proxy's answer to id 0).
// One object at a time; attaching it again counts, each Detach undoes one
// attach, and the object is forgotten (not closed) at 0. When the proxy ends
// with an owned object attached, it closes the object; a shared one is left
// to its owner. A proxy that ended its use of the object itself (IObjectClose)
// takes no other: every attach then answers 0x8000006a.
struct IHostObjectHolder : IObject {
  static constexpr iid_t kIid = 0xed04eba0;
  // 0x80000046 for null or for another object than the one attached.
  // Attaching the attached object keeps its first mark.
  virtual result_t AttachOwned(HostObject* object) = 0;
  // 0x8000006a when nothing is attached.
  virtual result_t Detach() = 0;
  // The attached object (null when none); 0x80000046 for a null `object`.
  virtual result_t GetHostObject(HostObject** object) = 0;
  virtual result_t AttachShared(HostObject* object) = 0;

 protected:
  ~IHostObjectHolder() = default;
};

}  // namespace zun::host
