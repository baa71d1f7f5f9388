// What the scheduler's tests share: a real root service locator whose
// persistent storage is an XML file in a temp directory, a channel on the
// root's tracer that keeps every line, a clock that stands still until
// moved, and a receiver that records its calls and can block inside one.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data_storage/storage_component/storage_factory_getter.h"
#include "host/storage/file_persistent_storage.h"
#include "platform/thread/thread_id.h"
#include "zun/data_storage/date_time.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/live_objects.h"
#include "zun/rtl/object.h"
#include "zun/source/scheduler/scheduler_front.h"
#include "zun/source/scheduler/scheduler_getter.h"
#include "zun/source/scheduler/schedules/time_source.h"
#include "zun/source/scheduler/testing/test_clock.h"
#include "zun/source/system/root/root_service_locator.h"
#include "zun/source/system/root/tests/root_test_support.h"
#include "zun/system/root_locator.h"
#include "zun/system/scheduler.h"
#include "zun/rtl/trace.h"

namespace zun::scheduler::testing {

inline ReceiverId Receiver(std::uint8_t first) {
  ReceiverId id;
  id.bytes[0] = first;
  id.bytes[15] = 0x5C;
  return id;
}

// A record as the scheduler takes it; the scheduler copies it.
template <class Schedule>
AnyObject Hold(const Schedule& schedule) {
  return AnyObject{const_cast<Schedule*>(&schedule), ZunDescriptorOf(&schedule), nullptr};
}

// Keeps the message of every line the root's tracer writes.
class TraceLines final : public HeapObject<TraceLines, ITraceChannel> {
 public:
  struct Line {
    std::uint32_t level;
    std::string text;
  };

  result_t Write(const TraceRecord& record) noexcept override {
    std::lock_guard guard(lock_);
    lines_.push_back({record.level, std::string(record.message_begin, record.message_end)});
    return results::kOk;
  }
  std::vector<Line> lines() const {
    std::lock_guard guard(lock_);
    return lines_;
  }
  // Lines that contain `part`.
  int Count(const std::string& part) const {
    int n = 0;
    for (const Line& line : lines()) n += line.text.find(part) != std::string::npos;
    return n;
  }
  int CountExactly(const std::string& text) const {
    int n = 0;
    for (const Line& line : lines()) n += line.text == text;
    return n;
  }
  // The first line that contains `part`, or null.
  std::optional<Line> Find(const std::string& part) const {
    for (const Line& line : lines()) {
      if (line.text.find(part) != std::string::npos) return line;
    }
    return std::nullopt;
  }

 private:
  mutable std::mutex lock_;
  std::vector<Line> lines_;
};

// Records its calls; can hold a call inside until released.
class TestReceiver final : public HeapObject<TestReceiver, IScheduleReceiver> {
 public:
  struct Call {
    std::uint32_t schedule_id;
    std::uint32_t thread_id;
  };

  explicit TestReceiver(result_t answer = results::kOk) : answer_(answer) {}

  result_t ProcessScheduleEvent(std::uint32_t schedule_id) noexcept override {
    std::unique_lock lock(lock_);
    calls_.push_back({schedule_id, platform::GetCurrentThreadId()});
    changed_.notify_all();
    if (hold_) {
      ++held_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return !hold_; });
    }
    ++returned_;
    changed_.notify_all();
    if (on_call_) on_call_();
    return answer_;
  }

  // Calls that come from now on stay inside until Unblock.
  void Block() {
    std::lock_guard guard(lock_);
    hold_ = true;
  }
  void Unblock() {
    std::lock_guard guard(lock_);
    hold_ = false;
    changed_.notify_all();
  }
  bool WaitForCalls(std::size_t n, std::chrono::milliseconds bound) {
    std::unique_lock lock(lock_);
    return changed_.wait_for(lock, bound, [&] { return calls_.size() >= n; });
  }
  bool WaitUntilHeld(std::chrono::milliseconds bound) {
    std::unique_lock lock(lock_);
    return changed_.wait_for(lock, bound, [&] { return held_ > 0; });
  }
  std::vector<Call> calls() const {
    std::lock_guard guard(lock_);
    return calls_;
  }
  int returned() const {
    std::lock_guard guard(lock_);
    return returned_;
  }
  // Runs after each call's record is kept (outside no lock of the scheduler).
  void set_on_call(std::function<void()> f) { on_call_ = std::move(f); }

 private:
  const result_t answer_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
  bool hold_ = false;
  int held_ = 0;
  int returned_ = 0;
  std::function<void()> on_call_;
};

