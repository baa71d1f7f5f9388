// The binary codec compiled from a field table (binary_codec.h says what a
// codec must do). ZUN_DEFINE_SERIALIZABLE instantiates kCodec over the
// table it defines, so every row's shape, offset and operations are known
// when the type's codec is compiled: plain values, texts and bytes are
// written and read in place, nested structures and base classes go straight
// to their own type's codec, containers run a loop over their elements.
//
// Each step is the descriptor walker's step for the same row, in the
// walker's order, with the walker's results; rows the codec has no form for
// go to the walker whole (Shape::kWalker), and so does a row whose nested
// type has no codec of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "zun/rtl/string.h"
#include "zun/serialization/binary_codec.h"
#include "zun/serialization/binary_values.h"
#include "zun/serialization/descriptor.h"
#include "zun/serialization/field_flags.h"
#include "zun/serialization/type_codes.h"
#include "zun/serialization/variant_tags.h"

namespace zun::compiled_codec {

enum class Shape : std::uint8_t {
  kWalker,  // handed to the walker
  kSkip,    // type code 37: nothing
  kBool,
  kByte,
  kU16,
  kVlq32,
  kVlq64,
  kNarrow,
  kWide,
  kByteArray,   // the field's own bytes (fixed byte array)
  kByteVector,  // a ByteVector
  kRange,       // a ByteRange into caller memory
  kNested,      // a structure in place, through its type's codec
  kBase,        // a base class's fields, through its type's codec
  kArray,       // a container of elements of another shape
  kEnabled,     // a value, then its presence byte
};

// Steps from a table row to the row the walker visits below it.
inline constexpr unsigned kElementStep = 1;  // an element of a container
inline constexpr unsigned kValueStep = 2;    // the value of an "_enabled" field

constexpr FieldDescriptor StepRow(FieldDescriptor row, unsigned steps) noexcept {
  using namespace field_flags;
  if (steps & kElementStep) {
    row.flags &= ~(kContainer | kFixedArray);
    row.offset = 0;
    row.size = 0;  // the element's size is not a byte count any shape below uses
  }
  if (steps & kValueStep) {
    row.flags &= ~kEnabledCompanion;
    row.size = row.value_size;
  }
  return row;
}

constexpr Shape ValueShape(const FieldDescriptor& row) noexcept {
  using namespace field_flags;
  namespace tags = variant_tags;
  namespace codes = type_codes;
  const std::uint32_t type = row.type;
  if (type == codes::kSkip) return Shape::kSkip;
  if (type == codes::kVariant || type >= codes::kLimit) return Shape::kWalker;
  const std::uint32_t tag = codes::VariantTagOf(type);
  if (tag == tags::kEmpty || tag == tags::kNull) return Shape::kWalker;
  if (tag == tags::kBool) return Shape::kBool;
  if (type == codes::kByte && (row.flags & kFixedArray) && !(row.flags & kContainer))
    return Shape::kByteArray;
  if (type == codes::kByte && (row.flags & kContainer)) return Shape::kByteVector;
  switch (tag) {
    case tags::kInt8:
    case tags::kUInt8:
      return Shape::kByte;
    case tags::kInt16:
    case tags::kUInt16:
      return Shape::kU16;
    case tags::kInt32:
    case tags::kUInt32:
      return Shape::kVlq32;
    case tags::kInt64:
    case tags::kUInt64:
    case tags::kDateTime:
    case tags::kDouble:
      return Shape::kVlq64;
    case tags::kString:
      return Shape::kNarrow;
    case tags::kWideString:
      return Shape::kWide;
    case tags::kByteRange:
      return Shape::kRange;
    default:
      return Shape::kWalker;
  }
}

// The row taken apart as the walker does, in its order.
constexpr Shape ShapeOf(const FieldDescriptor& row) noexcept {
  using namespace field_flags;
  // (Values with their own operations go to the walker too: Compiled.)
  if (row.flags & (kOwnValue | kIndirect)) return Shape::kWalker;
  if ((row.flags & (kContainer | kFixedArray)) && row.type != type_codes::kByte)
    return ShapeOf(StepRow(row, kElementStep)) == Shape::kWalker ? Shape::kWalker : Shape::kArray;
  if (row.flags & kEnabledCompanion)
    return ShapeOf(StepRow(row, kValueStep)) == Shape::kWalker ? Shape::kWalker : Shape::kEnabled;
  if (row.flags & (kInitializedCompanion | kPointer)) return Shape::kWalker;
  switch (row.kind()) {
    case kKindNested:
    case kKindStructure:
      return Shape::kNested;
    case kKindBase:
      return Shape::kBase;
    case kKindObjectById:
    case kKindPolymorphic:
      return Shape::kWalker;
    default:
      return ValueShape(row);
  }
}

// The most bytes a row of fixed shape takes, or -1 for rows that are not
// fixed: texts, bytes, containers, structures, walker rows. Runs of fixed
// rows are written and read with one room check for the whole run.
constexpr int FixedBytes(const FieldDescriptor& row) noexcept {
  switch (ShapeOf(row)) {
    case Shape::kSkip:
      return 0;
    case Shape::kBool:
    case Shape::kByte:
      return 1;
    case Shape::kU16:
      return 2;
    case Shape::kVlq32:
      return static_cast<int>(kMaxVlq32);
    case Shape::kVlq64:
      return static_cast<int>(kMaxVlq64);
    case Shape::kEnabled: {
      const int value = FixedBytes(StepRow(row, kValueStep));
      return value < 0 ? -1 : value + 1;
    }
    default:
      return -1;
  }
}

// The run of fixed rows of Table that row I belongs to: [begin, end) and
// the most bytes it takes.
struct Run {
  std::size_t begin;
  std::size_t end;
  std::size_t bytes;
};

template <const auto& Table>
constexpr Run RunOf(std::size_t i) noexcept {
  Run run{i, i, 0};
  while (run.begin > 0 && FixedBytes(Table[run.begin - 1]) >= 0) --run.begin;
  while (!Table[run.end].IsEnd() && FixedBytes(Table[run.end]) >= 0)
    run.bytes += static_cast<std::size_t>(FixedBytes(Table[run.end++]));
  return run;
}

template <class T>
T Load(const std::uint8_t* p) noexcept {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}
template <class T>
void Store(std::uint8_t* p, T v) noexcept {
  std::memcpy(p, &v, sizeof(T));
}

// Row I of Table, after `Steps`.
template <const auto& Table, std::size_t I, unsigned Steps = 0>
struct Field {
  static constexpr FieldDescriptor kRow = StepRow(Table[I], Steps);
  static constexpr Shape kShape = ShapeOf(kRow);
  using Element = Field<Table, I, Steps | kElementStep>;
  using Value = Field<Table, I, Steps | kValueStep>;

