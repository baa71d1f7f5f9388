// What the core's tests share: the remoting test services, a scripted
// connection, and a small interface written with the method bindings.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "remoting/source/core/interface_bindings.h"
#include "remoting/source/core/tests/scripted_connection.h"
#include "remoting/source/testing/remoting_services.h"
#include "zun/remoting/remoting_results.h"
#include "zun/rtl/live_objects.h"

namespace zun::remoting::testing {

struct ICounter : IObject {
  static constexpr iid_t kIid = 0x0c0ffee1;
  virtual result_t Add(std::uint32_t amount, std::uint32_t* total) = 0;
  virtual result_t Find(const ReceiverId& id, IScheduleReceiver** receiver) = 0;

 protected:
  ~ICounter() = default;
};

namespace counter_ps {
using namespace marshal;
using Methods = MethodTable<ICounter, Method<&ICounter::Add, In<U32>, InOut<U32>>,
                            Method<&ICounter::Find, InId, OutHandle<IScheduleReceiver>>>;
}  // namespace counter_ps

class CounterProxy final : public marshal::InterfaceProxy<CounterProxy, counter_ps::Methods> {
 public:
  result_t Add(std::uint32_t amount, std::uint32_t* total) noexcept override {
    return Call<0>(amount, total);
  }
  result_t Find(const ReceiverId& id, IScheduleReceiver** receiver) noexcept override {
    return Call<1>(id, receiver);
  }
};
using CounterStub = marshal::InterfaceStub<counter_ps::Methods>;

// The real object behind a counter stub.
class FakeCounter final : public zun::testing::StackObject<ICounter> {
 public:
  result_t Add(std::uint32_t amount, std::uint32_t* total) override {
    if (throw_next) throw std::runtime_error("counter broke");
    last_amount = amount;
    *total += amount;
    return answer;
  }
  result_t Find(const ReceiverId& id, IScheduleReceiver** receiver) override {
    last_id = id;
    *receiver = found;
    if (found) found->AddRef();
    return answer;
  }
  result_t answer = results::kOk;
  bool throw_next = false;
  std::uint32_t last_amount = 0;
  ReceiverId last_id;
  IScheduleReceiver* found = nullptr;
};

class FakeReceiver final : public zun::testing::StackObject<IScheduleReceiver> {
 public:
  result_t ProcessScheduleEvent(std::uint32_t schedule_id) override {
    last_schedule = schedule_id;
    return answer;
  }
  std::uint32_t last_schedule = 0;
  result_t answer = results::kOk;
};

class CoreTest : public ::testing::Test {
 protected:
  static constexpr ObjectHandle kHandle = 7;

  void SetUp() override {
    live_ = LiveObjects::Count();
    ASSERT_EQ(locator_.Start(), results::kOk);
  }
  void TearDown() override {
    locator_.Stop();
    EXPECT_EQ(LiveObjects::Count(), live_);
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
    EXPECT_EQ(connection_.refs(), 0u);
  }

  ProxyCreationContext ProxyContext(ObjectHandle handle = kHandle) {
    return {&locator_,        &locator_.allocator,
            &locator_.tracer, locator_.serializer.get(),
            &connection_,     handle};
  }
  StubCreationContext StubContext(IObject* object) {
    return {&locator_, &locator_.allocator, &locator_.tracer, locator_.serializer.get(), object};
  }
  template <class Proxy, class I>
  InterfacePtr<I> MakeProxy(ObjectHandle handle = kHandle) {
    void* out = nullptr;
    EXPECT_EQ(Proxy::Create(ProxyContext(handle), &out), results::kOk);
    return InterfacePtr<I>::Adopt(static_cast<I*>(out));
  }
  template <class Stub>
  InterfacePtr<IStub> MakeStub(IObject* object) {
    IStub* out = nullptr;
    EXPECT_EQ(Stub::Create(StubContext(object), &out), results::kOk);
    return InterfacePtr<IStub>::Adopt(out);
  }

  // Lines the tracer kept at `level`.
  std::vector<std::string> Lines(std::uint32_t level) {
    std::vector<std::string> out;
    for (const auto& line : locator_.tracer.lines())
      if (line.level == level) out.push_back(line.text);
    return out;
  }

  RemotingLocator locator_;
  ScriptedConnection connection_;
  std::uint32_t live_ = 0;
};

}  // namespace zun::remoting::testing
