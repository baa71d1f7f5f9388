// StorageSerializer (class 0x79131e29): the descriptor walker with the
// storage form's value, object and array operations
// (zun/data_storage/storage_serializer.h describes the stored form).
#pragma once

#include <cstdint>
#include <string>

#include "serialization/source/descriptor_walker.h"
#include "zun/data_storage/storage_classes.h"
#include "zun/data_storage/storage_serializer.h"
#include "zun/rtl/object.h"

namespace zun::data_storage {

class StorageDeserializationError;

class StorageSerializer final
    : public ServiceObject<StorageSerializer, IStorageSerializer, IStorageSerializerEx>,
      public serialization::DescriptorWalker {
 public:
  static constexpr clsid_t kClassId = class_ids::kStorageSerializer;

  // Resolves serialization ids through `source` (may be null) and, with
  // `use_registry`, the locator's metainfo registry.
  explicit StorageSerializer(IServiceLocator* locator, IMetaInfoRegistry* source = nullptr,
                             bool use_registry = true);
  ~StorageSerializer() override;

  // IStorageSerializer
  result_t Serialize(const ObjectRef& object, IStorageNode* node) noexcept override;
  result_t Serialize(IStorageNode* node, const void* object,
                     const SerializationDescriptor* descriptor) noexcept override;
  result_t Deserialize(AnyObject* object, IStorageNode* node) noexcept override;
  result_t Deserialize(IStorageNode* node, void* object,
                       const SerializationDescriptor* descriptor) noexcept override;
  // IStorageSerializerEx
  result_t Serialize(const ObjectRef& object, IStorageNode* node, std::uint32_t flags,
                     ISerializerError** error) noexcept override;
  result_t Deserialize(AnyObject* object, IStorageNode* node, std::uint32_t flags,
                       ISerializerError** error) noexcept override;

 protected:
  using WalkContext = serialization::WalkContext;
  using FieldName = serialization::FieldName;
  using ObjectMode = serialization::ObjectMode;

  result_t WriteValue(WalkContext& ctx, FieldName name, std::uint32_t type, const Variant& value,
                      const FieldDescriptor* row) override;
  result_t ReadValue(WalkContext& ctx, FieldName name, std::uint32_t type, Variant& value,
                     const FieldDescriptor* row) override;
  result_t WriteObject(WalkContext& ctx, const FieldDescriptor& row, const void* object,
                       const SerializationDescriptor* descriptor, ObjectMode mode) override;
  result_t ReadObject(WalkContext& ctx, const FieldDescriptor& row, void** object,
                      const SerializationDescriptor** descriptor, ObjectMode mode) override;
  result_t WriteArray(WalkContext& ctx, const void* address, const FieldDescriptor& row) override;
  result_t ReadArray(WalkContext& ctx, void* address, const FieldDescriptor& row) override;
  // Each element is read from the array node, named by its index.
  result_t ReadElement(WalkContext& ctx, void* item, const FieldDescriptor& element,
                       std::uint32_t index) override;
  result_t WriteOwnValue(WalkContext& ctx, const void* address,
                         const FieldDescriptor& row) override;
  result_t ReadOwnValue(WalkContext& ctx, void* address, const FieldDescriptor& row) override;
  result_t EndStructureRead(WalkContext& ctx, bool base, result_t result) override;
  void OnFieldError(WalkContext& ctx, const SerializationDescriptor* descriptor,
                    const FieldDescriptor& row, result_t result) override;

 private:
  struct Call;
  struct Context;

  result_t SerializeCall(const ObjectRef& object, IStorageNode* node, std::uint32_t flags,
                         ISerializerError** error);
  result_t DeserializeCall(AnyObject* object, IStorageNode* node, std::uint32_t flags,
                           ISerializerError** error);
  void HandOutErrors(Call& call, IStorageNode* node, result_t result,
                     ISerializerError** error) noexcept;
  // The name under which an array element that is a structure is stored:
  // its key when the key can serve as a node name in any storage, else its
  // index (and the key is then stored as a value too).
  bool KeyName(const void* object, const SerializationDescriptor* descriptor,
               std::string& name) const;
  result_t ReadByPointer(Context& parent, IStorageNode* child, const std::string& child_name,
                         const FieldDescriptor& row, void** object,
                         const SerializationDescriptor** descriptor);
  // A context for the structure stored in `child`, below `parent`.
  static Context ChildContext(Context& parent, IStorageNode* child);
};

}  // namespace zun::data_storage
