// The argument positions of remote methods: how one argument lives in a
// method's argument structure, what it looks like on the wire in each
// direction, and how it is marshalled on either side.
//
// A position P supplies:
//   Slot                          its part of the argument structure
//   Param                         the interface method's parameter type
//   RequestRow(offset), ReplyRow(offset)
//   Missing(param)                the caller left out a pointer the method needs
//   Bind(slot, param)             proxy: aim the slot at the caller's argument
//   ProxySend / ProxyReceive      proxy: before sending / after the reply
//   StubReceive / StubSend        stub: after the request / after the call
//   StubArg(slot)                 stub: the argument the real method gets
//   StubRelease(slot)             stub: drop what the call held (proxies of
//                                 received handles, objects the method returned)
//
// Directions: In (the request carries the value, the reply a placeholder),
// Out (the other way round) and InOut (both). Values are of the kinds below;
// interface pointers travel as 64-bit handles (0: null).
#pragma once

#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/check/internal_check.h"
#include "remoting/source/core/argument_rows.h"
#include "remoting/source/core/method_invoker.h"
#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/string.h"
#include "zun/serialization/any_object.h"
#include "zun/serialization/describe.h"
#include "zun/serialization/schedule_types.h"
#include "zun/system/scheduler.h"

namespace zun::remoting::marshal {

// What a position does by default: nothing.
struct PositionDefaults {
  template <class Param>
  static bool Missing(const Param&) noexcept {
    return false;
  }
  template <class Slot>
  static result_t ProxySend(Slot&, const MarshalContext&) noexcept {
    return results::kOk;
  }
  template <class Slot>
  static result_t ProxyReceive(Slot&, const MarshalContext&, IAllocator*) noexcept {
    return results::kOk;
  }
  template <class Slot>
  static result_t StubReceive(Slot&, const MarshalContext&, IAllocator*) noexcept {
    return results::kOk;
  }
  template <class Slot>
  static result_t StubSend(Slot&, const MarshalContext&) noexcept {
    return results::kOk;
  }
  template <class Slot>
  static void StubRelease(Slot&) noexcept {}
};

// ---- Values reached through a pointer in the slot ----

// The serializer follows `ref`; on the stub side it points at `own`, on the
// proxy side at the caller's variable.
template <class Value, class Storage = Value>
struct PointedSlot {
  Value* ref;
  Storage own{};
  PointedSlot() noexcept : ref(&own) {}
  PointedSlot(const PointedSlot&) = delete;
  PointedSlot& operator=(const PointedSlot&) = delete;
};

// Value kinds: the value's type, the stub's own storage of it, the parameter
// of an input, and its row.
struct U32 {
  using Value = std::uint32_t;
  using Storage = Value;
  using InParam = std::uint32_t;
  static constexpr FieldDescriptor Row(std::size_t offset) noexcept {
    return ValueRow(wire::kInt32Type, wire::kPointer, offset, sizeof(Value*));
  }
};

struct Bool {
  using Value = bool;
  using Storage = Value;
  using InParam = bool;
  static constexpr FieldDescriptor Row(std::size_t offset) noexcept {
    return ValueRow(wire::kBoolType, wire::kPointer, offset, sizeof(Value*));
  }
};

struct WideString {
  using Value = wstring_t;
  using Storage = Value;
  using InParam = const wstring_t&;
  static constexpr FieldDescriptor Row(std::size_t offset) noexcept {
    return ValueRow(wire::kWideType, wire::kPointer, offset, sizeof(Value*));
  }
};

// 16 bytes taken as they lie (the serializer's byte range of the id).
struct Id16 {
  using Value = ReceiverId;
  using Storage = Value;
  using InParam = const ReceiverId&;
  static_assert(sizeof(ReceiverId) == kIdSize);
  static constexpr FieldDescriptor Row(std::size_t offset) noexcept {
    return ValueRow(wire::kByteType, wire::kIdFlags, offset, kIdSize);
  }
};

struct WideStringList {
  using Value = std::vector<wstring_t>;
  using Storage = Value;
  using InParam = const Value&;
  static constexpr FieldDescriptor Row(std::size_t offset) noexcept {
    return ValueRow(wire::kWideType, wire::kVectorFlags, offset, sizeof(Value),
                    &kVectorOperations<wstring_t>);
  }
};

// A vector of described records. The row names the element descriptor, so
// elements are found even when no registry of the serializer holds their
// type.
template <class T>
struct RecordList {
  using Value = std::vector<T>;
  using Storage = Value;
  using InParam = const Value&;
  static constexpr FieldDescriptor Row(std::size_t offset) noexcept {
    FieldDescriptor row = ValueRow(SerializationIdOf<T>(), wire::kRecordVectorFlags, offset,
                                   sizeof(Value), &kVectorOperations<T>);
    row.descriptor = DescriptorOf<T>();
    return row;
  }
};

using ScheduleList = RecordList<ScheduleDescriptor>;

// A schedule of any kind (a ScheduleBase or a type derived from it). The
// stub owns what it reads; the caller's object is read into in place when
// the reply has the same kind, and replaced otherwise.
struct Schedule {
  using Value = AnyObject;
  using Storage = AnyObjectPtr;
  using InParam = const AnyObject&;
  static constexpr FieldDescriptor Row(std::size_t offset) noexcept {
    return ValueRow(SerializationIdOf<ScheduleBase>(), wire::kAnyObjectFlags, offset,
                    sizeof(AnyObject));
  }
};

template <class Kind>
struct In : PositionDefaults {
  using Slot = PointedSlot<typename Kind::Value, typename Kind::Storage>;
  using Param = typename Kind::InParam;
  static constexpr FieldDescriptor RequestRow(std::size_t offset) noexcept {
    return Kind::Row(offset);
  }
  static constexpr FieldDescriptor ReplyRow(std::size_t offset) noexcept {
    return PlaceholderRow(offset);
  }
  static void Bind(Slot& slot, Param param) noexcept {
    // The request is only read from: the caller's value is not copied.
    if constexpr (std::is_reference_v<Param>)
      slot.ref = const_cast<typename Kind::Value*>(&param);
    else
      slot.own = param;
  }
  static Param StubArg(Slot& slot) noexcept { return *slot.ref; }
};

template <class Kind, bool kInRequest>
struct Outgoing : PositionDefaults {
  using Slot = PointedSlot<typename Kind::Value, typename Kind::Storage>;
  using Param = typename Kind::Storage*;
  static constexpr FieldDescriptor RequestRow(std::size_t offset) noexcept {
    return kInRequest ? Kind::Row(offset) : PlaceholderRow(offset);
  }
  static constexpr FieldDescriptor ReplyRow(std::size_t offset) noexcept {
    return Kind::Row(offset);
  }
  static bool Missing(Param param) noexcept { return param == nullptr; }
  // The reply is read straight into the caller's variable.
  static void Bind(Slot& slot, Param param) noexcept { slot.ref = param; }
  static Param StubArg(Slot& slot) noexcept { return &slot.own; }
};

template <class Kind>
using InOut = Outgoing<Kind, true>;
template <class Kind>
using Out = Outgoing<Kind, false>;

using InId = In<Id16>;

// ---- Interface pointers ----

template <class I>
struct HandleSlot {
  ObjectHandle handle = kNoObject;
  I* object = nullptr;  // proxy: the caller's (not held); stub: held
  I** out = nullptr;    // proxy: the caller's output
};

template <class I>
constexpr FieldDescriptor HandleRow(std::size_t offset) noexcept {
  return ValueRow(wire::kInt64Type, 0, offset, sizeof(ObjectHandle));
}

// An interface pointer the caller hands over: registered with the object
// table on the caller's side, a proxy of it on the other.
template <class I>
struct InHandle : PositionDefaults {
  using Slot = HandleSlot<I>;
  using Param = I*;
  static constexpr FieldDescriptor RequestRow(std::size_t offset) noexcept {
    return HandleRow<I>(offset);
  }
  static constexpr FieldDescriptor ReplyRow(std::size_t offset) noexcept {
    return PlaceholderRow(offset);
  }
  static void Bind(Slot& slot, Param param) noexcept { slot.object = param; }
  static result_t ProxySend(Slot& slot, const MarshalContext& context) noexcept {
    slot.handle = kNoObject;
    if (!slot.object) return results::kOk;
    return context.object_table->RegisterStub(I::kIid, slot.object, &slot.handle);
  }
  static result_t StubReceive(Slot& slot, const MarshalContext& context, IAllocator*) noexcept {
    if (slot.handle == kNoObject) return results::kOk;
    const result_t r = context.object_table->CreateProxy(slot.handle, context.connection, I::kIid,
                                                         reinterpret_cast<void**>(&slot.object));
    if (Failed(r)) slot.object = nullptr;
    return r;
  }
  static Param StubArg(Slot& slot) noexcept { return slot.object; }
  static void StubRelease(Slot& slot) noexcept {
    if (I* object = std::exchange(slot.object, nullptr)) object->Release();
  }
};

// An interface pointer the method returns: registered on the owner's side,
// a proxy of it in the caller's output.
template <class I>
struct OutHandle : PositionDefaults {
  using Slot = HandleSlot<I>;
  using Param = I**;
  static constexpr FieldDescriptor RequestRow(std::size_t offset) noexcept {
    return PlaceholderRow(offset);
  }
  static constexpr FieldDescriptor ReplyRow(std::size_t offset) noexcept {
    return HandleRow<I>(offset);
  }
  static bool Missing(Param param) noexcept { return param == nullptr; }
  static void Bind(Slot& slot, Param param) noexcept {
    slot.out = param;
    *param = nullptr;
  }
  static result_t ProxyReceive(Slot& slot, const MarshalContext& context, IAllocator*) noexcept {
    *slot.out = nullptr;
    if (slot.handle == kNoObject) return results::kOk;
    const result_t r = context.object_table->CreateProxy(slot.handle, context.connection, I::kIid,
                                                         reinterpret_cast<void**>(slot.out));
    if (Failed(r)) *slot.out = nullptr;
    return r;
  }
  static Param StubArg(Slot& slot) noexcept { return &slot.object; }
  static result_t StubSend(Slot& slot, const MarshalContext& context) noexcept {
    slot.handle = kNoObject;
    if (!slot.object) return results::kOk;
    return context.object_table->RegisterStub(I::kIid, slot.object, &slot.handle);
  }
  static void StubRelease(Slot& slot) noexcept {
    if (I* object = std::exchange(slot.object, nullptr)) object->Release();
  }
};

// ---- A vector of 16-byte ids, both ways ----

// On the wire (and so in the slot) the ids are one byte vector of 16 bytes
// each; the method sees them as ReceiverIds.
struct IdVectorSlot {
  ByteVector* ref;
  ByteVector bytes;
  std::vector<ReceiverId>* caller = nullptr;
  std::vector<ReceiverId> ids;
  IdVectorSlot() noexcept : ref(&bytes) {}
  IdVectorSlot(const IdVectorSlot&) = delete;
  IdVectorSlot& operator=(const IdVectorSlot&) = delete;
};

struct InOutIdVector : PositionDefaults {
  using Slot = IdVectorSlot;
  using Param = std::vector<ReceiverId>*;
  static constexpr FieldDescriptor Row(std::size_t offset) noexcept {
    return ValueRow(wire::kByteType, wire::kIdVectorFlags, offset, kIdSize, &kIdVectorOperations);
  }
  static constexpr FieldDescriptor RequestRow(std::size_t offset) noexcept { return Row(offset); }
  static constexpr FieldDescriptor ReplyRow(std::size_t offset) noexcept { return Row(offset); }
  static bool Missing(Param param) noexcept { return param == nullptr; }
  static void Bind(Slot& slot, Param param) noexcept { slot.caller = param; }

