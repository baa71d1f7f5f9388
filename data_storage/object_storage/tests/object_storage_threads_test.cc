// One object storage from four threads, over an XML node and over a
// registry node: every thread's objects come back as it saved them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "data_storage/object_storage/object_storage_factory.h"
#include "data_storage/object_storage/tests/object_records.h"
#include "data_storage/registry_storage/registry_storage_factory.h"
#include "data_storage/xml_storage/xml_storage.h"
#include "platform/registry/registry_location.h"
#include "platform/thread/thread_id.h"

namespace zun::data_storage {
namespace {

using testing::MakeProbe;
using testing::Probe;
using Node = InterfacePtr<IStorageNode>;

// Exercise relies on at least three rounds, so that every slot is written.
constexpr int kThreads = 4;
constexpr int kRounds = 25;

// Key(2, 1) is "t2_1"; the thread number keeps the threads' keys apart.
wstring_t Key(int thread, int slot) {
  const std::string s = "t" + std::to_string(thread) + "_" + std::to_string(slot);
  return wstring_t(std::u16string(s.begin(), s.end()).c_str());
}

// Each thread saves, loads and removes keys of its own and saves a shared
// one; a failure is counted, not asserted, off the main thread.
void Exercise(IObjectStorage* storage) {
  // One counter per thread, sized up front, so the threads write to separate elements and need no
  // lock.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Rounds stay below 1000, so no two threads or rounds make the same probe.
        Probe p = MakeProbe(t * 1000 + round);
        // Removals fall in rounds 4, 9, 14, 19 and 24, and slot 0 is saved in every third round
        // from 0. Round 24 removes slot 0 and then saves it again, so it exists at the end.
        const wstring_t key = Key(t, round % 3);
        // Slot 0 is saved again between any two removals.
        if (round % 5 == 4 && storage->Remove(Key(t, 0)) != results::kOk) ++failures[t];
        if (storage->Save(key, AnyObject{&p, DescriptorOf<Probe>(), nullptr}) != results::kOk)
          ++failures[t];
        Probe read;
        AnyObject into{&read, DescriptorOf<Probe>(), nullptr};
        // No other thread uses this key, so the load must return exactly what this round saved.
        if (storage->Load(key, &into) != results::kOk || !(read == p)) ++failures[t];
        if (storage->Save(wstring_t(u"shared"), AnyObject{&p, DescriptorOf<Probe>(), nullptr}) !=
            results::kOk)
          ++failures[t];
        InterfacePtr<IStorageNodeEnumerator> enumerator;
        if (storage->CreateEnumerator(enumerator.Out()) != results::kOk) ++failures[t];
        // Other threads add and remove children during the walk, so the names aren't checked and
        // the step limit bounds the loop.
        for (int steps = 0; steps < 64 && enumerator->MoveNext() == results::kOk; ++steps) {
        }
      }
    });
  }
  // The counters may only be read once every thread has finished.
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
  for (int t = 0; t < kThreads; ++t) {
    // Each slot holds the last of the final three rounds that wrote it.
    for (int slot = 0; slot < 3; ++slot) {
      // With 25 rounds the last three are 22, 23 and 24. Slot 0 gives 22 + (0 - 1 + 3) % 3 = 24,
      // slot 1 gives 22 and slot 2 gives 23. Adding 3 keeps the left side of % from going
      // negative.
      const int round = kRounds - 3 + ((slot - (kRounds - 3) % 3) + 3) % 3;
      Probe read;
      AnyObject into{&read, DescriptorOf<Probe>(), nullptr};
      ASSERT_EQ(storage->Load(Key(t, slot), &into), results::kOk);
      EXPECT_EQ(read, MakeProbe(t * 1000 + round)) << t << " " << slot;
    }
  }
  // Which thread saved the shared key last is open, so only its presence is checked.
  EXPECT_EQ(storage->Contains(wstring_t(u"shared")), results::kOk);
}

TEST(ObjectStorageThreadsTest, FourThreadsOverAnXmlNode) {
  testing::SerializerLocator locator;
  {
    // The inner block releases storage, factory and node before the locator's count is checked.
    XmlStorage* xml = nullptr;
    ASSERT_EQ(CreateObject(&locator, &xml), results::kOk);
    auto root = InterfacePtr<XmlStorage>::Adopt(xml);
    ASSERT_EQ(xml->InitNew(nullptr, "objects"), results::kOk);
    ObjectStorageFactory* factory = nullptr;
    ASSERT_EQ(CreateObject(&locator, &factory), results::kOk);
    auto owned = InterfacePtr<ObjectStorageFactory>::Adopt(factory);
    InterfacePtr<IObjectStorage> storage;
    ASSERT_EQ(factory->CreateObjectStorage(root.get(), storage.Out()), results::kOk);
    Exercise(storage.get());
  }
  EXPECT_EQ(locator.refs(), 0u);
}

TEST(ObjectStorageThreadsTest, FourThreadsOverARegistryNode) {
  // The process id keeps test processes running at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("object_storage_threads_" + std::to_string(platform::GetCurrentProcessId()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // Comes before the first key is opened, so that the test's keys are kept under `dir`.
  ASSERT_EQ(platform::SetRegistryDirectory(dir.string().c_str()), 0u);
  testing::SerializerLocator locator;
  {
    RegistryStorageFactory* registry = nullptr;
    ASSERT_EQ(CreateObject(&locator, &registry), results::kOk);
    auto owned_registry = InterfacePtr<RegistryStorageFactory>::Adopt(registry);
    Node root;
    ASSERT_EQ(registry->Open("hkcu\\Software\\ZunTest\\Objects", root.Out(), true), results::kOk);
    ObjectStorageFactory* factory = nullptr;
    ASSERT_EQ(CreateObject(&locator, &factory), results::kOk);
    auto owned = InterfacePtr<ObjectStorageFactory>::Adopt(factory);
    InterfacePtr<IObjectStorage> storage;
    ASSERT_EQ(factory->CreateObjectStorage(root.get(), storage.Out()), results::kOk);
    Exercise(storage.get());
  }
  EXPECT_EQ(locator.refs(), 0u);
  // Undone only after the block above has released the registry node, and before the directory is
  // deleted.
  platform::SetRegistryDirectory(nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zun::data_storage
