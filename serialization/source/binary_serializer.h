// BinarySerializer (class 0x7bbedf0d): the descriptor walker with the binary
// form's value, object and array operations.
#pragma once

#include <cstdint>

#include "serialization/source/descriptor_walker.h"
#include "zun/rtl/object.h"
#include "zun/serialization/binary_bytes.h"
#include "zun/serialization/binary_serializer.h"

namespace zun::serialization {

class SerializerErrorRecord;
class OutputBuffer;

// The walker decides which field comes next, and the overrides below decide what it looks like in
// bytes. What belongs to one call lives in a Call on the stack, so the only state this class
// itself adds between calls is the codec switch.
class BinarySerializer final
    : public ServiceObject<BinarySerializer, IBinarySerializer, IBinarySerializerEx>,
      public DescriptorWalker {
 public:
  static constexpr clsid_t kClassId = class_ids::kBinarySerializer;

  // `mode` must be 0 or 1 (anything else throws CheckFailedException).
  BinarySerializer(IServiceLocator* locator, IMetaInfoRegistry* source = nullptr,
                   std::uint32_t mode = 0, bool use_registry = true);
  ~BinarySerializer() override;

  // IBinarySerializer
  result_t Serialize(const ObjectRef& object, IAllocator* allocator, std::uint8_t** buffer,
                     std::uint32_t* size, std::uint32_t flags) noexcept override;
  // The same as the form above with flags 0, so the output starts with the 4-byte header.
  result_t Serialize(const void* object, const SerializationDescriptor* descriptor,
                     IAllocator* allocator, std::uint8_t** buffer,
                     std::uint32_t* size) noexcept override;
  // With flags 0 the flags stored in the header are used; other flags must agree with them unless
  // they say that there is no such header. `consumed` may be null.
  result_t Deserialize(const std::uint8_t* begin, const std::uint8_t* end, AnyObject* object,
                       std::uint32_t* consumed, std::uint32_t flags) noexcept override;
  // An existing *object is read into and needs a descriptor; with a null *object a new one is
  // created and belongs to the caller.
  result_t Deserialize(const std::uint8_t* data, std::uint32_t size, void** object,
                       const SerializationDescriptor* descriptor) noexcept override;
  // IBinarySerializerEx
  result_t Serialize(const ObjectRef& object, IAllocator* allocator, std::uint32_t* flags,
                     ByteRange* range, ISerializerError** error) noexcept override;
  // Runs the full write without storing anything, so it costs a whole walk and fails for the same
  // objects as Serialize would.
  result_t GetSerializedSize(const ObjectRef& object, std::uint32_t* flags, std::uint32_t* size,
                             ISerializerError** error) noexcept override;
  // `flags` may be null, which counts as 0. On success range->end is moved back to the end of the
  // bytes read.
  result_t Deserialize(AnyObject* object, std::uint32_t* flags, ConstByteRange* range,
                       ISerializerError** error) noexcept override;

  // Off: every structure goes through the descriptor walker, as if no type
  // had a compiled codec (what the codecs' differential test compares with).
  void UseCompiledCodecs(bool on) noexcept { compiled_codecs_ = on; }

 protected:
  result_t WriteValue(WalkContext& ctx, FieldName name, std::uint32_t type, const Variant& value,
                      const FieldDescriptor* row) override;
  result_t ReadValue(WalkContext& ctx, FieldName name, std::uint32_t type, Variant& value,
                     const FieldDescriptor* row) override;
  result_t WriteObject(WalkContext& ctx, const FieldDescriptor& row, const void* object,
                       const SerializationDescriptor* descriptor, ObjectMode mode) override;
  // For a nested object both pointers must be set on entry. Otherwise *object may come back null,
  // unchanged for an unknown type, or replaced by a new object along with *descriptor.
  result_t ReadObject(WalkContext& ctx, const FieldDescriptor& row, void** object,
                      const SerializationDescriptor** descriptor, ObjectMode mode) override;
  result_t WriteArray(WalkContext& ctx, const void* address, const FieldDescriptor& row) override;
  // Refuses a count larger than the number of bytes left before it reads any element.
  result_t ReadArray(WalkContext& ctx, void* address, const FieldDescriptor& row) override;
  // An element that reads no byte could not be told from the next one.
  result_t ReadElement(WalkContext& ctx, void* item, const FieldDescriptor& element,
                       std::uint32_t index) override;
  result_t WriteId(WalkContext& ctx, std::uint32_t id) override;
  result_t ReadId(WalkContext& ctx, std::uint32_t* id, bool* is_id) override;
  result_t WriteOwnValue(WalkContext& ctx, const void* address,
                         const FieldDescriptor& row) override;
  // Containers of such values go through ReadArray, and each element then reads its own bytes.
  result_t ReadOwnValue(WalkContext& ctx, void* address, const FieldDescriptor& row) override;
  result_t WriteRootStructure(WalkContext& ctx, const SerializationDescriptor* descriptor,
                              const void* object) override;
  result_t ReadRootStructure(WalkContext& ctx, const SerializationDescriptor* descriptor,
                             void** object) override;
  // Turns running out of data into success, which lets an older, shorter structure be read with a
  // longer descriptor.
  result_t EndStructureRead(WalkContext& ctx, bool base, result_t result) override;
  void OnFieldError(WalkContext& ctx, const SerializationDescriptor* descriptor,
                    const FieldDescriptor& row, result_t result) override;

 private:
  struct Call;
  // `data` may be null, and then `capacity` is ignored. With `count_only` and no allocator, output
  // that does not fit still sets *size but returns kBufferTooSmall; `measure` turns that into
  // success and leaves *out alone.
  result_t SerializeCall(const ObjectRef& object, IAllocator* allocator, std::uint8_t* data,
                         std::uint32_t capacity, std::uint32_t flags, bool count_only,
                         std::uint8_t** out, std::uint32_t* size, ISerializerError** error,
                         bool measure = false);
  // `flags` must not be null: it is read first and overwritten when the header's flags are taken
  // over. `error` may be null, and then no field errors are collected.
  result_t DeserializeCall(const std::uint8_t* begin, const std::uint8_t* end, AnyObject* object,
                           std::uint32_t* consumed, std::uint32_t* flags, ISerializerError** error);
  // A structure with its prefix when `prefixed`; through the type's codec
  // when it has one.
  result_t WriteFramed(WalkContext& ctx, const SerializationDescriptor* descriptor,
                       const void* object, bool prefixed);
  // With a null *object the structure is created while reading; it can be set even when the result
  // is a failure, so callers have to look at both.
  result_t ReadFramed(WalkContext& ctx, const SerializationDescriptor* descriptor, void** object,
                      bool prefixed);
  // The error chain of a failed call for the caller, with the stop offset.
  void HandOutErrors(Call& call, result_t result, std::uint32_t offset,
                     ISerializerError** error) noexcept;
  // The descriptor must not be null. A null result means that the walker handles the structure
  // field by field.
  const BinaryCodec* CodecOf(const SerializationDescriptor* descriptor) const noexcept {
    return compiled_codecs_ ? descriptor->binary_codec : nullptr;
  }

  // Looked up anew for each framed structure, so a change in the middle of a call would affect the
  // structures still to come.
  bool compiled_codecs_ = true;
};

}  // namespace zun::serialization