  // Whether the codec can take the row: not a value with its own
  // operations; a nested type named in the row, with a codec of its own (a
  // descriptor made elsewhere may have none); a container with its
  // operations. (Checked here rather than at compile time: sanitizer builds
  // do not fold a static address compared with null.)
  static bool Compiled() noexcept {
    if (kRow.value_operations) return false;
    if constexpr (kShape == Shape::kNested || kShape == Shape::kBase)
      return kRow.descriptor && kRow.descriptor->binary_codec;
    else if constexpr (kShape == Shape::kArray)
      return kRow.container && Element::Compiled();
    else if constexpr (kShape == Shape::kEnabled)
      return Value::Compiled();
    else
      return kShape != Shape::kWalker;
  }

  static constexpr int kFixedBytes = FixedBytes(kRow);

  // A fixed row with room for it: written at `out`, which moves past it.
  [[gnu::always_inline]] static void WriteFixed(const std::uint8_t* p, std::uint8_t*& out) noexcept {
    static_assert(kFixedBytes >= 0);
    if constexpr (kShape == Shape::kBool) {
      *out++ = *p != 0 ? 1 : 0;
    } else if constexpr (kShape == Shape::kByte) {
      *out++ = *p;
    } else if constexpr (kShape == Shape::kU16) {
      vlq_detail::StoreLittle(out, Load<std::uint16_t>(p));
      out += 2;
    } else if constexpr (kShape == Shape::kVlq32) {
      out += EncodeVlq(Load<std::uint32_t>(p), out);
    } else if constexpr (kShape == Shape::kVlq64) {
      out += EncodeVlq(Load<std::uint64_t>(p), out);
    } else if constexpr (kShape == Shape::kEnabled) {
      Value::WriteFixed(p, out);
      *out++ = p[kRow.value_size] != 0 ? 1 : 0;
    }
  }

