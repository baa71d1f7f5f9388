// The shared file accessor through the module: a file in a temporary
// directory written twice reads back its second content as version 2, and a
// subscriber hears of both writes from the factory's monitor, which runs on
// a thread of the root's thread manager.
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>

#include "host/steps.h"
#include "zun/file_services/shared_file_accessor.h"

namespace zunhost {
namespace {

// Counts the writes it is told of.
class CountingSubscriber final : public zun::ISharedFileSubscriber {
 public:
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override { return --refs_; }
  zun::result_t QueryInterface(zun::iid_t iid, void** out) override {
    if (iid != 0 && iid != zun::ISharedFileSubscriber::kIid)
      return *out = nullptr, zun::results::kNoInterface;
    *out = this;
    AddRef();
    return zun::results::kOk;
  }
  zun::result_t OnFileWritten(zun::ISharedFileAccessor*) override {
    std::lock_guard guard(lock_);
    ++writes_;
    told_.notify_all();
    return zun::results::kOk;
  }
  // False when fewer than `count` writes were told within `ms`.
  bool WaitForWrites(int count, int ms) {
    std::unique_lock guard(lock_);
    return told_.wait_for(guard, std::chrono::milliseconds(ms), [&] { return writes_ >= count; });
  }
  std::uint32_t refs() const { return refs_; }

 private:
  std::atomic<std::uint32_t> refs_{0};
  std::mutex lock_;
  std::condition_variable told_;
  int writes_ = 0;
};

}  // namespace

void SharedFileRoad(const Module& module, zun::IServiceLocator* root, Steps& steps) {
  auto* factory = Create<zun::ISharedFileAccessorFactory>(
      module, root, steps, zun::class_ids::kSharedFileAccessorFactory,
      "create the shared file accessor factory (0xcfe29d72)");
  if (!factory) return;
  char dir[] = "/tmp/zunhost-shared-XXXXXX";
  CountingSubscriber subscriber;
  if (mkdtemp(dir)) {
    const std::u16string path = Widen(std::string(dir) + "/shared.dat");
    zun::ISharedFileAccessor* accessor = nullptr;
    zun::result_t r = factory->CreateAccessor(path.c_str(), 1000, &accessor);
    if (zun::Succeeded(r)) {
      const bool subscribed = steps.Check("subscribe to the shared file", accessor->Subscribe(&subscriber));
      zun::PodVector<std::uint8_t> data;
      data.push_back('1');
      r = accessor->Write(&data, 0);
      data[0] = '2';
      if (zun::Succeeded(r)) r = accessor->Write(&data, 1);
      zun::PodVector<std::uint8_t> back;
      std::uint32_t version = 0;
      if (zun::Succeeded(r)) r = accessor->Read(&back, &version);
      if (zun::Succeeded(r) && (version != 2 || back.size() != 1 || back[0] != '2'))
        r = zun::results::kUnexpected;
      steps.Check("write a shared file twice and read version 2", r);
      if (subscribed) {
        // The bound only keeps a broken build from hanging the self test.
        steps.Check("the subscriber is told of both writes",
                    subscriber.WaitForWrites(2, 10000) ? zun::results::kOk : zun::results::kTimeout);
        steps.Check("unsubscribe", accessor->Unsubscribe(&subscriber));
      }
      accessor->Release();
    } else {
      steps.Check("create an accessor in a temporary directory", r);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  factory->Release();
  steps.Check("the monitor holds no subscriber",
              subscriber.refs() == 0 ? zun::results::kOk : zun::results::kUnexpected);
}

}  // namespace zunhost
