#include "zun/source/system/root/root_service_locator.h"
#include "zun/source/system/root/tests/root_test_support.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "serialization/source/serialization_factory.h"
#include "zun/rtl/static_factory.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/serialization/binary_serializer.h"
#include "zun/serialization/thread_settings.h"
#include "zun/source/system/allocators_factory.h"
#include "zun/source/system/sync_objects/sync_objects_getter.h"
#include "zun/source/system/threads/threads_factory.h"
#include "zun/source/system/timer/timer_factory.h"
#include "zun/source/system/tracer.h"
#include "zun/system/allocators.h"
#include "zun/system/sync_objects.h"
#include "zun/system/threads.h"
#include "zun/system/timer.h"

namespace zun::services {
namespace {

using testing_root::kGetters;

InterfacePtr<IServiceLocator> MakeRoot() {
  void* out = nullptr;
  EXPECT_EQ(RootServiceLocator::Create(nullptr, kGetters, IServiceLocator::kIid, &out),
            results::kOk);
  return InterfacePtr<IServiceLocator>::Adopt(static_cast<IServiceLocator*>(out));
}

template <class I>
InterfacePtr<I> Get(IServiceLocator* locator, iid_t iid = I::kIid) {
  InterfacePtr<I> out;
  EXPECT_EQ(locator->GetInterface(iid, 0, out.OutVoid()), results::kOk) << std::hex << iid;
  return out;
}

class RootTest : public ::testing::Test {
 protected:
  void SetUp() override { live_before_ = LiveObjects::Count(); }
  void TearDown() override { EXPECT_EQ(LiveObjects::Count(), live_before_); }
  std::uint32_t live_before_ = 0;
};

TEST_F(RootTest, StandardServicesAreTheSameObjectEveryTime) {
  InterfacePtr<IServiceLocator> root = MakeRoot();
  for (iid_t id :
       {service_ids::kThreadPool1, service_ids::kSyncObjectsFactory,
        service_ids::kAllocatorsFactory, IAllocator::kIid, ITracer::kIid, IThreadManager::kIid}) {
    InterfacePtr<IObject> first = Get<IObject>(root.get(), id);
    InterfacePtr<IObject> second = Get<IObject>(root.get(), id);
    EXPECT_TRUE(first && first == second) << std::hex << id;
  }
  // Services of components this build lacks are absent, not fatal.
  InterfacePtr<IObject> none;
  EXPECT_EQ(root->GetInterface(service_ids::kStorageSerializer, 0, none.OutVoid()),
            results::kNoInterface);
}

TEST_F(RootTest, TimerIsCreatedOnFirstDemand) {
  InterfacePtr<IServiceLocator> root = MakeRoot();
  InterfacePtr<ITimer> first = Get<ITimer>(root.get());
  InterfacePtr<ITimer> second = Get<ITimer>(root.get());
  EXPECT_TRUE(first && first == second);
}

// Signals when it has run.
class Signal final : public HeapObject<Signal, ITask> {
 public:
  void Run(void*) noexcept override {
    std::lock_guard guard(lock_);
    ++runs_;
    changed_.notify_all();
  }
  void WaitForRuns(int n) {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return runs_ >= n; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int runs_ = 0;
};

TEST_F(RootTest, PoolAndTimerRunTasks) {
  InterfacePtr<IServiceLocator> root = MakeRoot();
  auto pooled = InterfacePtr<Signal>::Adopt(new Signal());
  auto timed = InterfacePtr<Signal>::Adopt(new Signal());
  InterfacePtr<IThreadPool1> pool = Get<IThreadPool1>(root.get());
  ASSERT_EQ(pool->AddTask(pooled.get(), 0), results::kOk);
  pooled->WaitForRuns(1);
  InterfacePtr<ITimer> timer = Get<ITimer>(root.get());
  ASSERT_EQ(timer->Set(timed.get(), 1), results::kOk);
  timed->WaitForRuns(1);
}

TEST_F(RootTest, BinarySerializerFindsTheModulesDescriptors) {
  InterfacePtr<IServiceLocator> root = MakeRoot();
  InterfacePtr<IMetaInfoRegistry> registry = Get<IMetaInfoRegistry>(root.get());
  const SerializationDescriptor* descriptor = nullptr;
  ASSERT_EQ(registry->GetMetaInfo(ThreadManagerSettings::kSerializationId, &descriptor),
            results::kOk);

  InterfacePtr<IBinarySerializer> serializer = Get<IBinarySerializer>(root.get());
  const ThreadManagerSettings written{7, 60000};
  std::uint8_t* bytes = nullptr;
  std::uint32_t size = 0;
  InterfacePtr<IAllocator> allocator = Get<IAllocator>(root.get());
  ASSERT_EQ(
      serializer->Serialize(ObjectRef{&written, descriptor}, allocator.get(), &bytes, &size, 0),
      results::kOk);
  ThreadManagerSettings read{};
  void* target = &read;
  EXPECT_EQ(serializer->Deserialize(bytes, size, &target, descriptor), results::kOk);
  EXPECT_EQ(read.maximumThreads, 7u);
  EXPECT_EQ(read.idleTimeout, 60000u);
  allocator->Free(bytes);
}

class AnswerAll final : public testing::StackObject<IServiceLocator> {
 public:
  result_t GetInterface(iid_t iid, std::uint32_t, void** out) override {
    asked = iid;
    if (iid != answers) return *out = nullptr, results::kNoInterface;
    *out = static_cast<IObject*>(this);
    AddRef();
    return results::kOk;
  }
  iid_t answers = 0;
  iid_t asked = 0;
};

class Service final : public testing::StackObject<IObject> {
 public:
  result_t QueryInterface(iid_t, void** out) override {
    *out = this;
    AddRef();
    return results::kOk;
  }
};

TEST_F(RootTest, FurtherLocatorsComeBeforeTheServicesRegistry) {
  AnswerAll further;
  Service registered;
  further.answers = 0x5001;
  {
    InterfacePtr<IServiceLocator> root = MakeRoot();
    InterfacePtr<IRootLocatorInternal> internal = Get<IRootLocatorInternal>(root.get());
    ASSERT_EQ(internal->AddLocator(&further), results::kOk);
    InterfacePtr<IServicesRegistry> services = Get<IServicesRegistry>(root.get());
    const std::uint32_t ids[] = {0x5001, 0x5002};
    ASSERT_EQ(services->RegisterServices(1, ids, 2, &registered), results::kOk);

    EXPECT_EQ(Get<IObject>(root.get(), 0x5001).get(), static_cast<IObject*>(&further));
    EXPECT_EQ(Get<IObject>(root.get(), 0x5002).get(), &registered);
    EXPECT_EQ(further.asked, 0x5002u);
    InterfacePtr<IObject> none;
    EXPECT_EQ(root->GetInterface(0x5003, 0, none.OutVoid()), results::kNoInterface);
  }
  // The root let go of everything it held.
  EXPECT_EQ(further.refs(), 0u);
  EXPECT_EQ(registered.refs(), 0u);
}

TEST_F(RootTest, ClosingRefusesServicesButKeepsTheEmbeddedOnes) {
  InterfacePtr<IServiceLocator> root = MakeRoot();
  InterfacePtr<IShutdown> stop;
  ASSERT_EQ(root.As(stop), results::kOk);
  ASSERT_EQ(stop->Shutdown(), results::kOk);
  InterfacePtr<IObject> out;
  EXPECT_EQ(root->GetInterface(service_ids::kThreadPool1, 0, out.OutVoid()),
            results::kInvalidState);
  EXPECT_EQ(root->GetInterface(0x7777, 0, out.OutVoid()), results::kInvalidState);
  EXPECT_TRUE(Get<IAllocator>(root.get()));
  EXPECT_TRUE(Get<IRootFactoryRegistry>(root.get()));
}

TEST_F(RootTest, ParentGivesAllocatorAndTracer) {
  testing::TestLocator parent;
  {
    void* out = nullptr;
    ASSERT_EQ(RootServiceLocator::Create(&parent, kGetters, IServiceLocator::kIid, &out),
              results::kOk);
    auto root = InterfacePtr<IServiceLocator>::Adopt(static_cast<IServiceLocator*>(out));
    EXPECT_EQ(Get<IAllocator>(root.get()).get(), static_cast<IAllocator*>(&parent.allocator));
    EXPECT_EQ(Get<ITracer>(root.get()).get(), static_cast<ITracer*>(&parent.tracer));
  }
  EXPECT_EQ(parent.outstanding(), 0u);
}

}  // namespace
}  // namespace zun::services
