/*
 * Turns objects into the binary form and back by supplying the byte-level steps of a descriptor
 * walk. The public methods lead to SerializeCall or DeserializeCall, which set up a Call with the
 * flags and one buffer, deal with the header and start the walker at the root. The walker comes
 * back through the virtual methods here with that Call as its context, and WriteFramed and
 * ReadFramed send each structure either to its type's codec or to the walker's field loop.
 * WriteValue adds no type tag to the bytes, so each write method and its read counterpart must
 * change together.
 */
#include "serialization/source/binary_serializer.h"

#include <bit>
#include <cstring>

#include "platform/check/internal_check.h"
#include "serialization/source/binary_buffers.h"
#include "serialization/source/serializer_error_record.h"
#include "zun/rtl/exception.h"
#include "zun/serialization/binary_codec.h"
#include "zun/serialization/binary_values.h"
#include "zun/serialization/value_operations.h"

namespace zun::serialization {

namespace {

namespace tags = variant_tags;
using namespace binary_flags;

constexpr char kSourceFile[] = "source/binary_serializer";
constexpr char kTracePrefix[] = "BinarySerializer: ";
constexpr std::uint32_t kStreamMagic = 0x6D727473;  // "strm"
constexpr std::uint32_t kStreamVersion = 2;
// Three 32-bit fields: magic, version and the inverted stream flags.
constexpr std::size_t kStreamHeaderSize = 12;
constexpr std::uint16_t kHeaderVersion = 1;

// Copies instead of casting the pointer: the address need not be aligned for T, and a signed value
// or a double can be taken as unsigned bits without breaking the aliasing rules.
template <class T>
T Load(const void* p) noexcept {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}
template <class T>
void Store(void* p, T v) noexcept {
  std::memcpy(p, &v, sizeof(T));
}

}  // namespace

// One call: the walk, its bytes, its errors, and what the types' codecs
// hand back to the walker.
struct BinarySerializer::Call final : WalkContext, BinaryCodecHost {
  explicit Call(BinarySerializer& owner) noexcept : serializer(owner) {}

  BinarySerializer& serializer;
  std::uint32_t flags = 0;
  // Only one of the two is set, to a local of SerializeCall or DeserializeCall; the other stays
  // null, so write methods may use only out and read methods only in.
  OutputBuffer* out = nullptr;
  BinaryInput* in = nullptr;
  bool collect_errors = false;
  // Filled by OnFieldError while collect_errors is set, and given away by HandOutErrors.
  InterfacePtr<SerializerErrorRecord> errors;
  BinaryCodecCall codec{};

  // The flag is a negative one: prefixes are on by default. The root structure has a stricter
  // rule, see WriteRootStructure.
  bool prefixed() const noexcept { return !(flags & kNoPrefixes); }
  bool stream() const noexcept { return (flags & kStream) != 0; }
  bool absolute() const noexcept { return (flags & kAbsoluteOffsets) != 0; }
  // Once the flags are known.
  void PrepareCodecs() noexcept {
    // Takes the flags and buffer pointers as they are at this moment, so they must be set first; a
    // later change of flags would not reach the codecs.
    codec = BinaryCodecCall{this, this, out, in, prefixed(), absolute(), stream()};
  }

