/*
 * Tears down value trees and supplies the checked casts. Destroy gives a whole arena back when
 * called on a document's top value; otherwise it loops, moving children to a list with
 * TakeChildren and ending each value with DestroyOne. The casts compare the type tag and answer
 * null on a mismatch.
 */
#include "data_storage/json/json_value.h"

#include <algorithm>

#include "data_storage/json/json_array.h"
#include "data_storage/json/json_object.h"
#include "data_storage/json/json_scalar.h"

namespace zun::json {

void* JsonMemory::AllocateOnItsOwn(std::size_t bytes) const noexcept {
  try {
    // An exception leaving this noexcept function would end the program, so it becomes null.
    return HeapAllocate(allocator(), bytes);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

JsonScalar* JsonValue::AsScalar() noexcept {
  return type_ == Type::kScalar ? static_cast<JsonScalar*>(this) : nullptr;
}
const JsonScalar* JsonValue::AsScalar() const noexcept {
  return type_ == Type::kScalar ? static_cast<const JsonScalar*>(this) : nullptr;
}
JsonArray* JsonValue::AsArray() noexcept {
  return type_ == Type::kArray ? static_cast<JsonArray*>(this) : nullptr;
}
const JsonArray* JsonValue::AsArray() const noexcept {
  return type_ == Type::kArray ? static_cast<const JsonArray*>(this) : nullptr;
}
JsonObject* JsonValue::AsObject() noexcept {
  return type_ == Type::kObject ? static_cast<JsonObject*>(this) : nullptr;
}
const JsonObject* JsonValue::AsObject() const noexcept {
  return type_ == Type::kObject ? static_cast<const JsonObject*>(this) : nullptr;
}

void JsonValue::Destroy() noexcept {
  if (memory_.arena() && memory_.arena()->top() == this) return DestroyDocument();
  // Children wait in `pending` instead of on the call stack, so the depth of
  // the tree costs memory, not stack.
  std::vector<JsonValue*> pending;
  JsonValue* value = this;
  for (;;) {
    // A false answer needs no handling: the children then stay with the value, whose destructor
    // destroys them.
    value->TakeChildren(pending);
    value->DestroyOne();
    if (pending.empty()) return;
    value = pending.back();
    pending.pop_back();
  }
}

void JsonValue::DestroyDocument() noexcept {
  // Every block of the document, texts included, is in the arena.
  memory_.arena()->Delete();
}

bool JsonValue::MakeRoom(std::vector<JsonValue*>& pending, std::size_t count) noexcept {
  if (pending.capacity() - pending.size() >= count) return true;
  try {
    // With capacity 8, 6 waiting and 3 to come, this reserves 16, not 9, so repeated growth stays
    // cheap.
    pending.reserve(std::max(pending.capacity() * 2, pending.size() + count));
    return true;
  } catch (...) {
    return false;
  }
}

void JsonValue::DestroyOne() noexcept {
  // Copied out first, since the fields are gone once the destructor has run.
  const JsonMemory memory = memory_;
  const Type type = type_;
  void* const block = dynamic_cast<void*>(this);
  const std::size_t size = type == Type::kScalar  ? static_cast<JsonScalar*>(this)->BlockSize()
                           : type == Type::kArray ? sizeof(JsonArray)
                                                  : sizeof(JsonObject);
  this->~JsonValue();
  memory.Free(block, size);
  // Comes after Free, which still uses the allocator: this may be its last reference.
  memory.Release();
}

}  // namespace zun::json
