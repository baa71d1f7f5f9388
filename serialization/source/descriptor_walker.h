// DescriptorWalker: how a described structure is taken apart. It visits the
// field rows in order, follows pointers, base classes, nested structures,
// containers, optional fields with their presence bytes and polymorphic
// objects, turns plain fields into (reference) variants and resolves
// serialization ids; what a value, an object or an array looks like in the
// target form is the serializer's, through the form operations it overrides.
#pragma once

#include <cstdint>
#include <type_traits>

#include "zun/rtl/interface_ptr.h"
#include "zun/serialization/walk_position.h"
#include "zun/serialization/descriptor.h"
#include "zun/serialization/metainfo_registry.h"
#include "zun/serialization/variant.h"

namespace zun::serialization {

// A stored name: the field's name and an optional suffix ("_enabled",
// "_initialized", "_type"), so that forms without names pay nothing.
struct FieldName {
  const char* base;
  const char* suffix = nullptr;
};

// The state of one walk, with its depth, element index and strictness (a
// missing value is an error). Serializers extend it with their buffers or
// nodes.
struct WalkContext : WalkPosition {
  WalkContext* parent = nullptr;
  const SerializationDescriptor* descriptor = nullptr;  // of the structure being walked
  const FieldDescriptor* row = nullptr;                 // the field being visited
  bool no_id = false;                                   // do not write or require unique_id
};

enum class ObjectMode : std::uint32_t { kNested = 2, kByPointer = 3 };

class DescriptorWalker {
 public:
  // Structures nest at most this deep (in place, by pointer or through
  // objects): deeper data or a cycle of objects answers 0x8000004b.
  static constexpr std::uint32_t kMaxDepth = WalkPosition::kMaxDepth;

  // Takes a reference on `source` (may be null) and asks the locator for the
  // allocator and, with `use_registry`, for the metainfo registry; a service
  // the locator lacks stays null.
  DescriptorWalker(IServiceLocator* locator, IMetaInfoRegistry* source, bool use_registry) noexcept;
  virtual ~DescriptorWalker() = default;
  DescriptorWalker(const DescriptorWalker&) = delete;
  DescriptorWalker& operator=(const DescriptorWalker&) = delete;

  // False when neither a descriptor source nor a registry can be asked.
  bool CanResolve() const noexcept;
  // The source first, then (with the flag) the registry; 0x8000004c when
  // neither knows `id`.
  result_t Resolve(std::uint32_t id, const SerializationDescriptor** out) const noexcept;
  IAllocator* walker_allocator() const noexcept { return allocator_.get(); }

  // The key field of a structure (the first row with flag 0x40, looked for in
  // the base's rows too when the structure has none of its own); null when
  // there is none.
  const FieldDescriptor* FindKeyField(const SerializationDescriptor* descriptor) const noexcept;

  // unique_id (unless no_id), then the root structure.
  result_t Serialize(WalkContext& ctx, const void* object,
                     const SerializationDescriptor* descriptor);
  // Reads unique_id; with no descriptor given takes it from the id, else the
  // id must match (0x8000004a). Creates the object when *object is null.
  result_t Deserialize(WalkContext& ctx, void** object, const SerializationDescriptor** descriptor);
  // Deserialize into `object`'s object, or, when it has none, into a new one
  // that `object` then holds with the walker's allocator (a new object is
  // destroyed again when the read fails). The caller has checked that an
  // object comes with its descriptor.
  result_t DeserializeInto(WalkContext& ctx, AnyObject& object);

