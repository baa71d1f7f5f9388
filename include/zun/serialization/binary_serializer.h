// The binary serializer: a described structure to a compact byte form and
// back (docs/formats/binary_serialization.md gives the bytes). Fields are
// positional, in descriptor order; structures are framed by length prefixes
// so that a reader skips trailing fields it does not know and accepts data
// that ends early.
//
// Created by class id 0x7bbedf0d (resolving serialization ids through the
// metainfo registry of the service locator). Every operation answers a result
// code and lets no exception out.
#pragma once

#include <cstdint>

#include "zun/rtl/iobject.h"
#include "zun/serialization/descriptor.h"
#include "zun/serialization/serializer_error.h"

namespace zun {

// Format flags, per call.
namespace binary_flags {
// Carried, inverted, into the stream header.
inline constexpr std::uint32_t kStreamBits = 0x3;
// No length prefixes on structures (and no skipping of unknown trailing bytes).
inline constexpr std::uint32_t kNoPrefixes = 0x8;
// No header (ignored with kStream).
inline constexpr std::uint32_t kNoHeader = 0x10;
// IBinarySerializer::Serialize only: count the size past a buffer without
// allocator instead of failing at once.
inline constexpr std::uint32_t kCountOnly = 0x100;
// Prefixes on every structure, the top-level one included, holding absolute
// end offsets instead of lengths.
inline constexpr std::uint32_t kAbsoluteOffsets = 0x100000;
// Stream form: a 12-byte stream header; strings stored with their terminator.
inline constexpr std::uint32_t kStream = 0x200000;
}  // namespace binary_flags

struct IBinarySerializer : IObject {
  static constexpr iid_t kIid = 0x239fc1db;

  // On entry *buffer and *size describe the caller's buffer (null when there
  // is none); on success *buffer receives the bytes (the caller's buffer, or a
  // block from `allocator` that the caller then owns) and *size their count.
  // A buffer that cannot grow answers 0x80000044 (with kCountOnly, *size then
  // holds the size needed).
  virtual result_t Serialize(const ObjectRef& object, IAllocator* allocator, std::uint8_t** buffer,
                             std::uint32_t* size, std::uint32_t flags) = 0;
  // The same with flags 0.
  virtual result_t Serialize(const void* object, const SerializationDescriptor* descriptor,
                             IAllocator* allocator, std::uint8_t** buffer, std::uint32_t* size) = 0;
  // Reads [begin, end). With a null object->object the object is created
  // (its descriptor taken from the stored id when object->descriptor is null)
  // and object receives it with a holder that frees it through the
  // serializer's allocator. *consumed (may be null) receives the bytes read.
  virtual result_t Deserialize(const std::uint8_t* begin, const std::uint8_t* end,
                               AnyObject* object, std::uint32_t* consumed, std::uint32_t flags) = 0;
  // Reads [data, data + size) with flags 0 into *object, creating it when
  // *object is null (the caller then owns it; it was made with the
  // serializer's allocator).
  virtual result_t Deserialize(const std::uint8_t* data, std::uint32_t size, void** object,
                               const SerializationDescriptor* descriptor) = 0;

 protected:
  ~IBinarySerializer() = default;
};

struct IBinarySerializerEx : IObject {
  static constexpr iid_t kIid = 0x08c25a9c;

  // `range` is the caller's buffer (empty: none) and receives the bytes
  // written. On failure *error (when not null) receives the error chain.
  virtual result_t Serialize(const ObjectRef& object, IAllocator* allocator, std::uint32_t* flags,
                             ByteRange* range, ISerializerError** error) = 0;
  // The number of bytes Serialize writes with the same flags.
  virtual result_t GetSerializedSize(const ObjectRef& object, std::uint32_t* flags,
                                     std::uint32_t* size, ISerializerError** error) = 0;
  // Reads `range`; its end is set to begin plus the bytes consumed. Flags of
  // 0 on entry receive the flags stored in the header.
  virtual result_t Deserialize(AnyObject* object, std::uint32_t* flags, ConstByteRange* range,
                               ISerializerError** error) = 0;

 protected:
  ~IBinarySerializerEx() = default;
};

namespace class_ids {
inline constexpr clsid_t kBinarySerializer = 0x7bbedf0d;
}

}  // namespace zun