  result_t WriteField(const void* address, const FieldDescriptor& field) override {
    // A codec calling back enters the walk in the middle, so the context's current row is set here
    // before the field is handled.
    row = &field;
    return serializer.WriteFieldAt(*this, address, field);
  }
  result_t ReadField(void* address, const FieldDescriptor& field) override {
    row = &field;
    return serializer.ReadFieldAt(*this, address, field);
  }
  void FieldError(const SerializationDescriptor* structure, const FieldDescriptor& field,
                  result_t result) override {
    serializer.OnFieldError(*this, structure, field, result);
  }
  result_t CreateObject(const SerializationDescriptor* structure, void** object) override {
    return serializer.CreateObject(structure, object);
  }
};

BinarySerializer::BinarySerializer(IServiceLocator* locator, IMetaInfoRegistry* source,
                                   std::uint32_t mode, bool use_registry)
    : ServiceObject(locator), DescriptorWalker(locator, source, use_registry) {
  if (mode > 1) throw CheckFailedException(kSourceFile, __LINE__);
}

BinarySerializer::~BinarySerializer() = default;

// ---- IBinarySerializer ----

result_t BinarySerializer::Serialize(const ObjectRef& object, IAllocator* allocator,
                                     std::uint8_t** buffer, std::uint32_t* size,
                                     std::uint32_t flags) noexcept {
  // The method is noexcept, so whatever is thrown inside the lambda, as by the check on buffer,
  // has to end within Guarded.
  return Guarded(tracer(), kTracePrefix, [&] {
    if (!buffer) throw CheckFailedException(kSourceFile, __LINE__);
    if (!size) return results::kInvalidArgument;
    // *size counts as the capacity only when *buffer is set; with a null *buffer its old value is
    // not read. If the output outgrows the caller's buffer and there is an allocator, *buffer is
    // replaced by a new block and the old memory remains the caller's to free.
    return SerializeCall(object, allocator, *buffer, *buffer ? *size : 0, flags,
                         (flags & kCountOnly) != 0, buffer, size, nullptr);
  });
}

result_t BinarySerializer::Serialize(const void* object, const SerializationDescriptor* descriptor,
                                     IAllocator* allocator, std::uint8_t** buffer,
                                     std::uint32_t* size) noexcept {
  return Serialize(ObjectRef{object, descriptor}, allocator, buffer, size, 0);
}

result_t BinarySerializer::Deserialize(const std::uint8_t* begin, const std::uint8_t* end,
                                       AnyObject* object, std::uint32_t* consumed,
                                       std::uint32_t flags) noexcept {
  // The flags are this method's own copy, so flags taken over from the header do not get back to
  // the caller.
  return Guarded(tracer(), kTracePrefix,
                 [&] { return DeserializeCall(begin, end, object, consumed, &flags, nullptr); });
}

result_t BinarySerializer::Deserialize(const std::uint8_t* data, std::uint32_t size, void** object,
                                       const SerializationDescriptor* descriptor) noexcept {
  return Guarded(tracer(), kTracePrefix, [&] {
    if (!data) throw CheckFailedException(kSourceFile, __LINE__);
    if (!object) return results::kInvalidArgument;
    AnyObject target{*object, descriptor, nullptr};
    // Zero makes DeserializeCall read the header and go by the flags stored there.
    std::uint32_t flags = 0;
    const result_t r = DeserializeCall(data, data + size, &target, nullptr, &flags, nullptr);
    // After a failure the caller's pointer keeps its old value.
    if (Succeeded(r)) {
      *object = target.object;
      // The caller owns a created object as it is; the holder is not needed.
      if (target.holder) target.holder->Release();
    }
    return r;
  });
}

// ---- IBinarySerializerEx ----

result_t BinarySerializer::Serialize(const ObjectRef& object, IAllocator* allocator,
                                     std::uint32_t* flags, ByteRange* range,
                                     ISerializerError** error) noexcept {
  if (error) *error = nullptr;
  return Guarded(tracer(), kTracePrefix, [&] {
    // A null begin asks for a new block from the allocator, and then end must be null too.
    if (!range || (!range->begin && range->end)) return results::kInvalidArgument;
    const std::uint32_t f = flags ? *flags : 0;
    std::uint8_t* data = range->begin;
    const std::size_t capacity =
        range->begin ? static_cast<std::size_t>(range->end - range->begin) : 0;
    // Room beyond 32 bits is cut to 0xFFFFFFFF, the largest capacity an OutputBuffer can hold; the
    // rest stays unused.
    std::uint32_t size =
        capacity > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(capacity);
    std::uint8_t* out = nullptr;
    // Not count-only: without an allocator, output that does not fit fails with kBufferTooSmall,
    // range keeps its value and the size needed is not reported.
    const result_t r = SerializeCall(object, allocator, data, size, f, false, &out, &size, error);
    if (Succeeded(r)) {
      range->begin = out;
      range->end = out + size;
    }
    return r;
  });
}

result_t BinarySerializer::GetSerializedSize(const ObjectRef& object, std::uint32_t* flags,
                                             std::uint32_t* size,
                                             ISerializerError** error) noexcept {
  if (error) *error = nullptr;
  return Guarded(tracer(), kTracePrefix, [&] {
    if (!size) return results::kInvalidArgument;
    std::uint8_t* out = nullptr;
    // With neither buffer nor allocator the capacity is 0 and bytes are only counted, header
    // included. The last argument makes the overflow this causes count as success.
    return SerializeCall(object, nullptr, nullptr, 0, flags ? *flags : 0, true, &out, size, error,
                         true);
  });
}

result_t BinarySerializer::Deserialize(AnyObject* object, std::uint32_t* flags,
                                       ConstByteRange* range, ISerializerError** error) noexcept {
  if (error) *error = nullptr;
  return Guarded(tracer(), kTracePrefix, [&] {
    if (!range) return results::kInvalidArgument;
    std::uint32_t local = flags ? *flags : 0;
    std::uint32_t consumed = 0;
    const result_t r = DeserializeCall(range->begin, range->end, object, &consumed, &local, error);
    // Written back after a failure as well, so the caller can see flags that came from the header.
    if (flags) *flags = local;
    // Shrinks the range to what was read: of 100 bytes with 60 consumed, end moves to begin + 60.
    if (Succeeded(r)) range->end = range->begin + consumed;
    return r;
  });
}

// ---- Calls ----

result_t BinarySerializer::SerializeCall(const ObjectRef& object, IAllocator* allocator,
                                         std::uint8_t* data, std::uint32_t capacity,
                                         std::uint32_t flags, bool count_only, std::uint8_t** out,
                                         std::uint32_t* size, ISerializerError** error,
                                         bool measure) {
  Call call(*this);
  call.flags = flags;
  call.collect_errors = error != nullptr;
  OutputBuffer buffer(data, capacity, allocator, count_only);
  call.out = &buffer;
  call.PrepareCodecs();
  // Set before the argument check, because HandOutErrors puts this descriptor into the record it
  // creates.
  call.descriptor = object.descriptor;
  if (!object.descriptor || !object.object) {
    HandOutErrors(call, results::kInvalidArgument, 0, error);
    return results::kInvalidArgument;
  }
  // The header's results are not checked: a buffer that cannot take them
  // fails the walk's first write the same way.
  if (flags & kStream) {
    buffer.AppendU32(kStreamMagic);
    buffer.AppendU32(kStreamVersion);
    // The stream bits are stored inverted: a 1 in the header means that the flag is off.
    buffer.AppendU32(~flags & kStreamBits);
  } else if (!(flags & kNoHeader)) {
    buffer.AppendU16(kHeaderVersion);
    // Two 16-bit fields make a header of 4 bytes. DeserializeCall reads them back in this order
    // and compares only these low 16 bits.
    buffer.AppendU16(static_cast<std::uint16_t>(flags & 0xFFFF));
  }
  result_t r = DescriptorWalker::Serialize(call, object.object, object.descriptor);
  // Tested before overflowed, because a measuring call has no room at all and overflows with its
  // first byte.
  if (Succeeded(r) && measure) {
    *size = buffer.size;
    return r;
  }
  // Count-only output that ran past the buffer. The walk went through, so the size is the full
  // need: 100 bytes written to a buffer of 10 give kBufferTooSmall with *size at 100, and the
  // caller can come back with enough room.
  if (Succeeded(r) && buffer.overflowed) {
    *size = buffer.size;
    r = results::kBufferTooSmall;
  } else if (Succeeded(r)) {
    *size = buffer.size;
    *out = buffer.Release();
    return r;
  }
  // Nothing was released on this path, so the OutputBuffer frees any block it allocated when the
  // call returns.
  HandOutErrors(call, r, buffer.size, error);
  return r;
}

result_t BinarySerializer::DeserializeCall(const std::uint8_t* begin, const std::uint8_t* end,
                                           AnyObject* object, std::uint32_t* consumed,
                                           std::uint32_t* flags, ISerializerError** error) {
  if (consumed) *consumed = 0;
  Call call(*this);
  call.collect_errors = error != nullptr;
  // Two null pointers pass as an empty input; whether that is enough is left to the header read or
  // the walk.
  if (!object || (!begin && end) || end < begin) {
    HandOutErrors(call, results::kInvalidArgument, 0, error);
    return results::kInvalidArgument;
  }
  const std::size_t total = static_cast<std::size_t>(end - begin);
  // The limit starts at the end of the input; ReadFramed narrows it while it is inside a prefixed
  // structure.
  BinaryInput in{begin, total, total};
  call.in = &in;
  std::uint32_t walk_flags = *flags;
  // Whether this header is there is for the caller to say, as the data cannot tell. With kStream
  // nothing is read here either: begin is taken to lie just behind the stream header.
  if (!(walk_flags & (kNoHeader | kStream))) {
    std::uint16_t version = 0, stored = 0;
    result_t r = in.ReadU16(&version);
    if (Succeeded(r)) r = in.ReadU16(&stored);
    if (Failed(r)) {
      HandOutErrors(call, r, static_cast<std::uint32_t>(in.position), error);
      return r;
    }
    // Only the low 16 bits are stored; the walk goes by the stored ones when
    // the caller takes whatever was written.
    if (walk_flags == 0) {
      // A caller passing 0 gets the writer's flags in *flags. A caller passing anything else must
      // match all 16 stored bits, and one differing bit ends in kInvalidSignature.
      walk_flags = stored;
      *flags = stored;
    } else if ((walk_flags & 0xFFFF) != stored) {
      HandOutErrors(call, results::kInvalidSignature, static_cast<std::uint32_t>(in.position),
                    error);
      return results::kInvalidSignature;
    }
  }
  // The stream header is counted in offsets but is not part of this input, so the base is moved by
  // its 12 bytes.
  if (walk_flags & kStream) in.offset_base = kStreamHeaderSize;
  call.flags = walk_flags;
  // Not earlier, since the header may just have changed the flags.
  call.PrepareCodecs();

  // Reading into an object whose type the caller does not say would let the
  // data choose what the memory is.
  if (object->object && !object->descriptor) return results::kInvalidArgument;
  call.descriptor = object->descriptor;
  const result_t r = DeserializeInto(call, *object);
  if (Failed(r)) HandOutErrors(call, r, static_cast<std::uint32_t>(in.position), error);
  // Set after a failed walk too, where it tells how far the reading got.
  if (consumed) *consumed = static_cast<std::uint32_t>(in.position);
  return r;
}

void BinarySerializer::HandOutErrors(Call& call, result_t result, std::uint32_t offset,
                                     ISerializerError** error) noexcept {
  if (!error) return;
  *error = nullptr;
  // No field error was collected, so one record is made from the call's own result. If even that
  // cannot be created, *error stays null and the caller has only the result code.
  if (!call.errors) {
    SerializerErrorRecord* record = nullptr;
    if (Failed(::zun::CreateObject(locator(), &record, result, call.descriptor,
                                   static_cast<const FieldDescriptor*>(nullptr), 0xFFFFFFFFu)))
      return;
    call.errors = InterfacePtr<SerializerErrorRecord>::Adopt(record);
  }
  // The offset is set on the record that is handed out. Detach then passes our reference to the
  // caller, so the Call no longer releases it.
  call.errors->SetStopOffset(offset);
  *error = static_cast<ISerializerError*>(call.errors.Detach());
}

void BinarySerializer::OnFieldError(WalkContext& ctx, const SerializationDescriptor* descriptor,
                                    const FieldDescriptor& row, result_t result) {
  Call& call = static_cast<Call&>(ctx);
  // The data ending inside a structure is not an error of the call.
  if (!call.collect_errors || result == results::kOutOfSpace) return;
  SerializerErrorRecord* record = nullptr;
  if (Failed(::zun::CreateObject(locator(), &record, result, descriptor, &row, ctx.element_index)))
    return;
  AppendToChain(call.errors, record);
}

// ---- Structures ----

result_t BinarySerializer::WriteFramed(WalkContext& ctx, const SerializationDescriptor* descriptor,
                                       const void* object, bool prefixed) {
  Call& call = static_cast<Call&>(ctx);
  // A codec takes over the whole structure, prefix included, so its bytes have to agree with those
  // of the walker path below; a reader may use either.
  if (const BinaryCodec* codec = CodecOf(descriptor))
    return codec->write(call.codec, descriptor, object, prefixed);
  if (!prefixed) return WriteStructure(ctx, descriptor, object, false);
  OutputBuffer& out = *call.out;
  std::uint32_t at = 0;
  // The prefix comes before the fields but depends on them, so its place is kept in at and
  // ClosePrefix completes it once the fields are written.
  if (result_t r = out.OpenPrefix(&at); Failed(r)) return r;
  if (result_t r = WriteStructure(ctx, descriptor, object, false); Failed(r)) return r;
  out.ClosePrefix(at, call.absolute());
  return results::kOk;
}

result_t BinarySerializer::ReadFramed(WalkContext& ctx, const SerializationDescriptor* descriptor,
                                      void** object, bool prefixed) {
  Call& call = static_cast<Call&>(ctx);
  if (const BinaryCodec* codec = CodecOf(descriptor))
    return codec->read(call.codec, descriptor, object, prefixed, false);
  std::uint32_t count = 0;
  if (!prefixed) return ReadStructure(ctx, descriptor, object, false, &count);
  BinaryInput& in = *call.in;
  std::size_t outer = 0;
  // Narrows in.limit to this structure's bytes and keeps the enclosing limit in outer.
  if (result_t r = in.OpenPrefix(call.absolute(), &outer); Failed(r)) return r;
  const result_t r = ReadStructure(ctx, descriptor, object, false, &count);
  // Restored after a failure as well: if the error is passed over further up, the enclosing
  // structure must not go on with the inner limit.
  in.limit = outer;
  return r;
}

result_t BinarySerializer::WriteRootStructure(WalkContext& ctx,
                                              const SerializationDescriptor* descriptor,
                                              const void* object) {
  const Call& call = static_cast<const Call&>(ctx);
  // The root goes without a prefix, bounded by the end of the input, except when offsets are
  // absolute and prefixes are on.
  return WriteFramed(ctx, descriptor, object, call.absolute() && call.prefixed());
}

result_t BinarySerializer::ReadRootStructure(WalkContext& ctx,
                                             const SerializationDescriptor* descriptor,
                                             void** object) {
  const Call& call = static_cast<const Call&>(ctx);
  // Must stay the same condition as in WriteRootStructure, or field bytes would be taken for a
  // prefix.
  return ReadFramed(ctx, descriptor, object, call.absolute() && call.prefixed());
}

result_t BinarySerializer::EndStructureRead(WalkContext& ctx, bool base, result_t result) {
  // A base part never skips, because the derived type's fields follow within the same limit. With
  // prefixes off there is no skip either, as limit then does not mark this structure's end. A root
  // that has no prefix of its own still skips when prefixes are on: limit is then the end of the
  // input, so all of it counts as consumed.
  Call& call = static_cast<Call&>(ctx);
  // Data that ends before the descriptor's last fields leaves them as they were.
  if (result == results::kOutOfSpace) result = results::kOk;
  // Trailing fields of a newer writer are skipped.
  if (Succeeded(result) && !base && call.prefixed()) call.in->position = call.in->limit;
  return result;
}

// ---- Objects ----

result_t BinarySerializer::WriteObject(WalkContext& ctx, const FieldDescriptor&, const void* object,
                                       const SerializationDescriptor* descriptor, ObjectMode mode) {
  Call& call = static_cast<Call&>(ctx);
  // A nested object's type and storage are given by its field, so neither a presence byte nor an
  // id is written, and null is an error.
  if (mode == ObjectMode::kNested) {
    if (!object || !descriptor) return results::kInvalidArgument;
    return WriteFramed(ctx, descriptor, object, call.prefixed());
  }
  // For a null object this single byte is the whole value.
  if (result_t r = call.out->AppendByte(object ? 1 : 0); Failed(r) || !object) return r;
  if (!descriptor) return results::kInvalidArgument;
  // The id stands before the prefix, so a reader can look the type up first and still skip the
  // frame when it finds none.
  if (result_t r = call.out->AppendVlq(descriptor->id); Failed(r)) return r;
  return WriteFramed(ctx, descriptor, object, call.prefixed());
}

result_t BinarySerializer::ReadObject(WalkContext& ctx, const FieldDescriptor& row, void** object,
                                      const SerializationDescriptor** descriptor, ObjectMode mode) {
  Call& call = static_cast<Call&>(ctx);
  BinaryInput& in = *call.in;
  if (mode == ObjectMode::kNested) {
    // A nested object is read in place, so the object and its descriptor must both exist already.
    if (!*object || !*descriptor) return results::kInvalidArgument;
    return ReadFramed(ctx, *descriptor, object, call.prefixed());
  }
  std::uint8_t present = 0;
  if (result_t r = in.ReadBytes(&present, 1); Failed(r)) return r;
  if (!present) {
    *object = nullptr;
    return results::kOk;
  }
  std::uint32_t id = 0;
  if (result_t r = in.ReadVlq32(&id); Failed(r)) return r;
  const SerializationDescriptor* stored = nullptr;
  if (Failed(Resolve(id, &stored))) {
    // An object of a type nobody knows: skipped when its length says where
    // it ends, else the rest cannot be read.
    if (!call.prefixed()) return results::kUnspecified;
    const SerializationDescriptor* none = nullptr;
    static constexpr FieldDescriptor kNoFields[] = {kEndFieldRow};
    // With no fields to read, ReadFramed only opens the prefix, and EndStructureRead moves the
    // position to its end.
    const SerializationDescriptor skip{id, "", 0, kNoFields, nullptr};
    none = &skip;
    void* nothing = &present;  // read into no fields
    if (result_t r = ReadFramed(ctx, none, &nothing, true); Failed(r)) return r;
    // The object is left out but not silently: the caller learns that *object was not filled,
    // while the input already stands behind the skipped bytes.
    return results::kNotFound;
  }
  // The data may not make a field hold an object of a type it cannot hold.
  if (!IsKindOf(stored, row.type)) return results::kInvalidType;
  // An object of the very same type is read into again; for another type a new one is made below.
  if (*object && *descriptor && (*descriptor)->id == id)
    return ReadFramed(ctx, stored, object, call.prefixed());
  void* fresh = nullptr;
  const result_t r = ReadFramed(ctx, stored, &fresh, call.prefixed());
  // Handed over even when r is a failure, so that a partly read object is not lost.
  if (fresh) {
    *object = fresh;
    *descriptor = stored;
  }
  return r;
}

// ---- Arrays ----

result_t BinarySerializer::WriteArray(WalkContext& ctx, const void* address,
                                      const FieldDescriptor& row) {
  Call& call = static_cast<Call&>(ctx);
  // The container's functions take a non-const pointer; only the count, the element size and
  // element addresses are asked for here.
  void* container = const_cast<void*>(address);
  std::uint32_t count = 0, element_size = 0;
  if (result_t r = row.container->get_count(container, &count); Failed(r)) return r;
  if (result_t r = row.container->element_size(&element_size); Failed(r)) return r;
  if (result_t r = call.out->AppendVlq(count); Failed(r)) return r;
  const FieldDescriptor element = ElementRow(row, element_size);
  // Arrays can nest, so the outer array's index is kept until this loop is done.
  const std::uint32_t outer_index = ctx.element_index;
  result_t r = results::kOk;
  for (std::uint32_t i = 0; i < count && Succeeded(r); ++i) {
    void* item = nullptr;
    r = row.container->get_element(container, i, &item);
    ctx.element_index = i;
    const std::uint32_t before = call.out->size;
    if (Succeeded(r)) r = WriteFieldAt(ctx, item, element);
    // An element without a matching method does not end the array, but the size check below still
    // demands a byte from it.
    if (r == results::kMethodNotFound) r = results::kOk;
    // An element of no bytes could not be told from the next one: every
    // element takes at least one, which is also what bounds a reader.
    if (Succeeded(r) && call.out->size == before) r = results::kInvalidSize;
  }
  // After a failure the index stays on the element that failed, where OnFieldError picks it up for
  // its record.
  if (Succeeded(r)) ctx.element_index = outer_index;
  return Failed(r) ? r : results::kOk;
}

result_t BinarySerializer::ReadArray(WalkContext& ctx, void* address, const FieldDescriptor& row) {
  BinaryInput& in = *static_cast<Call&>(ctx).in;
  std::uint32_t count = 0;
  if (result_t r = in.ReadVlq32(&count); Failed(r)) return r;
  // Every element takes at least one byte of its own, so a count beyond the
  // bytes left cannot be right, and all counts of one input add up to at
  // most its size.
  if (count > in.left()) return results::kOutOfSpace;
  // A count of 1000 with 20 bytes left has been refused by now, before any element is handled.
  return ReadElements(ctx, address, row, count);
}

result_t BinarySerializer::ReadElement(WalkContext& ctx, void* item, const FieldDescriptor& element,
                                       std::uint32_t) {
  BinaryInput& in = *static_cast<Call&>(ctx).in;
  const std::size_t before = in.position;
  result_t r = ReadFieldAt(ctx, item, element);
  // A read that succeeds without taking a byte is turned into an error. At the limit the data has
  // simply ended, and kOutOfSpace is the result EndStructureRead accepts; anywhere else a huge
  // count could keep the loop busy without using up input.
  if (Succeeded(r) && in.position == before)
    r = in.position == in.limit ? results::kOutOfSpace : results::kUnspecified;
  return r;
}

// ---- Ids and values with their own operations ----

// The id is a VLQ32, as a value of that type would be.
result_t BinarySerializer::WriteId(WalkContext& ctx, std::uint32_t id) {
  return static_cast<Call&>(ctx).out->AppendVlq(id);
}

result_t BinarySerializer::ReadId(WalkContext& ctx, std::uint32_t* id, bool* is_id) {
  *is_id = true;
  // This form stores ids only as numbers, so *is_id is true whatever the read gives.
  return static_cast<Call&>(ctx).in->ReadVlq32(id);
}

result_t BinarySerializer::WriteOwnValue(WalkContext& ctx, const void* address,
                                         const FieldDescriptor& row) {
  // A container of such values is a container like any other, whose
  // elements bring their own bytes.
  if ((row.flags & (field_flags::kContainer | field_flags::kFixedArray)) && row.container)
    return WriteArray(ctx, address, row);
  Call& call = static_cast<Call&>(ctx);
  // The value writes into a buffer of its own, so a failing write_bytes adds nothing to the
  // output.
  ByteVector bytes;
  if (result_t r = row.value_operations->write_bytes(address, bytes); Failed(r)) return r;
  // Refused because ReadOwnValue takes an input without bytes as a missing field, so an empty
  // value could not be read back.
  if (bytes.empty()) {
    ZUN_INTERNAL_CHECK_FAILED();
    return results::kUnexpected;
  }
  return call.out->Append(bytes.data(), bytes.size());
}

result_t BinarySerializer::ReadOwnValue(WalkContext& ctx, void* address,
                                        const FieldDescriptor& row) {
  // The same test as in WriteOwnValue, so both sides agree on whether an element count comes
  // first.
  if ((row.flags & (field_flags::kContainer | field_flags::kFixedArray)) && row.container)
    return ReadArray(ctx, address, row);
  Call& call = static_cast<Call&>(ctx);
  BinaryInput& in = *call.in;
  // No byte left at all: the field is missing, not cut short.
  if (in.left() == 0) return results::kOutOfSpace;
  // Ends at the current limit, not at the end of the input, so the value is not offered bytes of
  // whatever follows its structure.
  ConstByteRange span{in.data + in.position, in.data + in.limit};
  const result_t r = row.value_operations->read_bytes(address, span);
  // read_bytes reports what it used by moving span.begin; after a failure the position stays at
  // the start of the value.
  if (Succeeded(r)) in.position = static_cast<std::size_t>(span.begin - in.data);
  return r;
}

// ---- Values ----

result_t BinarySerializer::WriteValue(WalkContext& ctx, FieldName, std::uint32_t,
                                      const Variant& value, const FieldDescriptor*) {
  Call& call = static_cast<Call&>(ctx);
  OutputBuffer& out = *call.out;
  const void* p = value.ValueAddress();
  switch (value.value_tag()) {
    case tags::kBool:
      return out.AppendByte(*static_cast<const bool*>(p) ? 1 : 0);
    case tags::kInt8:
    case tags::kUInt8:
      return out.Append(p, 1);
    case tags::kInt16:
    case tags::kUInt16:
      // 16-bit values take two bytes as they are; the variable-length form starts with 32 bits.
      return out.AppendU16(Load<std::uint16_t>(p));
    case tags::kInt32:
    case tags::kUInt32:
      // Signed values go as their unsigned bits, with no zigzag step: -1 is written as 0xFFFFFFFF,
      // so small negative numbers take the longest form.
      return out.AppendVlq(Load<std::uint32_t>(p));
    case tags::kInt64:
    case tags::kUInt64:
    case tags::kDateTime:
    case tags::kDouble:
      // A double goes by its bits as well: 1.0 is written as the integer 0x3FF0000000000000.
      return out.AppendVlq(Load<std::uint64_t>(p));
    case tags::kString:
      return binary_values::WriteNarrow(out, *static_cast<const string_t*>(p), call.stream());
    case tags::kWideString:
      return binary_values::WriteWide(out, *static_cast<const wstring_t*>(p), call.stream());
    case tags::kByteRange:
      return binary_values::WriteRange(out, *static_cast<const ByteRange*>(p));
    case tags::kByteVector: {
      const auto& bytes = *static_cast<const ByteVector*>(p);
      return binary_values::WriteBytes(out, bytes.data(), bytes.size());
    }
    default:
      // Empty, null, interfaces and objects have no value form here.
      ZUN_INTERNAL_CHECK_FAILED();
      return results::kInvalidType;
  }
}

result_t BinarySerializer::ReadValue(WalkContext& ctx, FieldName, std::uint32_t, Variant& value,
                                     const FieldDescriptor*) {
  Call& call = static_cast<Call&>(ctx);
  BinaryInput& in = *call.in;
  // The switch needs the plain type; tag() also tells whether the variant refers to storage
  // elsewhere.
  const std::uint32_t tag = value.value_tag();
  // A target held in place gets the tag's default first; a byte range
  // designates the caller's memory and keeps it.
  if (!tags::IsReference(value.tag()) && tag != tags::kByteRange) value.Reset(value.tag());
  // Fetched after the reset, so that it points at the value as it is now.
  void* p = value.ValueAddress();
  switch (tag) {
    case tags::kBool: {
      // Read as a byte and compared with 0, since copying a byte such as 2 straight into a bool
      // would not give a valid bool.
      std::uint8_t b;
      if (result_t r = in.ReadBytes(&b, 1); Failed(r)) return r;
      *static_cast<bool*>(p) = b != 0;
      return results::kOk;
    }
    case tags::kInt8:
    case tags::kUInt8:
      return in.ReadBytes(p, 1);
    case tags::kInt16:
    case tags::kUInt16: {
      // The integer cases read into a local first, so a failed read leaves a referenced target
      // with its old value.
      std::uint16_t v;
      if (result_t r = in.ReadU16(&v); Failed(r)) return r;
      Store(p, v);
      return results::kOk;
    }
    case tags::kInt32:
    case tags::kUInt32: {
      std::uint32_t v;
      if (result_t r = in.ReadVlq32(&v); Failed(r)) return r;
      Store(p, v);
      return results::kOk;
    }
    case tags::kInt64:
    case tags::kUInt64:
    case tags::kDateTime:
    case tags::kDouble: {
      std::uint64_t v;
      if (result_t r = in.ReadVlq64(&v); Failed(r)) return r;
      Store(p, v);
      return results::kOk;
    }
    case tags::kString:
      return binary_values::ReadNarrow(in, *static_cast<string_t*>(p), call.stream());
    case tags::kWideString:
      return binary_values::ReadWide(in, *static_cast<wstring_t*>(p), call.stream());
    case tags::kByteRange:
      return binary_values::ReadRange(in, *static_cast<ByteRange*>(p));
    case tags::kByteVector:
      return binary_values::ReadBytes(in, *static_cast<ByteVector*>(p));
    default:
      ZUN_INTERNAL_CHECK_FAILED();
      return results::kInvalidType;
  }
}

}  // namespace zun::serialization
