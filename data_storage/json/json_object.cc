/*
 * Keeps members in insertion order as single blocks holding slot, key length and key bytes, with a
 * list of their addresses. RemoveChild and GetChild go through Find, a linear search that stops at
 * the first match, while AddChild appends without searching, so repeated keys build up. Growth of
 * the list moves only addresses, so a slot handed out stays valid until its member is freed.
 */
#include "data_storage/json/json_object.h"

#include <cstring>
#include <limits>
#include <new>

#include "data_storage/json/json_writer.h"

namespace zun::json {

JsonObject* JsonObject::Create(IAllocator* allocator) noexcept {
  return New<JsonObject>(JsonMemory(allocator));
}

JsonObject* JsonObject::Create(const JsonMemory& memory) noexcept {
  return New<JsonObject>(memory);
}

JsonObject::JsonObject(const JsonMemory& memory) noexcept
    : JsonValue(Type::kObject, memory) {}

JsonObject::~JsonObject() {
  for (Member* member : members_) {
    if (member->value) member->value->Destroy();
    FreeMember(member);
  }
  members_.Release(memory());
}

void JsonObject::FreeMember(Member* member) noexcept {
  // The size is worked out before the destructor ends the member, and must equal what Append asked
  // for, since it picks the arena's free list. With 8-byte pointers a 3-byte key gives max(16, 12
  // + 3) = 16, a 10-byte key 22.
  const std::size_t size = Member::BlockSize(member->key_size);
  member->~Member();
  memory().Free(member, size);
}

bool JsonObject::TakeChildren(std::vector<JsonValue*>& pending) noexcept {
  // Must come before the loop: once members are freed, there is no way back to an intact object.
  if (!MakeRoom(pending, members_.size())) return false;
  // Last child first: Destroy takes from the back, so children go in
  // document order.
  for (std::uint32_t i = members_.size(); i-- > 0;) {
    if (members_[i]->value) pending.push_back(members_[i]->value);
    FreeMember(members_[i]);
  }
  members_.Release(memory());
  return true;
}

// Returns size() when nothing matches, which callers must test before indexing.
std::size_t JsonObject::Find(std::string_view name) const noexcept {
  std::size_t i = 0;
  while (i < members_.size() && members_[i]->key() != name) ++i;
  return i;
}

JsonSlot* JsonObject::Append(std::string_view key) noexcept {
  // The key's length is stored in 32 bits, and the list's size is 32-bit too.
  if (members_.size() >= std::numeric_limits<std::uint32_t>::max() ||
      key.size() >= std::numeric_limits<std::uint32_t>::max() - sizeof(Member)) {
    return nullptr;
  }
  void* const block = memory().Allocate(Member::BlockSize(key.size()));
  if (!block) return nullptr;
  Member* const member = new (block) Member{nullptr, static_cast<std::uint32_t>(key.size())};
  // Copied after construction because the key starts right after the length, which can lie inside
  // Member's own padding. The test keeps a null data pointer of an empty key out of memcpy.
  if (!key.empty()) std::memcpy(member->key_bytes(), key.data(), key.size());
  // The new member's value is still null, so giving back its block undoes everything.
  if (!members_.PushBack(memory(), member)) {
    FreeMember(member);
    return nullptr;
  }
  return &member->value;
}

result_t JsonObject::AddChild(std::string_view name, JsonSlot** slot) noexcept {
  if (!slot) return results::kInvalidArgument;
  *slot = Append(name);
  return *slot ? results::kOk : results::kOutOfMemory;
}

result_t JsonObject::RemoveChild(std::string_view name) noexcept {
  const std::size_t i = Find(name);
  if (i == members_.size()) return results::kNotFound;
  Member* const member = members_[i];
  // Removes just the first match: from keys a, b, a, removing "a" leaves b, a, and a second call
  // takes the other one.
  members_.Erase(static_cast<std::uint32_t>(i));
  if (member->value) member->value->Destroy();
  FreeMember(member);
  return results::kOk;
}

result_t JsonObject::GetChild(std::string_view name, JsonSlot** slot) noexcept {
  if (!slot) return results::kInvalidArgument;
  const std::size_t i = Find(name);
  if (i == members_.size()) {
    *slot = nullptr;
    return results::kNotFound;
  }
  *slot = &members_[i]->value;
  // A member holding a JSON null also ends here: `*slot` is then a valid address whose content is
  // null, unlike the null address of a missing member.
  return results::kOk;
}

result_t JsonObject::CountChildren(std::uint32_t* count, ChildKind kind) const noexcept {
  if (!count) return results::kInvalidArgument;
  const bool nodes = kind == ChildKind::kNode;
  std::uint32_t n = 0;
  for (const Member* member : members_) n += IsNodeKind(member->value) == nodes ? 1 : 0;
  *count = n;
  return results::kOk;
}

// The name views the key inside the member's block, so it lasts as long as the member. Going by
// index also reaches members with repeated keys, which Find passes over.
result_t JsonObject::GetChildAt(std::uint32_t index, ChildKind kind, string_t* name_buffer,
                                std::string_view* name, JsonSlot** slot) noexcept {
  if (!name_buffer || !name || !slot) return results::kInvalidArgument;
  const bool nodes = kind == ChildKind::kNode;
  std::uint32_t seen = 0;
  for (Member* member : members_) {
    if (IsNodeKind(member->value) != nodes) continue;
    // `seen` advances only on members of the wanted kind: for a plain value followed by two nodes,
    // index 1 of kNode gives the third member.
    if (seen++ != index) continue;
    *name = member->key();
    *slot = &member->value;
    return results::kOk;
  }
  *name = {};
  *slot = nullptr;
  return results::kNotFound;
}

result_t JsonObject::Write(WriteContext& context, bool newline,
                           std::int64_t indent) const noexcept {
  const JsonWriteOptions& options = context.options;
  const bool pretty = options.pretty();
  const std::string_view separator =
      options.arrow_separator != 0 ? (pretty ? " => " : "=>") : (pretty ? ": " : ":");
  // A negative bracket_indent adds nothing; with 2 and a child indent of 4, the member's value is
  // written at 6.
  const std::int64_t value_extra = options.bracket_indent >= 0 ? options.bracket_indent : 0;
  return detail::WriteContainer(context, newline, indent, '{', '}', members_.size(),
                                [&](std::size_t i, std::int64_t child_indent) {
                                  const Member& member = *members_[i];
                                  detail::Output& out = context.out;
                                  out.Put('"');
                                  // Keys are held unescaped, as the parser decoded them, so they
                                  // are escaped again on the way out.
                                  detail::WriteEscaped(out, member.key());
                                  out.Put('"');
                                  out.Write(separator);
                                  // A later member's object or array opens on a line of its own.
                                  return detail::WriteSlot(context, member.value, i > 0,
                                                           child_indent + value_extra);
                                });
}

}  // namespace zun::json
