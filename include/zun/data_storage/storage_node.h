// IStorageNode: the one hierarchical interface of every settings storage
// (JSON, XML, registry, values-free adapter). A node has a name, an ordered
// list of child nodes reached by name or by index, and a list of named values
// (variants) reached by name or by index. The storage serializer walks this
// tree to read and write described structures.
//
// Conventions shared by every storage:
//  - Names are narrow, NUL-terminated UTF-8; a null name answers 0x80000046.
//  - Indexes count from 0 in the storage's own order, which stays the same
//    between changes.
//  - Every node handed out carries one reference for the caller.
//  - Names are copied out by the buffer convention (GetName, GetNodeName,
//    GetValueName): a size of 0 copies nothing and sets the size to the
//    length plus 1 (so a caller asks once, allocates, asks again); a null
//    buffer with a nonzero size answers 0x80000046; a size too small answers
//    0x80000044 in the JSON storage, while the XML storage copies what fits;
//    otherwise the name and a NUL are copied and the size is set to the
//    length without the NUL.
//  - Missing nodes and values: the XML storage answers 0x80010103 ("Node not
//    found") and 0x80010102 ("Value not found"), the JSON storage 0x8000004C
//    ("Not found") for both; a stored value that cannot be read as the type
//    asked for answers the storage's type code (0x8000005D in the XML
//    storage, 0x80000040 in the JSON storage's text forms).
//  - Storages are not thread-safe: one thread at a time uses a document.
#pragma once

#include <cstdint>

#include "zun/rtl/iobject.h"
#include "zun/serialization/variant.h"

namespace zun::data_storage {

// Takes over the text form of values in text-keeping storages. A plain
// interface without reference counting: the caller keeps it alive for the
// call it passes it to.
struct IValueFormatter {
  // Writes the text of `value` into `buffer` (`*size` characters). Answers
  // 0x80000044 with the size needed in `*size` when it does not fit.
  virtual result_t Format(const Variant& value, char* buffer, std::uint32_t* size) = 0;
  // Fills `value` from `length` characters at `text`.
  virtual result_t Parse(const char* text, std::uint32_t length, Variant* value) = 0;

 protected:
  ~IValueFormatter() = default;
};

struct IStorageNode : IObject {
  static constexpr iid_t kIid = 0xfcbede64;

  // Creates a child node named `name` under this node.
  virtual result_t AddNode(const char* name, IStorageNode** node) = 0;
  // Removes the child node `name` and everything below it.
  virtual result_t RemoveNode(const char* name) = 0;
  // The child node at `index`.
  virtual result_t GetNode(std::uint32_t index, IStorageNode** node) = 0;
  // The child node named `name`.
  virtual result_t GetNode(const char* name, IStorageNode** node) = 0;
  virtual result_t GetName(char* buffer, std::uint32_t* size) = 0;
  virtual result_t GetNodesCount(std::uint32_t* count) = 0;
  virtual result_t GetNodeName(std::uint32_t index, char* buffer, std::uint32_t* size) = 0;
  virtual result_t GetValuesCount(std::uint32_t* count) = 0;
  virtual result_t GetValueName(std::uint32_t index, char* buffer, std::uint32_t* size) = 0;
  // Creates or replaces the value `name`. A reference variant (tag + 0x4000)
  // stores the value it refers to. `formatter` may be null.
  virtual result_t SetValue(const char* name, const Variant& value, IValueFormatter* formatter) = 0;
  // Reads the value at `index` into `*value`, converted to the tag `*value`
  // has on entry (through the reference for a reference variant). `parser`
  // may be null.
  virtual result_t GetValue(std::uint32_t index, Variant* value, IValueFormatter* parser) = 0;
  virtual result_t GetValue(const char* name, Variant* value, IValueFormatter* parser) = 0;
  // Writes pending changes to the backing medium (0 and nothing to do for a
  // storage that writes through).
  virtual result_t Flush() = 0;

 protected:
  ~IStorageNode() = default;
};

// Positions of nodes and values in the document a storage was read from
// (the XML storage). Lines and columns count from 1; nodes and values added
// after reading report 0 and 0.
struct IStorageNodeLocation : IObject {
  static constexpr iid_t kIid = 0x840a08ea;

  virtual result_t GetNodeLocation(std::uint32_t* line, std::uint32_t* column) = 0;
  // The value named exactly `name`; 0x8000004C when the node has none.
  virtual result_t GetValueLocation(const char* name, std::uint32_t* line,
                                    std::uint32_t* column) = 0;

 protected:
  ~IStorageNodeLocation() = default;
};

// The options word of a storage adapter.
struct IStorageNodeOptions : IObject {
  static constexpr iid_t kIid = 0x730b16db;

  virtual result_t GetOptions(std::uint32_t* options) = 0;
  virtual result_t SetOptions(std::uint32_t options) = 0;

 protected:
  ~IStorageNodeOptions() = default;
};

}  // namespace zun::data_storage
