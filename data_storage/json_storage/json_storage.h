// JsonStorage: the storage node of a JSON document (json_storage.h in
// include/zun/data_storage says what the document looks like).
//
// One class serves the root and every child node. The root owns the
// document and its medium; every child holds a counted reference to the
// root, so the document lives while any of its nodes does. A node whose
// member is removed (RemoveNode, or SetValue over it, through any node)
// answers 0x8000006A from then on instead of reaching freed memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "data_storage/json/json_value.h"
#include "zun/data_storage/json_storage.h"
#include "zun/data_storage/storage_node.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/object.h"

namespace zun::data_storage {

struct JsonDocument;

class JsonStorage final : public ServiceObject<JsonStorage, IStorageNode> {
 public:
  // A root without a document: one of the Init operations follows.
  explicit JsonStorage(IServiceLocator* locator);
  // A child node of `root` over `slot`, named `path`, at `depth` (the root
  // is at 1).
  JsonStorage(IServiceLocator* locator, JsonStorage* root, json::JsonSlot* slot, string_t path,
              std::uint32_t depth);
  ~JsonStorage();

  // ---- Initialisation of a root (once) ----
  // The media: a stream (input, and output unless read-only), a file (its
  // content replaced on Flush), or a caller's string (read, and replaced on
  // Flush unless read-only; it must outlive the storage).
  struct Medium {
    IIO* stream = nullptr;
    const char16_t* file = nullptr;
    string_t* narrow = nullptr;
    wstring_t* wide = nullptr;
  };
  // An empty document for `medium`, marked modified.
  result_t InitNew(const Medium& medium, const JsonStorageOptions* options, bool auto_flush);
  // The document read from `medium`. A file that does not exist gives an
  // empty document (marked modified) unless `read_only`, which answers its
  // 0x80010102.
  result_t InitOpen(const Medium& medium, bool read_only, const JsonStorageOptions* options,
                    bool auto_flush);

  // ---- IStorageNode ----
  result_t AddNode(const char* name, IStorageNode** node) noexcept override;
  result_t RemoveNode(const char* name) noexcept override;
  result_t GetNode(std::uint32_t index, IStorageNode** node) noexcept override;
  result_t GetNode(const char* name, IStorageNode** node) noexcept override;
  result_t GetName(char* buffer, std::uint32_t* size) noexcept override;
  result_t GetNodesCount(std::uint32_t* count) noexcept override;
  result_t GetNodeName(std::uint32_t index, char* buffer, std::uint32_t* size) noexcept override;
  result_t GetValuesCount(std::uint32_t* count) noexcept override;
  result_t GetValueName(std::uint32_t index, char* buffer, std::uint32_t* size) noexcept override;
  result_t SetValue(const char* name, const Variant& value,
                    IValueFormatter* formatter) noexcept override;
  result_t GetValue(std::uint32_t index, Variant* value, IValueFormatter* parser) noexcept override;
  result_t GetValue(const char* name, Variant* value, IValueFormatter* parser) noexcept override;
  result_t Flush() noexcept override;

  bool modified() const noexcept;

 private:
  JsonStorage* root() noexcept { return root_ ? root_.get() : this; }
  JsonDocument& document() noexcept;
  // The node's value (null for a node not filled yet) after the validity
  // check: 0x8000006A for a node whose member is gone.
  result_t Value(json::JsonValue** value) noexcept;
  // Gives a node that is still null its kind from the first name added.
  result_t MakeKind(std::string_view name, json::JsonValue** value) noexcept;
  result_t NewChild(json::JsonSlot* slot, std::string_view name, IStorageNode** node) noexcept;
  // The children of `kind`: `use(name, slot)` on the one at `index`, the
  // one named `name`, or their count. 0x8000004C when there is none (a
  // node not filled yet has none).
  template <class Use>
  result_t WithChildAt(std::uint32_t index, json::ChildKind kind, Use use) noexcept;
  result_t FindChild(const char* name, json::ChildKind kind, json::JsonSlot** slot) noexcept;
  result_t CountChildren(json::ChildKind kind, std::uint32_t* count) noexcept;
  result_t ReadScalar(const json::JsonValue* scalar, Variant* value,
                      IValueFormatter* parser) noexcept;
  result_t FormatScalar(const Variant& value, IValueFormatter* formatter,
                        json::JsonScalar& scalar) noexcept;
  // Marks every node over `slot` or below it as gone.
  void Invalidate(json::JsonSlot* slot) noexcept;
  result_t FlushDocument() noexcept;
  result_t ParseInto(std::string_view text) noexcept;
  void SetUp(const Medium& medium, bool read_only, const JsonStorageOptions* options,
             bool auto_flush);

  InterfacePtr<JsonStorage> root_;  // null in the root itself
  json::JsonSlot* slot_;
  string_t path_;
  std::uint32_t depth_;
  bool valid_ = true;
  std::unique_ptr<JsonDocument> document_;  // the root's
};

}  // namespace zun::data_storage
