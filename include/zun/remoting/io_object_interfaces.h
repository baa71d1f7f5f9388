// The framework's interfaces of a stream's object beside the stream itself
// (zun::IIO): its numbered properties, its access mode, an explicit close,
// and its attributes and times. The proxies of host objects offer them
// (zun/remoting/host_object_proxies.h).
//
// Every pointer argument is required (0x80000046 when null). Times are
// framework file times (100-nanosecond units since 1601-01-01 UTC, 0: not
// set). Access words are the framework's bits (zun/rtl/file_flags.h: read 1,
// write 2, execute 4, and 8).
#pragma once

#include <cstdint>

#include "zun/rtl/iobject.h"
#include "zun/rtl/string.h"
#include "zun/serialization/variant.h"

namespace zun {

// The entries of an object's own property table, as they were when the
// enumerator was made.
struct IPropertyEnumerator : IObject {
  static constexpr iid_t kIid = 0xd7d72096;
  // Back to the first entry.
  virtual result_t Reset() = 0;
  // The entry's id and value (either may be null), then the next entry;
  // 0x8000004b past the last one.
  virtual result_t Next(std::uint32_t* id, Variant* value) = 0;
  // Moves `count` entries on, at most to the end; 0.
  virtual result_t Skip(std::uint32_t count) = 0;

 protected:
  ~IPropertyEnumerator() = default;
};

struct IObjectProperties : IObject {
  static constexpr iid_t kIid = 0x3a4e9ae4;
  // Replaces `*value` with property `id` in the property's own type.
  virtual result_t GetProperty(std::uint32_t id, Variant* value) = 0;
  virtual result_t SetProperty(std::uint32_t id, const Variant& value) = 0;
  // The object's own table: the properties it keeps beside those of what it
  // stands for (a proxy's host object), in id order.
  virtual result_t EnumerateProperties(IPropertyEnumerator** enumerator) = 0;
  virtual result_t GetPropertyCount(std::uint32_t* count) = 0;

 protected:
  ~IObjectProperties() = default;
};

struct IObjectAccess : IObject {
  static constexpr iid_t kIid = 0xb9a5309b;
  virtual result_t GetAccessMode(std::uint32_t* access) = 0;
  virtual result_t SetAccessMode(std::uint32_t access) = 0;
  // Whether `access` would be granted; not offered by the host object
  // proxies (0x80000043).
  virtual result_t CheckAccess(std::uint32_t access) = 0;

 protected:
  ~IObjectAccess() = default;
};

struct IObjectClose : IObject {
  static constexpr iid_t kIid = 0xbbdf74f6;
  // Ends the use of the object behind; every later call answers a failure.
  virtual result_t Close() = 0;

 protected:
  ~IObjectClose() = default;
};

// What a directory entry tells of a file: name, attribute word and times.
struct IFileAttributesTimes : IObject {
  static constexpr iid_t kIid = 0x79e672f8;
  virtual result_t GetName(wstring_t* name) = 0;
  virtual result_t GetAttributes(std::uint32_t* attributes) = 0;
  virtual result_t GetCreationTime(std::uint64_t* time) = 0;
  virtual result_t GetLastAccessTime(std::uint64_t* time) = 0;
  virtual result_t GetLastWriteTime(std::uint64_t* time) = 0;
  virtual result_t SetAttributes(std::uint32_t attributes) = 0;
  // A time of 0 leaves that time as it is.
  virtual result_t SetCreationTime(std::uint64_t time) = 0;
  virtual result_t SetLastAccessTime(std::uint64_t time) = 0;
  virtual result_t SetLastWriteTime(std::uint64_t time) = 0;

 protected:
  ~IFileAttributesTimes() = default;
};

}  // namespace zun