  // A fixed row whose longest form is readable at `pos` (kFixedBytes bytes
  // before the end of the input, not always before `limit`): false, with
  // nothing moved or stored, where its bytes are malformed or pass `limit`,
  // which the checked read then reports.
  [[gnu::always_inline]] static bool ReadFixed(const std::uint8_t* data, std::size_t& pos,
                                               std::size_t limit, std::uint8_t* p) noexcept {
    static_assert(kFixedBytes >= 0);
    if constexpr (kShape == Shape::kBool) {
      if (pos >= limit) return false;
      *reinterpret_cast<bool*>(p) = data[pos++] != 0;
    } else if constexpr (kShape == Shape::kByte) {
      if (pos >= limit) return false;
      *p = data[pos++];
    } else if constexpr (kShape == Shape::kU16) {
      if (limit - pos < 2) return false;
      Store(p, vlq_detail::LoadLittle<std::uint16_t>(data + pos));
      pos += 2;
    } else if constexpr (kShape == Shape::kVlq32) {
      std::uint64_t v;
      const std::size_t n = DecodeVlqInPlace<kMaxVlq32, 0xFFFFFFFFu>(data + pos, &v);
      if (n == 0 || n > limit - pos) return false;
      pos += n;
      Store(p, static_cast<std::uint32_t>(v));
    } else if constexpr (kShape == Shape::kVlq64) {
      std::uint64_t v;
      const std::size_t n = DecodeVlqInPlace<kMaxVlq64, ~std::uint64_t{0}>(data + pos, &v);
      if (n == 0 || n > limit - pos) return false;
      pos += n;
      Store(p, v);
    } else if constexpr (kShape == Shape::kEnabled) {
      // The value is read again by the checked read when its flag is not there.
      std::size_t at = pos;
      if (!Value::ReadFixed(data, at, limit, p) || at >= limit) return false;
      *reinterpret_cast<bool*>(p + kRow.value_size) = data[at++] != 0;
      pos = at;
    }
    return true;
  }

  static result_t Write(BinaryCodecCall& call, const std::uint8_t* p) {
    BinaryOutput& out = *call.out;
    if constexpr (kShape == Shape::kSkip) {
      return results::kFalse;
    } else if constexpr (kShape == Shape::kBool) {
      return out.AppendByte(*p != 0 ? 1 : 0);
    } else if constexpr (kShape == Shape::kByte) {
      return out.AppendByte(*p);
    } else if constexpr (kShape == Shape::kU16) {
      return out.AppendU16(Load<std::uint16_t>(p));
    } else if constexpr (kShape == Shape::kVlq32) {
      return out.AppendVlq(Load<std::uint32_t>(p));
    } else if constexpr (kShape == Shape::kVlq64) {
      return out.AppendVlq(Load<std::uint64_t>(p));
    } else if constexpr (kShape == Shape::kNarrow) {
      return binary_values::WriteNarrow(out, *reinterpret_cast<const string_t*>(p), call.stream);
    } else if constexpr (kShape == Shape::kWide) {
      return binary_values::WriteWide(out, *reinterpret_cast<const wstring_t*>(p), call.stream);
    } else if constexpr (kShape == Shape::kByteArray) {
      return binary_values::WriteBytes(out, p, kRow.size);
    } else if constexpr (kShape == Shape::kByteVector) {
      const auto& bytes = *reinterpret_cast<const ByteVector*>(p);
      return binary_values::WriteBytes(out, bytes.data(), bytes.size());
    } else if constexpr (kShape == Shape::kRange) {
      return binary_values::WriteRange(out, *reinterpret_cast<const ByteRange*>(p));
    } else if constexpr (kShape == Shape::kNested) {
      return kRow.descriptor->binary_codec->write(call, kRow.descriptor, p, call.prefixed);
    } else if constexpr (kShape == Shape::kBase) {
      return kRow.descriptor->binary_codec->write(call, kRow.descriptor, p, false);
    } else if constexpr (kShape == Shape::kEnabled) {
      if (result_t r = Value::Write(call, p); Failed(r)) return r;
      return out.AppendByte(p[kRow.value_size] != 0 ? 1 : 0);
    } else if constexpr (kShape == Shape::kArray) {
      return WriteElements(call, p);
    } else {
      static_assert(kShape == Shape::kArray, "a row for the walker has no compiled form");
      return results::kUnexpected;
    }
  }