 protected:
  // ---- Form operations of the serializer ----
  virtual result_t WriteValue(WalkContext& ctx, FieldName name, std::uint32_t type,
                              const Variant& value, const FieldDescriptor* row) = 0;
  // Stores into `value` (through its reference, or resetting it to its tag).
  virtual result_t ReadValue(WalkContext& ctx, FieldName name, std::uint32_t type, Variant& value,
                             const FieldDescriptor* row) = 0;
  virtual result_t WriteObject(WalkContext& ctx, const FieldDescriptor& row, const void* object,
                               const SerializationDescriptor* descriptor, ObjectMode mode) = 0;
  // kNested: reads into *object (in place) with *descriptor. kByPointer: may
  // set *object to null (absent) or to a new object of *descriptor.
  virtual result_t ReadObject(WalkContext& ctx, const FieldDescriptor& row, void** object,
                              const SerializationDescriptor** descriptor, ObjectMode mode) = 0;
  virtual result_t WriteArray(WalkContext& ctx, const void* address,
                              const FieldDescriptor& row) = 0;
  virtual result_t ReadArray(WalkContext& ctx, void* address, const FieldDescriptor& row) = 0;
  // The serialization id before a structure: by default the value
  // "unique_id" through WriteValue and ReadValue. ReadId answers what
  // ReadValue answers; *is_id is false when what it read is not an id.
  virtual result_t WriteId(WalkContext& ctx, std::uint32_t id);
  virtual result_t ReadId(WalkContext& ctx, std::uint32_t* id, bool* is_id);
  // 0x80000043: the value is not the operations' to write; the walker goes on.
  virtual result_t WriteOwnValue(WalkContext& ctx, const void* address, const FieldDescriptor& row);
  virtual result_t ReadOwnValue(WalkContext& ctx, void* address, const FieldDescriptor& row);
  // The root structure after unique_id; the serializer may frame it.
  virtual result_t WriteRootStructure(WalkContext& ctx, const SerializationDescriptor* descriptor,
                                      const void* object);
  virtual result_t ReadRootStructure(WalkContext& ctx, const SerializationDescriptor* descriptor,
                                     void** object);
  virtual result_t BeginStructureRead(WalkContext& ctx, bool base);
  // Answers what the structure read answers; the serializer may turn a
  // failure into success (the data simply ended).
  virtual result_t EndStructureRead(WalkContext& ctx, bool base, result_t result);
  // The first failing field of a structure; the walker then ends the
  // structure with `result`.
  virtual void OnFieldError(WalkContext& ctx, const SerializationDescriptor* descriptor,
                            const FieldDescriptor& row, result_t result);

  // ---- Walker operations, for the serializer to walk what it frames ----
  result_t WriteStructure(WalkContext& ctx, const SerializationDescriptor* descriptor,
                          const void* object, bool base);
  // Creates the object when *object is null; *count receives the fields read.
  result_t ReadStructure(WalkContext& ctx, const SerializationDescriptor* descriptor, void** object,
                         bool base, std::uint32_t* count);
  result_t WriteFieldAt(WalkContext& ctx, const void* address, const FieldDescriptor& row);
  result_t ReadFieldAt(WalkContext& ctx, void* address, const FieldDescriptor& row);
  // Reads `count` elements into the container field `row` at `address`:
  // resizes the container to `count`, then reads each element through
  // ReadElement with ctx.element_index set to its index. An element that is
  // missing (outside strict reads) keeps its default; the first other failure
  // stops the read, the container keeps the elements read before it and
  // ctx.element_index stays as the failing element left it.
  result_t ReadElements(WalkContext& ctx, void* address, const FieldDescriptor& row,
                        std::uint32_t count);
  // One element of ReadElements: the default reads the field at `item` with
  // the element's row.
  virtual result_t ReadElement(WalkContext& ctx, void* item, const FieldDescriptor& element,
                               std::uint32_t index);
  // The row of one element of the container field `row`.
  static FieldDescriptor ElementRow(const FieldDescriptor& row,
                                    std::uint32_t element_size) noexcept;
  // The default instance from the walker's allocator; 0x80000041 when none.
  result_t CreateObject(const SerializationDescriptor* descriptor, void** out);
  // True when `descriptor` is the type `id` or derives from it (through its
  // base rows); any type fits id 0.
  static bool IsKindOf(const SerializationDescriptor* descriptor, std::uint32_t id) noexcept;

 private:
  result_t WriteByKind(WalkContext& ctx, const void* address, const FieldDescriptor& row);
  result_t ReadByKind(WalkContext& ctx, void* address, const FieldDescriptor& row);
  // WriteFieldAt (kWrite) and ReadFieldAt: the field's own value operations,
  // an indirection, an array, a companion flag or a pointer, else its kind.
  template <bool kWrite>
  result_t FieldAt(WalkContext& ctx, std::conditional_t<kWrite, const void*, void*> address,
                   const FieldDescriptor& row);
  result_t WriteValueField(WalkContext& ctx, const void* address, const FieldDescriptor& row);
  result_t ReadValueField(WalkContext& ctx, void* address, const FieldDescriptor& row);
  result_t WriteVariantField(WalkContext& ctx, const Variant& value, const FieldDescriptor& row);
  result_t ReadVariantField(WalkContext& ctx, Variant& value, const FieldDescriptor& row);
  // The static descriptor of a nested or base row, else its type resolved.
  result_t RowDescriptor(const FieldDescriptor& row, const SerializationDescriptor** out) const;
  result_t ReadPolymorphic(WalkContext& ctx, AnyObject& holder, const FieldDescriptor& row);

  InterfacePtr<IMetaInfoRegistry> registry_;
  InterfacePtr<IAllocator> allocator_;
  InterfacePtr<IMetaInfoRegistry> source_;
  bool use_registry_;
};

}  // namespace zun::serialization
