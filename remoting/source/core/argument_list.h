// The argument structure of a method and its two descriptors.
//
// Position 0 is the method's result; positions 1..n are the arguments, each
// a slot of its position type (argument_positions.h). The structure is one
// standard-layout aggregate, so every row's offset is an offsetof; the
// request and reply descriptors are constant data, one pair per argument
// list, shared by the proxy and the stub of every method with that list.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "remoting/source/core/argument_rows.h"

namespace zun::remoting::marshal {

// Position 0: the result is written by the stub, carried in the reply.
struct ResultSlot {
  result_t* ref;
  result_t own = results::kOk;
  ResultSlot() noexcept : ref(&own) {}
  ResultSlot(const ResultSlot&) = delete;
  ResultSlot& operator=(const ResultSlot&) = delete;

  static constexpr FieldDescriptor RequestRow(std::size_t offset) noexcept {
    return PlaceholderRow(offset);
  }
  static constexpr FieldDescriptor ReplyRow(std::size_t offset) noexcept {
    return ValueRow(wire::kInt32Type, wire::kPointer, offset, sizeof(result_t*));
  }
};

template <class... Slots>
struct SlotList {};

template <class Head, class... Tail>
struct SlotList<Head, Tail...> {
  Head head;
  SlotList<Tail...> tail;

  template <std::size_t I>
  auto& Get() noexcept {
    if constexpr (I == 0)
      return head;
    else
      return tail.template Get<I - 1>();
  }
  template <std::size_t I>
  static constexpr std::size_t OffsetOf() noexcept {
    if constexpr (I == 0)
      return offsetof(SlotList, head);
    else
      return offsetof(SlotList, tail) + SlotList<Tail...>::template OffsetOf<I - 1>();
  }
};

namespace detail {

template <class Arguments, class... P, std::size_t... I>
constexpr std::array<FieldDescriptor, sizeof...(P) + 2> RequestRows(
    std::index_sequence<I...>) noexcept {
  return {{ResultSlot::RequestRow(Arguments::template OffsetOf<0>()),
           P::RequestRow(Arguments::template OffsetOf<I + 1>())..., kEndFieldRow}};
}

template <class Arguments, class... P, std::size_t... I>
constexpr std::array<FieldDescriptor, sizeof...(P) + 2> ReplyRows(
    std::index_sequence<I...>) noexcept {
  return {{ResultSlot::ReplyRow(Arguments::template OffsetOf<0>()),
           P::ReplyRow(Arguments::template OffsetOf<I + 1>())..., kEndFieldRow}};
}

}  // namespace detail

// Argument structures have no serialization id of their own (the bytes
// carry unique_id 0) and are never created by the serializer.
inline constexpr std::uint32_t kArgumentsId = 0;

template <class... P>
struct ArgumentLists {
  using Arguments = SlotList<ResultSlot, typename P::Slot...>;
  static_assert(std::is_standard_layout_v<Arguments>, "offsets of argument slots need offsetof");

  static constexpr auto kRequestRows =
      detail::RequestRows<Arguments, P...>(std::index_sequence_for<P...>{});
  static constexpr auto kReplyRows =
      detail::ReplyRows<Arguments, P...>(std::index_sequence_for<P...>{});
  static constexpr SerializationDescriptor kRequest{kArgumentsId, "request", sizeof(Arguments),
                                                    kRequestRows.data(), nullptr};
  static constexpr SerializationDescriptor kReply{kArgumentsId, "reply", sizeof(Arguments),
                                                  kReplyRows.data(), nullptr};
};

}  // namespace zun::remoting::marshal