  static result_t Read(BinaryCodecCall& call, std::uint8_t* p) {
    BinaryInput& in = *call.in;
    if constexpr (kShape == Shape::kSkip) {
      return results::kFalse;
    } else if constexpr (kShape == Shape::kBool) {
      std::uint8_t b;
      if (result_t r = in.ReadBytes(&b, 1); Failed(r)) return r;
      *reinterpret_cast<bool*>(p) = b != 0;
      return results::kOk;
    } else if constexpr (kShape == Shape::kByte) {
      return in.ReadBytes(p, 1);
    } else if constexpr (kShape == Shape::kU16) {
      std::uint16_t v;
      if (result_t r = in.ReadU16(&v); Failed(r)) return r;
      Store(p, v);
      return results::kOk;
    } else if constexpr (kShape == Shape::kVlq32) {
      std::uint32_t v;
      if (result_t r = in.ReadVlq32(&v); Failed(r)) return r;
      Store(p, v);
      return results::kOk;
    } else if constexpr (kShape == Shape::kVlq64) {
      std::uint64_t v;
      if (result_t r = in.ReadVlq64(&v); Failed(r)) return r;
      Store(p, v);
      return results::kOk;
    } else if constexpr (kShape == Shape::kNarrow) {
      return binary_values::ReadNarrow(in, *reinterpret_cast<string_t*>(p), call.stream);
    } else if constexpr (kShape == Shape::kWide) {
      return binary_values::ReadWide(in, *reinterpret_cast<wstring_t*>(p), call.stream);
    } else if constexpr (kShape == Shape::kByteArray) {
      ByteRange range{p, p + kRow.size};
      return binary_values::ReadRange(in, range);
    } else if constexpr (kShape == Shape::kByteVector) {
      return binary_values::ReadBytes(in, *reinterpret_cast<ByteVector*>(p));
    } else if constexpr (kShape == Shape::kRange) {
      return binary_values::ReadRange(in, *reinterpret_cast<ByteRange*>(p));
    } else if constexpr (kShape == Shape::kNested) {
      void* object = p;
      return kRow.descriptor->binary_codec->read(call, kRow.descriptor, &object, call.prefixed,
                                                 false);
    } else if constexpr (kShape == Shape::kBase) {
      void* object = p;
      return kRow.descriptor->binary_codec->read(call, kRow.descriptor, &object, false, true);
    } else if constexpr (kShape == Shape::kEnabled) {
      if (result_t r = Value::Read(call, p); Failed(r)) return r;
      std::uint8_t b;
      if (result_t r = in.ReadBytes(&b, 1); Failed(r)) return r;
      *reinterpret_cast<bool*>(p + kRow.value_size) = b != 0;
      return results::kOk;
    } else if constexpr (kShape == Shape::kArray) {
      return ReadElements(call, p);
    } else {
      static_assert(kShape == Shape::kArray, "a row for the walker has no compiled form");
      return results::kUnexpected;
    }
  }

