// The generated invokers: one class per argument list (methods with the same
// list share it), over an argument structure on the caller's stack.
#pragma once

#include <utility>

#include "remoting/source/core/argument_list.h"
#include "remoting/source/core/method_invoker.h"

namespace zun::remoting::marshal {

// The proxy side sends the request list and receives the reply list.
template <class... P>
class ProxyInvoker final : public MethodInvoker {
 public:
  using Lists = ArgumentLists<P...>;
  using Arguments = typename Lists::Arguments;

  explicit ProxyInvoker(Arguments& arguments, IAllocator* allocator) noexcept
      : arguments_(arguments), allocator_(allocator) {}

  result_t MarshalOutgoing(const MarshalContext& context) noexcept override {
    return Each([&](auto position, auto& slot) {
      return decltype(position)::type::ProxySend(slot, context);
    });
  }
  result_t DemarshalIncoming(const MarshalContext& context) noexcept override {
    return Each([&](auto position, auto& slot) {
      return decltype(position)::type::ProxyReceive(slot, context, allocator_);
    });
  }
  const SerializationDescriptor* GetOutgoingDescriptor() const noexcept override {
    return &Lists::kRequest;
  }
  const SerializationDescriptor* GetIncomingDescriptor() const noexcept override {
    return &Lists::kReply;
  }
  const void* GetOutgoingArguments() const noexcept override { return &arguments_; }
  void* GetIncomingArguments() noexcept override { return &arguments_; }
  void Invoke(IObject*) override {}

 private:
  template <class F>
  result_t Each(F&& step) noexcept {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      result_t r = results::kOk;
      ((Succeeded(r) ? void(r = step(std::type_identity<P>{}, arguments_.template Get<I + 1>()))
                     : void()),
       ...);
      return r;
    }
    (std::index_sequence_for<P...>{});
  }

  Arguments& arguments_;
  IAllocator* allocator_;
};

// The stub side receives the request list, calls the real method and sends
// the reply list. Its destruction releases what the call held.
template <class I, class... P>
class StubInvoker final : public MethodInvoker {
 public:
  using Lists = ArgumentLists<P...>;
  using Arguments = typename Lists::Arguments;
  using Method = result_t (I::*)(typename P::Param...);

  StubInvoker(Arguments& arguments, Method method, IAllocator* allocator) noexcept
      : arguments_(arguments), method_(method), allocator_(allocator) {}
  ~StubInvoker() override {
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      (P::StubRelease(arguments_.template Get<K + 1>()), ...);
    }
    (std::index_sequence_for<P...>{});
  }

  result_t MarshalOutgoing(const MarshalContext& context) noexcept override {
    return Each([&](auto position, auto& slot) {
      return decltype(position)::type::StubSend(slot, context);
    });
  }
  result_t DemarshalIncoming(const MarshalContext& context) noexcept override {
    return Each([&](auto position, auto& slot) {
      return decltype(position)::type::StubReceive(slot, context, allocator_);
    });
  }
  const SerializationDescriptor* GetOutgoingDescriptor() const noexcept override {
    return &Lists::kReply;
  }
  const SerializationDescriptor* GetIncomingDescriptor() const noexcept override {
    return &Lists::kRequest;
  }
  const void* GetOutgoingArguments() const noexcept override { return &arguments_; }
  void* GetIncomingArguments() noexcept override { return &arguments_; }

  // The target is the face of interface I that the stub was made for.
  void Invoke(IObject* target) override {
    I* object = static_cast<I*>(target);
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      arguments_.head.own = (object->*method_)(P::StubArg(arguments_.template Get<K + 1>())...);
    }
    (std::index_sequence_for<P...>{});
  }

 private:
  template <class F>
  result_t Each(F&& step) noexcept {
    return [&]<std::size_t... K>(std::index_sequence<K...>) {
      result_t r = results::kOk;
      ((Succeeded(r) ? void(r = step(std::type_identity<P>{}, arguments_.template Get<K + 1>()))
                     : void()),
       ...);
      return r;
    }
    (std::index_sequence_for<P...>{});
  }

  Arguments& arguments_;
  Method method_;
  IAllocator* allocator_;
};

}  // namespace zun::remoting::marshal
