// A save cut short at any call of any node, in a storage that writes through
// (the registry storage) and in one that writes its tree when it is released
// (the XML storage): a fresh load always finds every entry of the old or of
// the new set, never a part of one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry/registry_location.h"
#include "zun/data_storage/registry_storage.h"
#include "zun/source/scheduler/set/tests/failing_node.h"
#include "zun/source/scheduler/set/tests/set_testing.h"

namespace zun::scheduler {
namespace {

using testing::Failing;
using testing::FailurePlan;
using testing::Node;
using testing::Receiver;
using Ids = std::vector<std::uint32_t>;

const ReceiverId kR1 = Receiver(0x01);

enum class Medium { kXml, kRegistry };

// What a test saves: the old entries, the new ones (the first old one
// removed, `added` added) and the newer ones (the first new one removed,
// `added_later` added). A registry key holds one "descriptor" subkey: one
// entry at a time.
struct Case {
  Medium medium;
  Ids old_ids, added, added_later;
  Ids new_ids, newer_ids;
};

const Case kCases[] = {
    {Medium::kXml, {1, 2, 3}, {4, 5}, {6}, {2, 3, 4, 5}, {3, 4, 5, 6}},
    {Medium::kRegistry, {1}, {2}, {3}, {2}, {3}},
};

class ScheduleSetSaveTest : public testing::SetTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    SetTest::SetUp();
    if (GetParam().medium != Medium::kRegistry) return;
    // Every change of the registry is synced to its file: a file system in
    // memory keeps the many rounds quick.
    registry_dir_ = std::filesystem::exists("/dev/shm")
                        ? std::filesystem::path("/dev/shm") / dir_.filename()
                        : dir_ / "registry";
    ASSERT_EQ(platform::SetRegistryDirectory(registry_dir_.string().c_str()), 0u);
    IObjectFactory* factory = nullptr;
    void* out = nullptr;
    ASSERT_EQ(data_storage::GetObjectFactory(
                  &storage_, data_storage::class_ids::kRegistryStorageFactory, &factory),
              results::kOk);
    ASSERT_EQ(factory->CreateInstance(&storage_, data_storage::IRegistryStorageFactory::kIid, &out),
              results::kOk);
    registry_ = InterfacePtr<data_storage::IRegistryStorageFactory>::Adopt(
        static_cast<data_storage::IRegistryStorageFactory*>(out));
  }
  void TearDown() override {
    registry_.reset();
    if (GetParam().medium == Medium::kRegistry) {
      platform::SetRegistryDirectory(nullptr);
      std::filesystem::remove_all(registry_dir_);
    }
    SetTest::TearDown();
  }

  // A new storage over the medium named `name`: an XML file, or a registry
  // key.
  Node Open(const std::string& name) {
    if (GetParam().medium == Medium::kXml) return XmlFile((name + ".xml").c_str());
    Node root;
    EXPECT_EQ(
        registry_->Open(("hkcu\\Software\\ZunScheduleSave\\" + name).c_str(), root.Out(), true),
        results::kOk);
    return root;
  }
  result_t SaveTo(ScheduleSet& s, const std::string& name, FailurePlan* plan = nullptr) {
    Node root = Open(name);
    if (plan) root = Failing(root, plan);
    return s.SaveToStorage(root.get(), Serializer());
    // Released here: the XML storage writes its tree whatever happened.
  }
  // What a restarted set finds in the medium; `recovered`: it read the trial
  // copy (and is then modified).
  Ids LoadFrom(const std::string& name, bool* recovered = nullptr) {
    ScheduleSet restarted(&services_.tracer, &services_.allocator, clock_);
    Node root = Open(name);
    EXPECT_EQ(restarted.LoadFromStorage(root.get(), Serializer()), results::kOk) << name;
    if (recovered) *recovered = restarted.IsModified();
    return IdsOf(restarted, kR1);
  }
  void Fill(ScheduleSet& s, const Ids& ids) {
    for (std::uint32_t id : ids) ASSERT_EQ(s.SetSchedule(kR1, id, Seconds(60)), results::kOk);
  }
  // The first entry of `s` removed, `ids` added.
  void Change(ScheduleSet& s, const Ids& ids) {
    ASSERT_EQ(s.RemoveSchedule(kR1, IdsOf(s, kR1).front()), results::kOk);
    Fill(s, ids);
  }

  // The old entries of `s` saved to the medium `name`, then the new ones
  // with a failure at call `n` of the save; the save's answer.
  result_t BreakSave(ScheduleSet& s, const std::string& name, int n, FailurePlan* plan) {
    Fill(s, GetParam().old_ids);
    EXPECT_EQ(SaveTo(s, name), results::kOk);
    Change(s, GetParam().added);
    plan->fail_call = n;
    return SaveTo(s, name, plan);
  }

  // The medium `name` is used no more.
  void Discard(const std::string& name) {
    if (GetParam().medium == Medium::kXml) {
      std::filesystem::remove(dir_ / (name + ".xml"));
      return;
    }
    Node parent;
    ASSERT_EQ(registry_->Open("hkcu\\Software\\ZunScheduleSave", parent.Out(), true), results::kOk);
    ASSERT_EQ(parent->RemoveNode(name.c_str()), results::kOk);
  }

  InterfacePtr<data_storage::IRegistryStorageFactory> registry_;
  std::filesystem::path registry_dir_;
};