  // The count, then each element; every element takes at least one byte,
  // so that none could be told from the next.
  static result_t WriteElements(BinaryCodecCall& call, const std::uint8_t* p) {
    const ContainerOperations& ops = *kRow.container;
    BinaryOutput& out = *call.out;
    void* container = const_cast<std::uint8_t*>(p);
    std::uint32_t count = 0, element_size = 0;
    if (result_t r = ops.get_count(container, &count); Failed(r)) return r;
    if (result_t r = ops.element_size(&element_size); Failed(r)) return r;
    std::uint32_t i = 0;
    bool counted = false;
    if constexpr (Element::kFixedBytes > 0) {
      // Fixed elements side by side: written in one pass while the output
      // has room for the next at its longest (none can fail, each takes a
      // byte); the rest, near the end of a caller's buffer, one by one.
      const std::uint32_t stride = ops.contiguous_stride;
      void* first = nullptr;
      if (stride != 0 && count != 0 && out.HasRoom(kMaxVlq32) &&
          Succeeded(ops.get_element(container, 0, &first))) {
        std::uint8_t* at = out.data + out.size;
        const std::uint8_t* const end = out.data + out.capacity;
        at += EncodeVlq(count, at);
        counted = true;
        const auto* element = static_cast<const std::uint8_t*>(first);
        for (; i < count && end - at >= Element::kFixedBytes; ++i, element += stride)
          Element::WriteFixed(element, at);
        out.size = static_cast<std::uint32_t>(at - out.data);
        if (i == count) return results::kOk;
      }
    }
    if (!counted) {
      if (result_t r = out.AppendVlq(count); Failed(r)) return r;
    }
    const std::uint32_t outer_index = call.walk->element_index;
    result_t r = results::kOk;
    for (; i < count && Succeeded(r); ++i) {
      void* item = nullptr;
      r = ops.get_element(container, i, &item);
      call.walk->element_index = i;
      const std::uint32_t before = out.size;
      if (Succeeded(r)) r = Element::Write(call, static_cast<const std::uint8_t*>(item));
      if (r == results::kMethodNotFound) r = results::kOk;
      if (Succeeded(r) && out.size == before) r = results::kInvalidSize;
    }
    if (Succeeded(r)) call.walk->element_index = outer_index;
    return Failed(r) ? r : results::kOk;
  }

  // A count beyond the bytes left cannot be right (every element takes one);
  // a failing element stops the read and the container keeps those before it.
  static result_t ReadElements(BinaryCodecCall& call, std::uint8_t* p) {
    const ContainerOperations& ops = *kRow.container;
    BinaryInput& in = *call.in;
    WalkPosition& walk = *call.walk;
    std::uint32_t count = 0, element_size = 0;
    if (result_t r = in.ReadVlq32(&count); Failed(r)) return r;
    if (count > in.left()) return results::kOutOfSpace;
    if (result_t r = ops.element_size(&element_size); Failed(r)) return r;
    if (result_t r = ops.resize(p, count); Failed(r)) return r;
    const std::uint32_t outer_index = walk.element_index;
    std::uint32_t read = 0;
    result_t r = results::kOk;
    for (; read < count; ++read) {
      void* item = nullptr;
      r = ops.get_element(p, read, &item);
      walk.element_index = read;
      if (Succeeded(r)) {
        const std::size_t before = in.position;
        r = Element::Read(call, static_cast<std::uint8_t*>(item));
        if (Succeeded(r) && in.position == before)
          r = in.position == in.limit ? results::kOutOfSpace : results::kUnspecified;
      }
      if (Failed(r) && !walk.strict && (IsMissingValue(r) || r == results::kMethodNotFound))
        r = results::kOk;
      if (Failed(r)) break;
    }
    if (read < count) {
      if (result_t shrink = ops.resize(p, read); Failed(shrink) && Succeeded(r)) r = shrink;
    }
    if (Succeeded(r)) walk.element_index = outer_index;
    return Failed(r) ? r : results::kOk;
  }
};

// ---- Structures ----

// One nesting level for the life of a scope, as the walker counts them.
class Level {
 public:
  explicit Level(WalkPosition& walk) noexcept : walk_(walk) { ++walk_.depth; }
  ~Level() { --walk_.depth; }
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;
  bool too_deep() const noexcept { return walk_.depth > WalkPosition::kMaxDepth; }

