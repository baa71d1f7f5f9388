// JsonValue: the common base of the JSON document model's three value
// classes (JsonScalar, JsonArray, JsonObject).
//
// A document is a tree of slots. A slot (JsonSlot) holds a pointer to a value
// or null, which is JSON null; array elements and object members are slots,
// and every slot owns its value. Slot addresses stay valid until their
// element or member is removed, whatever else is added or removed, so a
// caller may keep one (the JSON storage's nodes do).
//
// Values take their memory, and that of their elements and members, from the
// allocator they were created with (the process heap without one) and hold a
// reference to it. Operations never throw: memory running out is 0x80000041.
// A document is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "zun/rtl/heap.h"
#include "zun/rtl/iobject.h"
#include "zun/rtl/result.h"
#include "zun/rtl/string.h"

namespace zun::json {

class JsonValue;
class JsonScalar;
class JsonArray;
class JsonObject;
struct WriteContext;

using JsonSlot = JsonValue*;

// Children of the node kind are null slots, objects and arrays; children of
// the value kind are scalars.
enum class ChildKind : bool { kValue = false, kNode = true };

// How deep objects and arrays may nest, in documents read and written.
inline constexpr std::uint32_t kMaxNestingDepth = 512;

class JsonValue {
 public:
  enum class Type : std::uint8_t { kScalar, kArray, kObject };

  JsonValue(const JsonValue&) = delete;
  JsonValue& operator=(const JsonValue&) = delete;

  // Destroys the value and everything in its slots and frees their memory.
  // Works without recursion, so a tree of any depth can go.
  void Destroy() noexcept;

  Type type() const noexcept { return type_; }
  JsonScalar* AsScalar() noexcept;
  const JsonScalar* AsScalar() const noexcept;
  JsonArray* AsArray() noexcept;
  const JsonArray* AsArray() const noexcept;
  JsonObject* AsObject() noexcept;
  const JsonObject* AsObject() const noexcept;

  // ---- Children, by name ----
  // Appends an empty slot named `name` and stores its address in `*slot`.
  virtual result_t AddChild(std::string_view name, JsonSlot** slot) noexcept = 0;
  // Removes the child and destroys its value.
  virtual result_t RemoveChild(std::string_view name) noexcept = 0;
  // Stores the child's slot in `*slot` (null when there is none).
  virtual result_t GetChild(std::string_view name, JsonSlot** slot) noexcept = 0;

  // ---- Children of one kind, by index ----
  virtual result_t CountChildren(std::uint32_t* count, ChildKind kind) const noexcept = 0;
  // The `index`-th child of `kind`: its name in `*name` (an array writes it
  // into `*name_buffer`, an object answers its key) and its slot in `*slot`.
  virtual result_t GetChildAt(std::uint32_t index, ChildKind kind, string_t* name_buffer,
                              std::string_view* name, JsonSlot** slot) noexcept = 0;

  // Writes the value as text (json_writer.h).
  virtual result_t Write(WriteContext& context, bool newline,
                         std::int64_t indent) const noexcept = 0;

  // Not referenced again; null means the process heap.
  IAllocator* allocator() const noexcept { return allocator_; }

 protected:
  // Takes a reference to `allocator`; Destroy gives it back after the block.
  JsonValue(Type type, IAllocator* allocator) noexcept : allocator_(allocator), type_(type) {
    if (allocator_) allocator_->AddRef();
  }
  virtual ~JsonValue() = default;

  // Builds a T (whose constructor takes the allocator and does not throw) in
  // a block from `allocator`; null when there is no memory.
  template <class T>
  static T* New(IAllocator* allocator) noexcept;

  // Moves the values of every child to `pending` (the caller destroys them)
  // and frees the slots. False, with nothing moved, when `pending` cannot
  // grow; the destructor then destroys the children itself.
  virtual bool TakeChildren(std::vector<JsonValue*>& pending) noexcept = 0;
  // Room in `pending` for `count` more values, grown geometrically; false
  // when there is no memory.
  static bool MakeRoom(std::vector<JsonValue*>& pending, std::size_t count) noexcept;

 private:
  // Destroys this value alone and frees its block.
  void DestroyOne() noexcept;

  IAllocator* allocator_;
  Type type_;
};

// True for the children of the node kind: a null slot, an object, an array.
inline bool IsNodeKind(const JsonValue* value) noexcept {
  return !value || value->type() != JsonValue::Type::kScalar;
}

// Owns a value that is in no slot (yet).
struct JsonValueDestroyer {
  void operator()(JsonValue* value) const noexcept {
    if (value) value->Destroy();
  }
};
using JsonValueHolder = std::unique_ptr<JsonValue, JsonValueDestroyer>;

template <class T>
T* JsonValue::New(IAllocator* allocator) noexcept {
  void* block;
  try {
    block = HeapAllocate(allocator, sizeof(T));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return new (block) T(allocator);
}

}  // namespace zun::json