TEST_P(ScheduleSetSaveTest, ASaveFailingAtAnyCallLeavesTheOldOrTheNewEntries) {
  const Ids& old_ids = GetParam().old_ids;
  const Ids& new_ids = GetParam().new_ids;
  std::vector<int> recovered_calls;
  int n = 1;
  for (;; ++n) {
    ASSERT_LT(n, 2000) << "the save never got through";
    const std::string name = "n" + std::to_string(n);
    ScheduleSet s(&services_.tracer, &services_.allocator, clock_);
    FailurePlan plan;
    const result_t r = BreakSave(s, name, n, &plan);
    bool recovered = false;
    const Ids found = LoadFrom(name, &recovered);
    if (plan.calls < n) {
      // The save got through without meeting the failure.
      ASSERT_EQ(r, results::kOk);
      EXPECT_EQ(found, new_ids);
      EXPECT_FALSE(recovered);
      break;
    }
    if (recovered) recovered_calls.push_back(n);
    if (r == results::kOk) {
      EXPECT_FALSE(s.IsModified()) << "call " << n;
      EXPECT_EQ(found, new_ids) << "call " << n;
    } else {
      EXPECT_TRUE(s.IsModified()) << "call " << n;
      EXPECT_TRUE(found == old_ids || found == new_ids) << "call " << n << " lost entries";
    }
    // The next save writes everything again, and leaves no trial copy.
    ASSERT_EQ(SaveTo(s, name), results::kOk) << "call " << n;
    EXPECT_EQ(LoadFrom(name, &recovered), new_ids) << "call " << n;
    EXPECT_FALSE(recovered) << "call " << n << ": a trial copy was left";
    Discard(name);
  }
  // The save has calls enough to fail in both passes, and the failures in
  // the rewrite of "schedules" were read back from the trial copy.
  EXPECT_GT(n, 50);
  EXPECT_GT(recovered_calls.size(), 10u);
}

// A set that read the trial copy saves with that copy as the one complete
// set of entries on the medium; a failure of that save at any call keeps it.
TEST_P(ScheduleSetSaveTest, ASaveAfterReadingTheTrialCopyKeepsItUntilSchedulesIsWhole) {
  const Ids& new_ids = GetParam().new_ids;
  const Ids& newer_ids = GetParam().newer_ids;
  // A cut in the rewrite of "schedules" after some of its entries: the
  // middle of the calls whose failure the next load reads from the trial
  // copy.
  std::vector<int> recovered_calls;
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 2000);
    ScheduleSet s(&services_.tracer, &services_.allocator, clock_);
    FailurePlan plan;
    (void)BreakSave(s, "probe", n, &plan);
    if (plan.calls < n) break;
    bool recovered = false;
    (void)LoadFrom("probe", &recovered);
    if (recovered) recovered_calls.push_back(n);
    Discard("probe");
  }
  ASSERT_GT(recovered_calls.size(), 10u);
  const int cut = recovered_calls[recovered_calls.size() / 2];

  int m = 1;
  for (;; ++m) {
    ASSERT_LT(m, 2000) << "the save never got through";
    const std::string name = "m" + std::to_string(m);
    {
      ScheduleSet broken(&services_.tracer, &services_.allocator, clock_);
      FailurePlan first;
      ASSERT_NE(BreakSave(broken, name, cut, &first), results::kOk);
    }
    ScheduleSet s(&services_.tracer, &services_.allocator, clock_);
    {
      Node root = Open(name);
      ASSERT_EQ(s.LoadFromStorage(root.get(), Serializer()), results::kOk);
    }
    ASSERT_TRUE(s.IsModified());
    ASSERT_EQ(IdsOf(s, kR1), new_ids);
    Change(s, GetParam().added_later);

    FailurePlan plan;
    plan.fail_call = m;
    const result_t r = SaveTo(s, name, &plan);
    const Ids found = LoadFrom(name);
    if (plan.calls < m) {
      ASSERT_EQ(r, results::kOk);
      EXPECT_EQ(found, newer_ids);
      break;
    }
    if (r == results::kOk) {
      EXPECT_EQ(found, newer_ids) << "call " << m;
    } else {
      EXPECT_TRUE(found == new_ids || found == newer_ids) << "call " << m << " lost entries";
    }
    ASSERT_EQ(SaveTo(s, name), results::kOk) << "call " << m;
    EXPECT_EQ(LoadFrom(name), newer_ids) << "call " << m;
    Discard(name);
  }
  EXPECT_GT(m, 25);
}

// A registry key has one subkey of a name: every entry lands in the same
// "descriptor". Such a save is answered as a failure, not taken for the set.
class ScheduleSetRegistryTest : public ScheduleSetSaveTest {};

TEST_P(ScheduleSetRegistryTest, EntriesTheStorageCannotKeepApartAreNotTakenForSaved) {
  ScheduleSet s(&services_.tracer, &services_.allocator, clock_);
  Fill(s, {1});
  ASSERT_EQ(SaveTo(s, "key"), results::kOk);
  Fill(s, {2, 3});
  EXPECT_EQ(SaveTo(s, "key"), results::kFound);
  EXPECT_TRUE(s.IsModified());
  EXPECT_EQ(LevelOf("Storage cannot keep schedule descriptors apart. code=0x8000004d"), 300u);
  EXPECT_EQ(LoadFrom("key"), Ids{1});
}

INSTANTIATE_TEST_SUITE_P(Storages, ScheduleSetRegistryTest, ::testing::Values(kCases[1]),
                         [](const ::testing::TestParamInfo<Case>&) { return "Registry"; });

INSTANTIATE_TEST_SUITE_P(Storages, ScheduleSetSaveTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.medium == Medium::kXml ? "Xml" : "Registry";
                         });

}  // namespace
}  // namespace zun::scheduler
