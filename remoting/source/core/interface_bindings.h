// Proxies and stubs written from a table of method bindings.
//
//   using SchedulerMethods = MethodTable<IScheduler,
//       Method<&IScheduler::AttachReceiver, InId, InHandle<IScheduleReceiver>>,
//       Method<&IScheduler::DetachReceiver, InId>, ...>;
//
//   class SchedulerProxy final : public InterfaceProxy<SchedulerProxy, SchedulerMethods> {
//    public:
//     result_t AttachReceiver(const ReceiverId& id, IScheduleReceiver* r) noexcept override {
//       return Call<0>(id, r);
//     }
//     ...
//   };
//   InterfaceStub<SchedulerMethods>  // the stub, nothing to write
//
// A binding's index in the table is its method id. Each binding checks at
// compile time that its positions are the method's parameters.
#pragma once

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/check/internal_check.h"
#include "remoting/source/core/argument_positions.h"
#include "remoting/source/core/method_invokers.h"
#include "remoting/source/core/proxy_calls.h"
#include "remoting/source/core/remote_proxy.h"
#include "remoting/source/core/remote_stub.h"
#include "remoting/source/core/stub_calls.h"
#include "zun/remoting/remoting_results.h"

namespace zun::remoting::marshal {

namespace detail {
template <class M>
struct MemberOf;
template <class C, class... A>
struct MemberOf<result_t (C::*)(A...)> {
  using Class = C;
};
}  // namespace detail

template <auto kMethod, class... P>
struct Method {
  using Interface = typename detail::MemberOf<decltype(kMethod)>::Class;
  static_assert(std::is_same_v<decltype(kMethod), result_t (Interface::*)(typename P::Param...)>,
                "the positions are not the method's parameters");

  // The generated proxy method: the structure on the stack, bound to the
  // caller's arguments; on success the method's own result.
  static result_t ProxyCall(ProxyBase& base, std::uint16_t method_id,
                            typename P::Param... params) noexcept {
    if ((P::Missing(params) || ...)) {
      ZUN_INTERNAL_CHECK_FAILED();
      return results::kInvalidArgument;
    }
    typename ArgumentLists<P...>::Arguments arguments;
    // A reply that ends before its result (the serializer takes data that
    // ends early) must not read as success.
    arguments.head.own = kReplyUnusable;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (P::Bind(arguments.template Get<I + 1>(), params), ...);
    }
    (std::index_sequence_for<P...>{});
    ProxyInvoker<P...> invoker(arguments, base.allocator());
    const result_t r = SyncMethodProxy(invoker, {Interface::kIid, method_id}, base);
    return Failed(r) ? r : arguments.head.own;
  }

  // The generated stub invoker: an empty structure, filled from the request.
  static result_t StubCall(StubBase& stub, std::uint16_t method_id, const std::uint8_t* request,
                           std::uint32_t request_size, ByteVector* reply,
                           RemoteConnection* connection) noexcept {
    typename ArgumentLists<P...>::Arguments arguments;
    StubInvoker<Interface, P...> invoker(arguments, kMethod, stub.allocator());
    return InvokeAbstractedMethod(connection, invoker, stub, {Interface::kIid, method_id}, request,
                                  request_size, reply, stub.target());
  }
};

template <class I, class... M>
struct MethodTable {
  using Interface = I;
  static_assert((std::is_same_v<typename M::Interface, I> && ...));
  static constexpr std::size_t kCount = sizeof...(M);
  template <std::size_t N>
  using At = std::tuple_element_t<N, std::tuple<M...>>;

  using StubEntry = result_t (*)(StubBase&, std::uint16_t, const std::uint8_t*, std::uint32_t,
                                 ByteVector*, RemoteConnection*) noexcept;
  static constexpr StubEntry kStubEntries[] = {&M::StubCall...};
};

// The proxy frame of a table's interface; Derived overrides each method with
// `return Call<method id>(arguments...);`.
template <class Derived, class Table>
class InterfaceProxy : public RemoteProxy<Derived, typename Table::Interface> {
 protected:
  template <std::size_t N, class... A>
  result_t Call(A&&... arguments) noexcept {
    static_assert(N < Table::kCount);
    return Table::template At<N>::ProxyCall(this->base_, static_cast<std::uint16_t>(N),
                                            std::forward<A>(arguments)...);
  }
};

// The stub of a table's interface: ordinary method ids go to their binding,
// every other id to the special methods.
template <class Table>
class InterfaceStub final : public RemoteStub<InterfaceStub<Table>> {
 public:
  explicit InterfaceStub(const StubCreationContext& context) noexcept
      : RemoteStub<InterfaceStub<Table>>(context) {}

  result_t Invoke(std::uint16_t method_id, const std::uint8_t* request, std::uint32_t request_size,
                  ByteVector* reply, RemoteConnection* connection) noexcept override {
    StubBase& stub = this->base_;
    if (method_id < Table::kCount)
      return Table::kStubEntries[method_id](stub, method_id, request, request_size, reply,
                                            connection);
    return InvokeSpecialMethod(stub, {Table::Interface::kIid, method_id}, request, request_size,
                               reply, connection, stub.target());
  }
};

// The PSInterfaceEntry of a table's interface with its proxy class.
template <class Proxy, class Table>
inline constexpr PSInterfaceEntry kInterfaceEntry{&Proxy::Create, &InterfaceStub<Table>::Create,
                                                  Table::Interface::kIid};

}  // namespace zun::remoting::marshal
