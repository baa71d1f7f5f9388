// The shared file accessor factory (class 0xcfe29d72): safe, versioned
// access by several processes to one small file (docs/formats/shared_files.md).
//
// Readers always get a whole file. A write replaces the data only when the
// stored version is the one the caller read, and moves it by one; a writer
// that dies leaves a set that the next read or write repairs once its lock
// is older than the accessor's lock timeout. Accessors keep no file open
// between calls and may be called from any thread.
#pragma once

#include <cstdint>

#include "zun/rtl/iobject.h"
#include "zun/rtl/pod_vector.h"
#include "zun/rtl/string.h"

namespace zun {

struct ISharedFileAccessor;

// Told, on the monitor's thread, that a write of a subscribed file has
// completed.
struct ISharedFileSubscriber : IObject {
  static constexpr iid_t kIid = 0x3c6f1d52;
  virtual result_t OnFileWritten(ISharedFileAccessor* accessor) = 0;

 protected:
  ~ISharedFileSubscriber() = default;
};

struct ISharedFileAccessor : IObject {
  static constexpr iid_t kIid = 0x8e0c3b95;

  virtual result_t GetFileName(wstring_t* name) = 0;
  // The data and its version. 0x80010103 when the file does not exist,
  // 0x80000046 for a file shorter than its header, 0x8000004b for a foreign
  // header.
  virtual result_t Read(PodVector<std::uint8_t>* data, std::uint32_t* version) = 0;
  // Replaces the data when the stored version is `expected_version` (any
  // when the file does not exist: it is written as version 1). 0x8000005b
  // for another version (nothing changes), 0x8000004f while another writer
  // is at work.
  virtual result_t Write(const PodVector<std::uint8_t>* data, std::uint32_t expected_version) = 0;
  // Tells `subscriber` of each completed write of this file, by any process,
  // on the factory's monitor thread (all subscribers once when the system
  // lost track of changes). The accessor and the subscriber are held until
  // Unsubscribe: unsubscribe before letting go. 0x8000004b when the monitor
  // cannot be started (the locator gives no thread manager), the directory's
  // error when it cannot be watched.
  virtual result_t Subscribe(ISharedFileSubscriber* subscriber) = 0;
  // 0x8000004c when the subscriber is not subscribed to this accessor.
  virtual result_t Unsubscribe(ISharedFileSubscriber* subscriber) = 0;

 protected:
  ~ISharedFileAccessor() = default;
};

struct ISharedFileAccessorFactory : IObject {
  static constexpr iid_t kIid = 0x2fb0a599;
  // An accessor of `path` whose stale locks count as held for
  // `lock_timeout_ms`. 0x80010103 for an empty path, or one whose directory
  // is missing, no directory, or a symbolic link.
  virtual result_t CreateAccessor(const char16_t* path, std::uint32_t lock_timeout_ms,
                                  ISharedFileAccessor** accessor) = 0;

 protected:
  ~ISharedFileAccessorFactory() = default;
};

namespace class_ids {
inline constexpr clsid_t kSharedFileAccessorFactory = 0xcfe29d72;
}  // namespace class_ids

}  // namespace zun
