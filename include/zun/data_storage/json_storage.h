// The JSON storage: a JSON document as a tree of storage nodes. Objects and
// arrays are nodes, scalar members are values; an array element is named by
// its position in four digits or more ("0000", "0001", ...). A node that is
// still empty becomes an array when the first name added to it is made only
// of zeros ("0", "0000"), else an object.
//
// The document lives in memory; Flush writes all of it, rendered first, so a
// failure while rendering leaves the medium as it was. A storage over a file
// (data_storage/json_storage/json_storage_open.h) replaces the file in one
// step: readers see the old document or the new one, never a mixture.
//
// Made by class 0x0d08a85c, whose objects offer both factory interfaces.
#pragma once

#include <cstdint>

#include "zun/data_storage/storage_node.h"
#include "zun/rtl/iio.h"

namespace zun::data_storage {

// The three option words of a JSON storage.
struct JsonStorageOptions {
  // Layout of the writer: >= 0 puts brackets on lines of their own, indented
  // this much more than a member's key; < 0 keeps them on the line.
  std::int32_t bracket_indent = 4;
  // >= 0: children indented this many blanks more than their parent, with
  // blanks after separators; < 0: one line, no blanks.
  std::int32_t child_indent = 2;
  // Bits below.
  std::uint32_t flags = 0;

  // Values named "unique_id" are not stored.
  static constexpr std::uint32_t kDropUniqueId = 0x1;
  // Keys are separated from values by "=>" in place of ":" (a form the
  // parser does not read back).
  static constexpr std::uint32_t kArrowSeparator = 0x100;
};

struct IJsonStorageFactory2 : IObject {
  static constexpr iid_t kIid = 0xfa2d0570;

  // A storage holding an empty document, to be written to `io` (required).
  // `options` may be null (4, 2, 0). With `auto_flush` the storage writes
  // itself back when its last reference goes while it holds unwritten
  // changes. The new storage counts as modified: Flush at once writes "{}"
  // in the chosen layout.
  virtual result_t CreateStorage(IIO* io, const JsonStorageOptions* options, bool auto_flush,
                                 IStorageNode** storage) = 0;
  // A storage holding the document read from `io`. Read-only storages keep
  // no output (Flush answers 0x8000006A) and never flush on release. A
  // document whose top value is not an object or an array answers
  // 0x80000040; parse failures answer the parser's code.
  virtual result_t OpenStorage(IIO* io, bool read_only, const JsonStorageOptions* options,
                               bool auto_flush, IStorageNode** storage) = 0;

 protected:
  ~IJsonStorageFactory2() = default;
};

// The same operations with auto-flush off.
struct IJsonStorageFactory : IObject {
  static constexpr iid_t kIid = 0x2d52630a;

  virtual result_t CreateStorage(IIO* io, const JsonStorageOptions* options,
                                 IStorageNode** storage) = 0;
  virtual result_t OpenStorage(IIO* io, bool read_only, const JsonStorageOptions* options,
                               IStorageNode** storage) = 0;

 protected:
  ~IJsonStorageFactory() = default;
};

}  // namespace zun::data_storage