inline result_t StorageGetter(IServiceLocator* locator, clsid_t class_id,
                              IObjectFactory** factory) {
  return data_storage::GetObjectFactory(locator, class_id, factory);
}
inline constexpr services::RootGetters kGetters{&services::testing_root::SystemGetter,
                                                &StorageGetter};

// A root service locator with the storage component and, unless told
// otherwise, a persistent storage over `schedules.xml` in a temp directory
// of its own. Checks at the end that every object of the module went.
class SchedulerWorld {
 public:
  explicit SchedulerWorld(bool with_storage = true) : live_before_(LiveObjects::Count()) {
    dir_ = std::filesystem::temp_directory_path() /
           ("scheduler_test_" + std::to_string(platform::GetCurrentProcessId()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    const std::string file = (dir_ / "schedules.xml").string();
    path_.assign(file.begin(), file.end());
    OpenRoot(with_storage);
  }
  ~SchedulerWorld() {
    CloseRoot();
    std::filesystem::remove_all(dir_);
    EXPECT_EQ(LiveObjects::Count(), live_before_);
  }
  SchedulerWorld(const SchedulerWorld&) = delete;
  SchedulerWorld& operator=(const SchedulerWorld&) = delete;

  // A new root over the same file, as a process that starts again.
  void Restart() {
    CloseRoot();
    OpenRoot(true);
  }

  IServiceLocator* root() const { return root_.get(); }
  TraceLines& trace() const { return *trace_; }
  std::string FileText() const {
    std::ifstream in(dir_ / "schedules.xml", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The front through the module's road: the getter's factory, the system
  // clock.
  InterfacePtr<IScheduler> CreateThroughFactory(result_t* result = nullptr) {
    IObjectFactory* factory = nullptr;
    EXPECT_EQ(GetObjectFactory(class_ids::kScheduler, &factory), results::kOk);
    InterfacePtr<IScheduler> scheduler;
    const result_t r = factory->CreateInstance(root(), IScheduler::kIid, scheduler.OutVoid());
    if (result)
      *result = r;
    else
      EXPECT_EQ(r, results::kOk);
    return scheduler;
  }
  // The front on `clock`.
  InterfacePtr<IScheduler> Create(TimeSource& clock) {
    SchedulerFront* front = nullptr;
    EXPECT_EQ(CreateObject(root(), &front, clock), results::kOk);
    InterfacePtr<IScheduler> scheduler(front);
    if (front) front->Release();
    return scheduler;
  }

 private:
  void OpenRoot(bool with_storage) {
    void* out = nullptr;
    ASSERT_EQ(services::RootServiceLocator::Create(nullptr, kGetters, IServiceLocator::kIid, &out),
              results::kOk);
    root_ = InterfacePtr<IServiceLocator>::Adopt(static_cast<IServiceLocator*>(out));
    trace_ = InterfacePtr<TraceLines>::Adopt(new TraceLines());
    InterfacePtr<ITracer> tracer;
    ASSERT_EQ(root_->GetInterface(ITracer::kIid, 0, tracer.OutVoid()), results::kOk);
    InterfacePtr<ITracerSettings> settings;
    ASSERT_EQ(tracer.As(settings), results::kOk);
    ASSERT_EQ(settings->SetChannel(trace_.get()), results::kOk);
    if (!with_storage) return;
    InterfacePtr<IServiceLocator> provider;
    ASSERT_EQ(zunhost::CreateFilePersistentStorage(root_.get(), path_.c_str(), provider.Out()),
              results::kOk);
    ASSERT_EQ(AddLocatorToRoot(root_.get(), provider.get()), results::kOk);
  }
  void CloseRoot() {
    root_.reset();
    trace_.reset();
  }

  const std::uint32_t live_before_;
  std::filesystem::path dir_;
  std::u16string path_;
  InterfacePtr<IServiceLocator> root_;
  InterfacePtr<TraceLines> trace_;
};

template <class I>
InterfacePtr<I> Face(const InterfacePtr<IScheduler>& scheduler) {
  InterfacePtr<I> face;
  EXPECT_EQ(scheduler.As(face), results::kOk);
  return face;
}

}  // namespace zun::scheduler::testing
