/*
 * Keeps array elements as separately allocated slots, reached through a list of their addresses.
 * Calls by name turn the decimal name into a position with ParsePosition, while CountChildren and
 * GetChildAt walk the list and filter it by kind. Append is the one way in, shared by the parser
 * and AddChild. A slot is freed only after its value has been destroyed or handed to the pending
 * list.
 */
#include "data_storage/json/json_array.h"

#include <cstdio>
#include <limits>

#include "data_storage/json/json_writer.h"

namespace zun::json {

JsonArray* JsonArray::Create(IAllocator* allocator) noexcept {
  return New<JsonArray>(JsonMemory(allocator));
}

JsonArray* JsonArray::Create(const JsonMemory& memory) noexcept { return New<JsonArray>(memory); }

JsonArray::JsonArray(const JsonMemory& memory) noexcept
    : JsonValue(Type::kArray, memory) {}

// After a successful TakeChildren the list is empty and the loop finds nothing; elements still
// listed are destroyed here one by one.
JsonArray::~JsonArray() {
  for (JsonSlot* slot : elements_) {
    if (*slot) (*slot)->Destroy();
    FreeElement(slot);
  }
  elements_.Release(memory());
}

void JsonArray::FreeElement(JsonSlot* slot) noexcept { memory().Free(slot, sizeof(JsonSlot)); }

bool JsonArray::TakeChildren(std::vector<JsonValue*>& pending) noexcept {
  // Room comes before any element is touched, so a false return leaves the array whole for the
  // destructor.
  if (!MakeRoom(pending, elements_.size())) return false;
  // Last child first: Destroy takes from the back, so children go in
  // document order.
  for (std::uint32_t i = elements_.size(); i-- > 0;) {
    if (*elements_[i]) pending.push_back(*elements_[i]);
    FreeElement(elements_[i]);
  }
  elements_.Release(memory());
  return true;
}

result_t JsonArray::ParsePosition(std::string_view name, std::uint32_t& position) noexcept {
  std::uint64_t value = 0;
  for (const char c : name) {
    if (c < '0' || c > '9') return results::kInvalidArgument;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so the 64-bit value cannot wrap however long the name is:
    // "4294967295" passes, "4294967296" is refused, and "0012" gives 12. `position` is written
    // only on success.
    if (value > std::numeric_limits<std::uint32_t>::max()) return results::kInvalidArgument;
  }
  position = static_cast<std::uint32_t>(value);
  return results::kOk;
}

JsonSlot* JsonArray::Append() noexcept {
  // Positions are 32-bit names.
  if (elements_.size() >= std::numeric_limits<std::uint32_t>::max()) return nullptr;
  auto* const slot = static_cast<JsonSlot*>(memory().Allocate(sizeof(JsonSlot)));
  if (!slot) return nullptr;
  *slot = nullptr;
  // The list does not own the slot until PushBack succeeds, so on failure it is given back here.
  if (!elements_.PushBack(memory(), slot)) {
    FreeElement(slot);
    return nullptr;
  }
  return slot;
}

result_t JsonArray::AddChild(std::string_view name, JsonSlot** slot) noexcept {
  // The empty name needs its own test: ParsePosition reads it as 0, which would match an empty
  // array. With three elements, "3" and "0003" append, while "2" and "4" are refused.
  if (!slot || name.empty()) return results::kInvalidArgument;
  std::uint32_t position = 0;
  if (Failed(ParsePosition(name, position)) || position != elements_.size())
    return results::kInvalidArgument;
  *slot = Append();
  return *slot ? results::kOk : results::kOutOfMemory;
}

result_t JsonArray::RemoveChild(std::string_view name) noexcept {
  std::uint32_t position = 0;
  if (const result_t r = ParsePosition(name, position); Failed(r)) return r;
  if (position >= elements_.size()) return results::kFalse;
  JsonSlot* const slot = elements_[position];
  // The slot's address is read first because Erase overwrites its place in the list. Later
  // elements move down one position, so their names change, but their slots stay where they are.
  elements_.Erase(position);
  if (*slot) (*slot)->Destroy();
  FreeElement(slot);
  return results::kOk;
}

result_t JsonArray::GetChild(std::string_view name, JsonSlot** slot) noexcept {
  if (!slot) return results::kInvalidArgument;
  *slot = nullptr;
  std::uint32_t position = 0;
  if (const result_t r = ParsePosition(name, position); Failed(r)) return r;
  if (position >= elements_.size()) return results::kFalse;
  *slot = elements_[position];
  return results::kOk;
}

result_t JsonArray::CountChildren(std::uint32_t* count, ChildKind kind) const noexcept {
  if (!count) return results::kInvalidArgument;
  const bool nodes = kind == ChildKind::kNode;
  std::uint32_t n = 0;
  for (const JsonSlot* slot : elements_) n += IsNodeKind(*slot) == nodes ? 1 : 0;
  *count = n;
  return results::kOk;
}

// `index` counts only elements of the wanted kind. With nodes at positions 1 and 3, index 1 of
// kNode finds position 3 and names it "0001"; GetChild would read that name as position 1. The
// returned name views `name_buffer`, so it lasts only while the buffer is unchanged.
result_t JsonArray::GetChildAt(std::uint32_t index, ChildKind kind, string_t* name_buffer,
                               std::string_view* name, JsonSlot** slot) noexcept {
  if (!name_buffer || !name || !slot) return results::kInvalidArgument;
  const bool nodes = kind == ChildKind::kNode;
  std::uint32_t seen = 0;
  for (JsonSlot* element : elements_) {
    if (IsNodeKind(*element) != nodes) continue;
    if (seen++ != index) continue;
    char digits[16];
    const int length = std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(index));
    // Assigning may throw, which must not leave a noexcept method; `*name` and `*slot` are then
    // still untouched.
    try {
      name_buffer->assign(digits, static_cast<string_t::size_type>(length));
    } catch (...) {
      return results::kOutOfMemory;
    }
    *name = name_buffer->view();
    *slot = element;
    return results::kOk;
  }
  *name = {};
  *slot = nullptr;
  return results::kNotFound;
}

result_t JsonArray::Write(WriteContext& context, bool newline, std::int64_t indent) const noexcept {
  return detail::WriteContainer(context, newline, indent, '[', ']', elements_.size(),
                                [&](std::size_t i, std::int64_t child_indent) {
                                  // Passes false where JsonObject::Write passes i > 0, so a nested
                                  // object or array is not asked to open on its own line.
                                  return detail::WriteSlot(context, *elements_[i], false,
                                                           child_indent);
                                });
}

}  // namespace zun::json
