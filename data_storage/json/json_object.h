// JsonObject: an ordered list of members, each a key (its own copy) and a
// slot. Members stay in insertion order and keys may repeat; operations by
// name find the first member of that name, comparing bytes.
#pragma once

#include <algorithm>

#include "data_storage/json/json_list.h"
#include "data_storage/json/json_value.h"

namespace zun::json {

class JsonObject final : public JsonValue {
 public:
  static constexpr Type kType = Type::kObject;

  // An empty object, made on its own or in `memory`; null when there is no
  // memory.
  static JsonObject* Create(IAllocator* allocator) noexcept;
  static JsonObject* Create(const JsonMemory& memory) noexcept;

  // Appends a member, also when one of that name exists. 0x80000046 for a
  // null `slot`, 0x80000041 when there is no memory.
  result_t AddChild(std::string_view name, JsonSlot** slot) noexcept override;
  // 0, or 0x8000004C when no member has that name.
  result_t RemoveChild(std::string_view name) noexcept override;
  // 0, or null and 0x8000004C when no member has that name.
  result_t GetChild(std::string_view name, JsonSlot** slot) noexcept override;
  result_t CountChildren(std::uint32_t* count, ChildKind kind) const noexcept override;
  // The name is the member's key (`name_buffer` must be given but is not
  // used). No such member: null out values and 0x8000004C. A null out
  // pointer: 0x80000046.
  result_t GetChildAt(std::uint32_t index, ChildKind kind, string_t* name_buffer,
                      std::string_view* name, JsonSlot** slot) noexcept override;
  result_t Write(WriteContext& context, bool newline, std::int64_t indent) const noexcept override;

  std::uint32_t size() const noexcept { return members_.size(); }
  // The key and the slot of the member at `position`, which must be below size().
  std::string_view KeyAt(std::uint32_t position) const noexcept {
    return members_[position]->key();
  }
  JsonSlot* SlotAt(std::uint32_t position) noexcept { return &members_[position]->value; }
  const JsonValue* ValueAt(std::uint32_t position) const noexcept {
    return members_[position]->value;
  }
  // Appends a member with a copy of `key` and an empty slot; null when there
  // is no memory.
  JsonSlot* Append(std::string_view key) noexcept;

 private:
  friend class JsonValue;

  // One block: the slot, the key's length, then the key, from the first
  // byte past the length.
  struct Member {
    static constexpr std::size_t kKeyOffset = sizeof(JsonSlot) + sizeof(std::uint32_t);
    JsonSlot value;
    std::uint32_t key_size;
    // Of a member with a key of `key_size` bytes.
    static std::size_t BlockSize(std::size_t key_size) noexcept {
      return std::max(sizeof(Member), kKeyOffset + key_size);
    }
    char* key_bytes() noexcept { return reinterpret_cast<char*>(this) + kKeyOffset; }
    std::string_view key() const noexcept {
      return {reinterpret_cast<const char*>(this) + kKeyOffset, key_size};
    }
  };

  explicit JsonObject(const JsonMemory& memory) noexcept;
  ~JsonObject() override;

  bool TakeChildren(std::vector<JsonValue*>& pending) noexcept override;
  // The position of the first member named `name`, or size().
  std::size_t Find(std::string_view name) const noexcept;
  void FreeMember(Member* member) noexcept;

  BlockList<Member*> members_;
};

}  // namespace zun::json
