// JsonArray: an ordered list of element slots. An element is named by its
// position in decimal; names are read with leading zeros allowed and written
// with at least 4 digits ("0000", "0012", "12345").
#pragma once

#include "data_storage/json/json_list.h"
#include "data_storage/json/json_value.h"

namespace zun::json {

class JsonArray final : public JsonValue {
 public:
  static constexpr Type kType = Type::kArray;

  // An empty array, made on its own or in `memory`; null when there is no
  // memory.
  static JsonArray* Create(IAllocator* allocator) noexcept;
  static JsonArray* Create(const JsonMemory& memory) noexcept;

  // Reads an element name: decimal digits only, leading zeros allowed, the
  // empty name reads as 0. 0x80000046 for any other character or a number
  // beyond 32 bits.
  static result_t ParsePosition(std::string_view name, std::uint32_t& position) noexcept;

  // Elements are only appended: the name must be the present element count
  // (0x80000046 otherwise, and for an empty name or a null `slot`).
  // 0x80000041 when there is no memory.
  result_t AddChild(std::string_view name, JsonSlot** slot) noexcept override;
  // 0, or 1 ("False") for a position at or past the end.
  result_t RemoveChild(std::string_view name) noexcept override;
  // 0, or null and 1 for a position at or past the end.
  result_t GetChild(std::string_view name, JsonSlot** slot) noexcept override;
  result_t CountChildren(std::uint32_t* count, ChildKind kind) const noexcept override;
  // The name is the index among the elements of `kind` (not the position in
  // the whole array), written into `*name_buffer`. No such element: null out
  // values and 0x8000004C. A null out pointer: 0x80000046.
  result_t GetChildAt(std::uint32_t index, ChildKind kind, string_t* name_buffer,
                      std::string_view* name, JsonSlot** slot) noexcept override;
  result_t Write(WriteContext& context, bool newline, std::int64_t indent) const noexcept override;

  std::uint32_t size() const noexcept { return elements_.size(); }
  // The slot at `position`, which must be below size().
  JsonSlot* SlotAt(std::uint32_t position) noexcept { return elements_[position]; }
  const JsonValue* ValueAt(std::uint32_t position) const noexcept { return *elements_[position]; }
  // Appends an empty element; null when there is no memory.
  JsonSlot* Append() noexcept;

 private:
  friend class JsonValue;
  explicit JsonArray(const JsonMemory& memory) noexcept;
  ~JsonArray() override;

  bool TakeChildren(std::vector<JsonValue*>& pending) noexcept override;
  void FreeElement(JsonSlot* slot) noexcept;

  // Each slot is a block of its own, so its address survives the growth of
  // the list and the removal of other elements.
  BlockList<JsonSlot*> elements_;
};

}  // namespace zun::json