  static result_t ProxySend(Slot& slot, const MarshalContext&) noexcept {
    return Flatten(*slot.caller, slot.bytes);
  }
  static result_t ProxyReceive(Slot& slot, const MarshalContext&, IAllocator*) noexcept {
    return Unflatten(slot.bytes, *slot.caller);
  }
  static result_t StubReceive(Slot& slot, const MarshalContext&, IAllocator*) noexcept {
    return Unflatten(slot.bytes, slot.ids);
  }
  static Param StubArg(Slot& slot) noexcept { return &slot.ids; }
  static result_t StubSend(Slot& slot, const MarshalContext&) noexcept {
    return Flatten(slot.ids, slot.bytes);
  }

  static result_t Flatten(const std::vector<ReceiverId>& ids, ByteVector& bytes) noexcept {
    return Guarded(nullptr, nullptr, [&] {
      bytes.resize(ids.size() * kIdSize);
      for (std::size_t i = 0; i < ids.size(); ++i)
        std::memcpy(bytes.data() + i * kIdSize, ids[i].bytes, kIdSize);
      return results::kOk;
    });
  }
  // A count of bytes that is no whole number of ids is not a vector of ids.
  static result_t Unflatten(const ByteVector& bytes, std::vector<ReceiverId>& ids) noexcept {
    if (bytes.size() % kIdSize != 0) return results::kInvalidSize;
    return Guarded(nullptr, nullptr, [&] {
      ids.resize(bytes.size() / kIdSize);
      for (std::size_t i = 0; i < ids.size(); ++i)
        std::memcpy(ids[i].bytes, bytes.data() + i * kIdSize, kIdSize);
      return results::kOk;
    });
  }
};

// ---- A record carried as an object by id ----

// The serializer reads the record in place. A reply that names no record
// leaves the caller's record untouched; a request that names none gives the
// method a default record (its pointer is never null). Data that names a type
// derived from the record's makes a new object, which is not the argument
// and is refused.
template <class T>
struct RecordSlot {
  ObjectById pair{&own, SerializationIdOf<T>()};
  T own{};
  T* caller = nullptr;
  RecordSlot() noexcept = default;
  RecordSlot(const RecordSlot&) = delete;
  RecordSlot& operator=(const RecordSlot&) = delete;
};

// The caller's record goes in the request; with kInReply the reply carries
// it back into the caller's record (the method gets T*), without it the
// method only reads it (const T*).
template <class T, bool kInReply>
struct RecordPosition : PositionDefaults {
  using Slot = RecordSlot<T>;
  using Param = std::conditional_t<kInReply, T*, const T*>;
  static constexpr FieldDescriptor Row(std::size_t offset) noexcept {
    return ValueRow(SerializationIdOf<T>(), wire::kObjectByIdFlags, offset, sizeof(ObjectById));
  }
  static constexpr FieldDescriptor RequestRow(std::size_t offset) noexcept { return Row(offset); }
  static constexpr FieldDescriptor ReplyRow(std::size_t offset) noexcept {
    return kInReply ? Row(offset) : PlaceholderRow(offset);
  }
  static bool Missing(Param param) noexcept { return param == nullptr; }
  static void Bind(Slot& slot, Param param) noexcept {
    // A record that only goes out is only read from.
    slot.caller = const_cast<T*>(param);
    slot.pair.object = slot.caller;
  }
  static result_t ProxyReceive(Slot& slot, const MarshalContext&, IAllocator*) noexcept {
    if constexpr (kInReply)
      return Refuse(slot, slot.caller);
    else
      return results::kOk;
  }
  static result_t StubReceive(Slot& slot, const MarshalContext&, IAllocator*) noexcept {
    const result_t r = Refuse(slot, &slot.own);
    slot.pair = ObjectById{&slot.own, SerializationIdOf<T>()};
    return r;
  }
  static Param StubArg(Slot& slot) noexcept { return static_cast<T*>(slot.pair.object); }

  // The serializer makes a new object only for a type derived from the
  // record's, and no descriptor of this module derives from a carried
  // record: such an object could not even be destroyed as the type it is.
  static result_t Refuse(Slot& slot, T* expected) noexcept {
    if (!slot.pair.object || slot.pair.object == expected) return results::kOk;
    ZUN_INTERNAL_CHECK_FAILED();
    slot.pair.object = nullptr;
    return results::kInvalidType;
  }
};

template <class T>
using InOutRecord = RecordPosition<T, true>;
template <class T>
using InRecord = RecordPosition<T, false>;

}  // namespace zun::remoting::marshal
