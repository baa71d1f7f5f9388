// ValuesFreeAdapter: the storage node of the values-free layout over an
// inner node (zun/data_storage/values_free_adapter.h). Every child it hands
// out is another adapter over the inner child.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zun/data_storage/storage_node.h"
#include "zun/data_storage/values_free_adapter.h"
#include "zun/rtl/object.h"

namespace zun::data_storage {

// The location interface, answered only when the inner node has one
// (QueryOther): its id is not among those the object answers by itself.
struct ConditionalNodeLocation : IStorageNodeLocation {
  static constexpr iid_t kIid = 0;
};

class ValuesFreeAdapter final : public ServiceObject<ValuesFreeAdapter, IStorageNode,
                                                     IStorageNodeOptions, ConditionalNodeLocation> {
 public:
  // Children of this many inner children or more are kept in lists.
  static constexpr std::uint32_t kCacheFrom = 32;

  ValuesFreeAdapter(IServiceLocator* locator, IStorageNode* inner, std::string_view name,
                    std::uint32_t options);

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
  // Adds a value child on every call, also beside one of the same name (a
  // lookup by name then finds the first).
  result_t SetValue(const char* name, const Variant& value,
                    IValueFormatter* formatter) noexcept override;
  result_t GetValue(std::uint32_t index, Variant* value, IValueFormatter* parser) noexcept override;
  result_t GetValue(const char* name, Variant* value, IValueFormatter* parser) noexcept override;
  result_t Flush() noexcept override;

  // ---- IStorageNodeOptions ----
  result_t GetOptions(std::uint32_t* options) noexcept override;
  result_t SetOptions(std::uint32_t options) noexcept override;

  // ---- IStorageNodeLocation ----
  result_t GetNodeLocation(std::uint32_t* line, std::uint32_t* column) noexcept override;
  result_t GetValueLocation(const char* name, std::uint32_t* line,
                            std::uint32_t* column) noexcept override;

  void* QueryOther(iid_t iid) noexcept;

 private:
  struct Entry {
    std::string shown;
    InterfacePtr<IStorageNode> child;
  };
  // The children of one kind, in inner order and sorted by shown name.
  struct List {
    std::vector<Entry> ordered;
    std::vector<std::size_t> sorted;
    bool filled = false;
    void Clear() noexcept;
    void Sort();
    const Entry* Find(std::string_view shown) const noexcept;
  };
  enum class Kind { kNode, kValue };

  // The children of `kind`: the kept list from 32 inner children on
  // (`*kept` true), else a fresh walk into `scratch`.
  result_t Children(Kind kind, List& scratch, const List** list, bool* kept);
  // Calls `use(list, kept)` with the children of `kind`; a failure to list
  // them is answered without the call.
  template <class Use>
  result_t OnChildren(Kind kind, Use&& use);
  result_t Walk(Kind kind, List& out);
  result_t RemoveEmptyMarker();
  bool HasUniqueId();
  result_t MakeChild(IStorageNode* inner, std::string_view name, IStorageNode** node);
  result_t FindValueChild(const char* name, InterfacePtr<IStorageNode>& child);
  result_t InnerLocation(IStorageNode* node, InterfacePtr<IStorageNodeLocation>& location);

  InterfacePtr<IStorageNode> inner_;
  std::string name_;
  List nodes_;
  List values_;
  std::uint32_t options_ = 0;
};

}  // namespace zun::data_storage
