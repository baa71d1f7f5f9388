// Unloading the module the moment zunCanUnloadModule allows it, while the
// module's own threads wind down: a thread that let go of the module's last
// object still runs the module's code for a while, and the module must stay
// loaded until it has ended. Unloading under such a thread faults only now
// and then, so each round also asks directly whether the thread has ended.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "zun/module.h"
#include "zun/rtl/object.h"
#include "zun/system/root_locator.h"
#include "zun/system/threads.h"

namespace {

// Threads that ran a ReleaseRootTask and have ended: a thread-local object's
// destructor runs as the thread exits, after every instruction of the
// module's thread body.
std::atomic<int> g_task_threads_ended{0};

struct CountsItsThreadsEnd {
  bool armed = false;
  ~CountsItsThreadsEnd() {
    if (armed) g_task_threads_ended.fetch_add(1);
  }
};
thread_local CountsItsThreadsEnd t_counts_its_end;

// Lets go of the root (its last reference) inside its run, once the test has
// let go of everything else.
class ReleaseRootTask final : public zun::HeapObject<ReleaseRootTask, zun::ITask> {
 public:
  ReleaseRootTask(zun::IServiceLocator* root, const std::atomic<bool>& go) : root_(root), go_(go) {}

  void Run(void*) override {
    while (!go_.load()) std::this_thread::yield();
    t_counts_its_end.armed = true;
    root_->Release();
  }

 private:
  zun::IServiceLocator* const root_;
  const std::atomic<bool>& go_;
};

// One round: load, start a pool task that ends the root, unload as soon as
// the module says it may go. False when a step failed (reported).
bool LoadEndOnAPoolThreadAndUnload(int round) {
  void* module = dlopen(ZUN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(module, nullptr) << dlerror();
  if (!module) return false;
  auto get = reinterpret_cast<zunGetObjectFactory_t>(dlsym(module, "zunGetObjectFactory"));
  auto can_unload = reinterpret_cast<zunCanUnloadModule_t>(dlsym(module, "zunCanUnloadModule"));

  zun::IObjectFactory* factory = nullptr;
  void* raw = nullptr;
  EXPECT_EQ(get(nullptr, zun::class_ids::kRootServiceLocator, &factory), zun::results::kOk);
  EXPECT_EQ(factory->CreateInstance(nullptr, zun::IServiceLocator::kIid, &raw), zun::results::kOk);
  auto* root = static_cast<zun::IServiceLocator*>(raw);
  EXPECT_EQ(root->GetInterface(zun::service_ids::kThreadPool1, 0, &raw), zun::results::kOk);
  auto* pool = static_cast<zun::IThreadPool1*>(raw);

  std::atomic<bool> go{false};
  auto* task = new ReleaseRootTask(root, go);
  EXPECT_EQ(pool->AddTask(task, 0), zun::results::kOk);
  task->Release();
  pool->Release();
  go = true;

  // Poll, and unload the moment the answer is 0.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (can_unload() != zun::results::kOk) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the module never became unloadable";
      return false;
    }
    std::this_thread::yield();
  }
  // The thread that ended the root is done with the module's code.
  EXPECT_EQ(g_task_threads_ended.load(), round + 1);
  EXPECT_EQ(dlclose(module), 0);

  // Really gone, so that a thread still in its code would have faulted.
  if (void* still = dlopen(ZUN_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD)) {
    dlclose(still);
    ADD_FAILURE() << "the module stayed loaded";
    return false;
  }
  return true;
}

TEST(ModuleUnload, ARootEndedOnAPoolThreadKeepsTheModuleUntilTheThreadIsDone) {
  for (int round = 0; round < 300; ++round) {
    ASSERT_TRUE(LoadEndOnAPoolThreadAndUnload(round)) << "round " << round;
  }
}

// A class whose factory has a tear-down (the console trace channel): the
// tear-down belongs to the module's image and runs when it unloads. Were it
// left to the process's exit, the exit would call into unmapped code; the
// process then ends with a fault after every test passed.
TEST(ModuleUnload, AFactoryTearDownGoesWithTheModuleNotWithTheProcess) {
  constexpr zun::clsid_t kConsoleChannel = 0x45d26b24;
  void* module = dlopen(ZUN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto get = reinterpret_cast<zunGetObjectFactory_t>(dlsym(module, "zunGetObjectFactory"));
  zun::IObjectFactory* factory = nullptr;
  ASSERT_EQ(get(nullptr, kConsoleChannel, &factory), zun::results::kOk);
  ASSERT_NE(factory, nullptr);
  ASSERT_EQ(dlclose(module), 0);
  void* still = dlopen(ZUN_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(still, nullptr) << "the module stayed loaded";
  if (still) dlclose(still);
}

}  // namespace