 private:
  WalkPosition& walk_;
};

template <const auto& Table, std::size_t I>
bool WriteRow(BinaryCodecCall& call, const SerializationDescriptor* descriptor,
              const std::uint8_t* object, result_t& result) {
  using F = Field<Table, I>;
  const std::uint8_t* address = object + Table[I].offset;
  result_t r;
  if constexpr (F::kShape == Shape::kWalker)
    r = call.host->WriteField(address, Table[I]);
  else
    r = F::Compiled() ? F::Write(call, address) : call.host->WriteField(address, Table[I]);
  // A field the form cannot carry is left out.
  if (r == results::kMethodNotFound || Succeeded(r)) return true;
  call.host->FieldError(descriptor, Table[I], r);
  result = r;
  return false;
}

template <const auto& Table, std::size_t I>
bool ReadRow(BinaryCodecCall& call, const SerializationDescriptor* descriptor,
             std::uint8_t* object, result_t& result) {
  using F = Field<Table, I>;
  std::uint8_t* address = object + Table[I].offset;
  result_t r;
  if constexpr (F::kShape == Shape::kWalker)
    r = call.host->ReadField(address, Table[I]);
  else
    r = F::Compiled() ? F::Read(call, address) : call.host->ReadField(address, Table[I]);
  if (Succeeded(r)) return true;
  if (!call.walk->strict && (IsMissingValue(r) || r == results::kMethodNotFound)) return true;
  call.host->FieldError(descriptor, Table[I], r);
  result = r;
  return false;
}

// A run of fixed rows [Begin, End) at `out`, which has room for it.
template <const auto& Table, std::size_t Begin, std::size_t... J>
[[gnu::always_inline]] inline void WriteRun(const std::uint8_t* object, std::uint8_t*& out,
                                            std::index_sequence<J...>) noexcept {
  (Field<Table, Begin + J>::WriteFixed(object + Table[Begin + J].offset, out), ...);
}

// Reads the run from `pos` until a row's bytes are malformed; answers the
// index of that row (End when all were read).
template <const auto& Table, std::size_t Begin, std::size_t... J>
[[gnu::always_inline]] inline std::size_t ReadRun(const std::uint8_t* data, std::size_t& pos,
                                                  std::size_t limit, std::uint8_t* object,
                                                  std::index_sequence<J...>) noexcept {
  std::size_t stop = Begin + sizeof...(J);
  (void)((Field<Table, Begin + J>::ReadFixed(data, pos, limit, object + Table[Begin + J].offset) ||
          (stop = Begin + J, false)) &&
         ...);
  return stop;
}

// Row I of a structure being written. The first row of a run of fixed rows
// writes the whole run when the output has room for it at its longest;
// `done` then says the rest of the run is written.
template <const auto& Table, std::size_t I>
[[gnu::always_inline]] inline bool WriteStep(BinaryCodecCall& call,
                                             const SerializationDescriptor* descriptor,
                                             const std::uint8_t* object, std::size_t& done,
                                             result_t& result) {
  if constexpr (Field<Table, I>::kFixedBytes >= 0) {
    constexpr Run kRun = RunOf<Table>(I);
    if constexpr (kRun.begin == I) {
      BinaryOutput& out = *call.out;
      if (out.HasRoom(kRun.bytes)) {
        std::uint8_t* at = out.data + out.size;
        WriteRun<Table, I>(object, at, std::make_index_sequence<kRun.end - I>{});
        out.size = static_cast<std::uint32_t>(at - out.data);
        done = kRun.end;
      }
    }
    if (I < done) return true;
  }
  return WriteRow<Table, I>(call, descriptor, object, result);
}

template <const auto& Table, std::size_t I>
[[gnu::always_inline]] inline bool ReadStep(BinaryCodecCall& call,
                                            const SerializationDescriptor* descriptor,
                                            std::uint8_t* object, std::size_t& done,
                                            result_t& result) {
  if constexpr (Field<Table, I>::kFixedBytes >= 0) {
    constexpr Run kRun = RunOf<Table>(I);
    if constexpr (kRun.begin == I) {
      BinaryInput& in = *call.in;
      if (in.total - in.position >= kRun.bytes) {
        std::size_t pos = in.position;
        done = ReadRun<Table, I>(in.data, pos, in.limit, object,
                                 std::make_index_sequence<kRun.end - I>{});
        in.position = pos;
      }
    }
    if (I < done) return true;
  }
  return ReadRow<Table, I>(call, descriptor, object, result);
}

template <const auto& Table, std::size_t... I>
[[gnu::always_inline]] inline result_t WriteFields(BinaryCodecCall& call, [[maybe_unused]] const SerializationDescriptor* descriptor,
                     const void* object, std::index_sequence<I...>) {
  Level level(*call.walk);
  if (level.too_deep()) return results::kUnspecified;
  result_t r = results::kOk;
  [[maybe_unused]] const auto* bytes = static_cast<const std::uint8_t*>(object);
  [[maybe_unused]] std::size_t done = 0;
  (void)(WriteStep<Table, I>(call, descriptor, bytes, done, r) && ...);
  return r;
}

template <const auto& Table, std::size_t... I>
[[gnu::always_inline]] inline result_t ReadFields(BinaryCodecCall& call, const SerializationDescriptor* descriptor, void** object,
                    bool base, std::index_sequence<I...>) {
  Level level(*call.walk);
  if (level.too_deep()) return results::kUnspecified;
  if (!*object) {
    if (result_t r = call.host->CreateObject(descriptor, object); Failed(r)) return r;
  }
  result_t r = results::kOk;
  [[maybe_unused]] auto* bytes = static_cast<std::uint8_t*>(*object);
  [[maybe_unused]] std::size_t done = 0;
  (void)(ReadStep<Table, I>(call, descriptor, bytes, done, r) && ...);
  // Data that ends before the last fields leaves them as they were; the
  // trailing fields of a newer writer are skipped.
  if (r == results::kOutOfSpace) r = results::kOk;
  if (Succeeded(r) && !base && call.prefixed) call.in->position = call.in->limit;
  return r;
}

template <const auto& Table>
using Rows = std::make_index_sequence<std::size(Table) - 1>;  // without the end row

// A structure with its prefix, field by field.
template <const auto& Table>
[[gnu::noinline]] result_t WritePrefixed(BinaryCodecCall& call,
                                         const SerializationDescriptor* descriptor,
                                         const void* object) {
  BinaryOutput& out = *call.out;
  std::uint32_t at = 0;
  if (result_t r = out.OpenPrefix(&at); Failed(r)) return r;
  if (result_t r = WriteFields<Table>(call, descriptor, object, Rows<Table>{}); Failed(r))
    return r;
  out.ClosePrefix(at, call.absolute);
  return results::kOk;
}

template <const auto& Table>
result_t Write(BinaryCodecCall& call, const SerializationDescriptor* descriptor, const void* object,
               bool prefixed) {
  if (!prefixed) return WriteFields<Table>(call, descriptor, object, Rows<Table>{});
  constexpr Run kRun = RunOf<Table>(0);
  if constexpr (std::size(Table) > 1 && kRun.end == std::size(Table) - 1) {
    // Fixed rows only, with room for the prefix and all of them, and a level
    // to spare: at once.
    BinaryOutput& out = *call.out;
    if (call.walk->depth < WalkPosition::kMaxDepth && out.HasRoom(4 + kRun.bytes)) {
      std::uint8_t* const prefix = out.data + out.size;
      std::uint8_t* at = prefix + 4;
      WriteRun<Table, 0>(static_cast<const std::uint8_t*>(object), at, Rows<Table>{});
      const auto body = static_cast<std::uint32_t>(at - prefix - 4);
      BinaryOutput::StoreU32(prefix, call.absolute ? out.size + 4 + body : body);
      out.size += 4 + body;
      return results::kOk;
    }
  }
  return WritePrefixed<Table>(call, descriptor, object);
}

template <const auto& Table>
result_t Read(BinaryCodecCall& call, const SerializationDescriptor* descriptor, void** object,
              bool prefixed, bool base) {
  if (!prefixed) return ReadFields<Table>(call, descriptor, object, base, Rows<Table>{});
  BinaryInput& in = *call.in;
  std::size_t outer = 0;
  if (result_t r = in.OpenPrefix(call.absolute, &outer); Failed(r)) return r;
  const result_t r = ReadFields<Table>(call, descriptor, object, false, Rows<Table>{});
  in.limit = outer;
  return r;
}

// The codec of the type whose field table (ended by its end row) is Table.
template <const auto& Table>
inline constexpr BinaryCodec kCodec{&Write<Table>, &Read<Table>};

}  // namespace zun::compiled_codec
