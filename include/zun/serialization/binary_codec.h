// The binary codec of a described type: the walk of the binary serializer
// over that type's field table, compiled for the type (compiled_codec.h
// makes it; ZUN_DEFINE_SERIALIZABLE puts it in the descriptor). A codec
// writes and reads exactly the bytes the serializer's descriptor walker
// does, with the same results, and keeps the walk's depth and element index
// as the walker would; fields it has no compiled form for (variants,
// objects, pointers, values with their own operations) it hands back to the
// serializer through BinaryCodecHost.
#pragma once

#include <cstdint>

#include "zun/rtl/result.h"
#include "zun/serialization/binary_bytes.h"
#include "zun/serialization/descriptor.h"
#include "zun/serialization/walk_position.h"

namespace zun {

// What the serializer running a codec does for it. Each answers what the
// walker answers for the same step.
class BinaryCodecHost {
 public:
  // The field `row` at `address`, written or read by the walker.
  virtual result_t WriteField(const void* address, const FieldDescriptor& row) = 0;
  virtual result_t ReadField(void* address, const FieldDescriptor& row) = 0;
  // The first failing field of a structure, as the walker reports it.
  virtual void FieldError(const SerializationDescriptor* descriptor, const FieldDescriptor& row,
                          result_t result) = 0;
  // The default instance of `descriptor` for a structure read into nothing.
  virtual result_t CreateObject(const SerializationDescriptor* descriptor, void** out) = 0;

 protected:
  ~BinaryCodecHost() = default;
};

// One serializer call as its codecs see it.
struct BinaryCodecCall {
  BinaryCodecHost* host;
  WalkPosition* walk;
  BinaryOutput* out;  // while writing
  BinaryInput* in;    // while reading
  bool prefixed;      // structures carry length prefixes
  bool absolute;      // prefixes hold absolute end offsets
  bool stream;        // texts carry their terminator
};

struct BinaryCodec {
  // The structure at `object` of type `descriptor`: its length prefix when
  // `prefixed`, then its fields.
  result_t (*write)(BinaryCodecCall& call, const SerializationDescriptor* descriptor,
                    const void* object, bool prefixed);
  // Reads into *object (created when null) what `write` writes; `base` reads
  // the fields of a base class (never prefixed), which do not move the input
  // to the end of the structure.
  result_t (*read)(BinaryCodecCall& call, const SerializationDescriptor* descriptor,
                   void** object, bool prefixed, bool base);
};

}  // namespace zun
