// JsonValue: the common base of the JSON document model's three value
// classes (JsonScalar, JsonArray, JsonObject).
//
// A document is a tree of slots. A slot (JsonSlot) holds a pointer to a value
// or null, which is JSON null; array elements and object members are slots,
// and every slot owns its value. Slot addresses stay valid until their
// element or member is removed, whatever else is added or removed, so a
// caller may keep one (the JSON storage's nodes do).
//
// A value takes its memory, and that of its elements and members, from where
// it was created (JsonMemory): the arena of a document the parser read,
// owned by the document's top value, or, for a value made on its own, an
// allocator (the process heap without one), which it holds a reference to.
// A value put into a slot of a document read by the parser must be made
// with that document's memory (`Create(container->memory())`): the top
// value's Destroy gives the arena back at once, without visiting the values
// in its slots. Scalar texts come from the same memory: read from a
// document, they are the caller's to copy. Operations never throw: memory running out
// is 0x80000041. A document is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "data_storage/json/json_arena.h"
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

// Where a value and its parts (members, slots, lists) take their blocks:
// the arena of a document read by the parser, which its top value owns, or
// without one the allocator itself, which each value holds a reference to.
class JsonMemory {
 public:
  // Values made on their own with `allocator` (null: the process heap).
  explicit JsonMemory(IAllocator* allocator = nullptr) noexcept
      : bits_(reinterpret_cast<std::uintptr_t>(allocator)) {}
  // Values of the document of `arena`.
  explicit JsonMemory(JsonArena* arena) noexcept
      : bits_(reinterpret_cast<std::uintptr_t>(arena) | kArenaBit) {}

  JsonArena* arena() const noexcept {
    return bits_ & kArenaBit ? reinterpret_cast<JsonArena*>(bits_ & ~kArenaBit) : nullptr;
  }
  // The arena's, when there is one.
  IAllocator* allocator() const noexcept {
    JsonArena* const arena = this->arena();
    return arena ? arena->allocator() : reinterpret_cast<IAllocator*>(bits_);
  }

  // Null when there is no memory.
  void* Allocate(std::size_t bytes) const noexcept {
    if (JsonArena* const arena = this->arena()) return arena->Allocate(bytes);
    return AllocateOnItsOwn(bytes);
  }
  // Gives back a block of Allocate(`bytes`).
  void Free(void* block, std::size_t bytes) const noexcept {
    if (JsonArena* const arena = this->arena()) {
      arena->Free(block, bytes);
    } else {
      HeapRelease(allocator(), block);
    }
  }
  // The reference a value made on its own holds.
  void AddRef() const noexcept {
    if (!arena() && bits_) reinterpret_cast<IAllocator*>(bits_)->AddRef();
  }
  void Release() const noexcept {
    if (!arena() && bits_) reinterpret_cast<IAllocator*>(bits_)->Release();
  }

 private:
  // Allocate without an arena; kept out of line so that the arena's path
  // stays small enough to be inlined where documents are read.
  void* AllocateOnItsOwn(std::size_t bytes) const noexcept;

  // An arena's address has the low bit set; allocators are not tagged.
  static constexpr std::uintptr_t kArenaBit = 1;
  std::uintptr_t bits_;
};

class JsonValue {
 public:
  enum class Type : std::uint8_t { kScalar, kArray, kObject };

  JsonValue(const JsonValue&) = delete;
  JsonValue& operator=(const JsonValue&) = delete;

  // Destroys the value and everything in its slots and frees their memory.
  // Works without recursion, so a tree of any depth can go. The top value
  // of a document read by the parser takes its whole arena with it; any
  // other value of it gives its blocks to the arena's free lists.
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

  // Where the value's blocks come from; a value made with it belongs to the
  // same document.
  const JsonMemory& memory() const noexcept { return memory_; }
  // Not referenced again; null means the process heap.
  IAllocator* allocator() const noexcept { return memory_.allocator(); }

 protected:
  // Takes the reference of `memory`; Destroy gives it back after the block.
  JsonValue(Type type, const JsonMemory& memory) noexcept : memory_(memory), type_(type) {
    memory_.AddRef();
  }
  virtual ~JsonValue() = default;

  // Builds a T (whose constructor takes the memory and `arguments` and does
  // not throw) in a block from `memory`; null when there is no memory.
  template <class T, class... Arguments>
  static T* New(const JsonMemory& memory, Arguments&&... arguments) noexcept;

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
  // Destroy of the top value of an arena: the document goes.
  void DestroyDocument() noexcept;

  JsonMemory memory_;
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

template <class T, class... Arguments>
T* JsonValue::New(const JsonMemory& memory, Arguments&&... arguments) noexcept {
  void* const block = memory.Allocate(sizeof(T));
  if (!block) return nullptr;
  return new (block) T(memory, std::forward<Arguments>(arguments)...);
}

}  // namespace zun::json
