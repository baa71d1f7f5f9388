/*
 * Checks how reference-counted objects are created, queried for interfaces and destroyed, using
 * services supplied by a test locator. Widget goes through the two-step creation path with a
 * locator; Plain and Counted cover heap objects without services and the behaviour at a zero
 * count. File-level counters record destructor runs and internal check reports, because the object
 * concerned may already be gone when the result is examined. The fixture resets the destruction
 * count before a test and afterwards expects the locator to have nothing outstanding.
 */
#include "zun/rtl/object.h"

#include <gtest/gtest.h>

#include "zun/rtl/exception.h"
#include "zun/rtl/internal_check.h"
#include "zun/rtl/static_factory.h"
#include "zun/rtl/testing/test_services.h"

namespace zun {
namespace {

struct IFirst : IObject {
  static constexpr iid_t kIid = 0x1001;
  virtual int First() = 0;
};
struct ISecond : IObject {
  static constexpr iid_t kIid = 0x1002;
  virtual int Second() = 0;
};
// ParentInterface ties this interface to ISecond: Widget lists ISecondEx but not ISecond, yet a
// query for ISecond's identifier has to succeed.
struct ISecondEx : ISecond {
  static constexpr iid_t kIid = 0x1003;
  using ParentInterface = ISecond;
  virtual int SecondEx() = 0;
};

int g_destroyed = 0;

class Widget final : public ServiceObject<Widget, IFirst, ISecondEx> {
 public:
  // The constructor itself succeeds and just stores the result for Construct, so a test can make
  // the second step fail on a fully built object.
  explicit Widget(IServiceLocator* locator, result_t construct_result = results::kOk)
      : ServiceObject(locator), construct_result_(construct_result) {}
  ~Widget() { ++g_destroyed; }

  result_t Construct() { return construct_result_; }
  int First() override { return 1; }
  int Second() override { return 2; }
  int SecondEx() override { return 3; }
  // Answers an identifier that is not in the class's interface list. It takes no reference itself,
  // and it casts to IFirst before the pointer becomes void*, because the caller casts it back to
  // exactly that type.
  void* QueryOther(iid_t iid) noexcept {
    return iid == 0x1099 ? static_cast<IFirst*>(this) : nullptr;
  }

 private:
  result_t construct_result_;
};

class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { g_destroyed = 0; }
  // Runs after the test body, so a test must have released its objects by the time the body ends.
  void TearDown() override { EXPECT_EQ(locator_.outstanding(), 0u); }
  testing::TestLocator locator_;
};

TEST_F(ObjectTest, QueriesEveryListedInterfaceAndItsParent) {
  void* out = nullptr;
  ASSERT_EQ(CreateInstance<Widget>(&locator_, IFirst::kIid, &out), results::kOk);
  auto* first = static_cast<IFirst*>(out);
  struct Case {
    iid_t iid;
    int answer;
  };
  for (Case c : {Case{0, 1}, Case{IFirst::kIid, 1}, Case{0x1099, 1}}) {
    void* p = nullptr;
    ASSERT_EQ(first->QueryInterface(c.iid, &p), results::kOk);
    EXPECT_EQ(static_cast<IFirst*>(p)->First(), c.answer);
    // A successful query adds a reference. Without this balancing release the final Release below
    // could not return 0.
    static_cast<IFirst*>(p)->Release();
  }
  void* p = nullptr;
  ASSERT_EQ(first->QueryInterface(ISecond::kIid, &p), results::kOk);
  EXPECT_EQ(static_cast<ISecond*>(p)->Second(), 2);
  static_cast<ISecond*>(p)->Release();
  ASSERT_EQ(first->QueryInterface(ISecondEx::kIid, &p), results::kOk);
  EXPECT_EQ(static_cast<ISecondEx*>(p)->SecondEx(), 3);
  static_cast<ISecondEx*>(p)->Release();
  // A non-null start value makes the later null check meaningful: the failed query has to clear
  // the output itself.
  p = &p;
  EXPECT_EQ(first->QueryInterface(0x7777, &p), results::kNoInterface);
  EXPECT_EQ(p, nullptr);
  // This gives back the reference from CreateInstance. It is the last one, so the destructor has
  // run and the memory is back before the next lines look.
  EXPECT_EQ(first->Release(), 0u);
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(locator_.allocator.live_blocks(), 0);
}

TEST_F(ObjectTest, WrongInterfaceDestroysTheNewObject) {
  // Compared with a baseline, so objects living elsewhere in the process do not matter.
  const auto before = LiveObjects::Count();
  void* out = &out;
  EXPECT_EQ(StaticFactory<Widget>::Get()->CreateInstance(&locator_, 0x4242, &out),
            results::kNoInterface);
  EXPECT_EQ(out, nullptr);
  // One destruction shows that the object was really built before the interface turned out to be
  // unsupported.
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(LiveObjects::Count(), before);
}

TEST_F(ObjectTest, LiveCountFollowsTheObject) {
  const auto before = LiveObjects::Count();
  Widget* w = nullptr;
  ASSERT_EQ(CreateObject(&locator_, &w), results::kOk);
  EXPECT_EQ(LiveObjects::Count(), before + 1);
  w->Release();
  EXPECT_EQ(LiveObjects::Count(), before);
}

TEST_F(ObjectTest, AllocationFailureIsTracedAsBadAllocation) {
  locator_.allocator.set_fail(true);
  Widget* w = nullptr;
  EXPECT_EQ(CreateObject(&locator_, &w), results::kOutOfMemory);
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(locator_.tracer.last(), "Exception during object construction: bad allocation");
}

TEST_F(ObjectTest, SecondStepFailureIsTracedAndTheObjectReleased) {
  Widget* w = nullptr;
  // The extra argument is forwarded to Widget's constructor and comes back from Construct as the
  // failure code.
  EXPECT_EQ(CreateObject(&locator_, &w, results::kInvalidState), results::kInvalidState);
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(locator_.tracer.last(), "Failed to construct object; result = 0x8000006a");
  EXPECT_EQ(locator_.allocator.live_blocks(), 0);
}

TEST_F(ObjectTest, LocatorWithoutTracerBuildsNoObject) {
  locator_.serve_tracer = false;
  Widget* w = nullptr;
  EXPECT_EQ(CreateObject(&locator_, &w), results::kUnknownException);
  EXPECT_EQ(w, nullptr);
  // With no tracer available creation has to stop before a Widget exists, so there is no
  // destructor run and no block left.
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_EQ(locator_.allocator.live_blocks(), 0);
}

TEST(GetAllocator, ThrowsTheFrameworkError) {
  testing::TestLocator locator;
  locator.serve_allocator = false;
  try {
    GetAllocator(&locator);
    // Reached just when GetAllocator returns instead of throwing.
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_STREQ(e.file(), "include/zun/rtl/objbase");
    EXPECT_EQ(e.line(), 132);
    EXPECT_EQ(std::u16string(e.message().view()), u"GetAllocator error: can't get interface");
  }
}

int g_checks = 0;
void CountCheck(const char*, int) { ++g_checks; }

class Plain final : public HeapObject<Plain, IFirst> {
 public:
  int First() override { return 7; }
};

// Its last release only counts, so the object outlives a release too many.
class Counted final : public Object<Counted, IFirst> {
 public:
  int First() override { return 0; }
  // Stands in for real destruction, since the test keeps the object on the stack where it must not
  // be freed.
  static void DestroySelf(Counted* self) noexcept { ++self->destroyed; }
  int destroyed = 0;
};

TEST(HeapObjectTest, ReleaseAtZeroIsReportedAndDoesNotDestroyTwice) {
  // The hook outlives this test unless it is put back at the end, hence the saved value.
  auto previous = platform::SetInternalCheckHook(&CountCheck);
  g_checks = 0;
  Counted object;
  EXPECT_EQ(object.Release(), 0u);
  // A release at zero returns 0 again instead of wrapping round. It raises one check report and
  // leaves destroyed at 1.
  EXPECT_EQ(object.Release(), 0u);
  EXPECT_EQ(object.destroyed, 1);
  EXPECT_EQ(g_checks, 1);
  // An object whose count has reached zero must not be revived.
  EXPECT_FALSE(object.TryAddRef());
  platform::SetInternalCheckHook(previous);
}

TEST(StaticFactoryTest, AnswersOnlyItsOwnInterfaces) {
  IObjectFactory* factory = StaticFactory<Plain>::Get();
  EXPECT_EQ(factory, StaticFactory<Plain>::Get());
  // The factory is a shared static whose count stays at 0, so the queries below need no matching
  // release.
  EXPECT_EQ(factory->AddRef(), 0u);
  EXPECT_EQ(factory->Release(), 0u);
  void* out = nullptr;
  EXPECT_EQ(factory->QueryInterface(IObjectFactory::kIid, &out), results::kOk);
  EXPECT_EQ(out, factory);
  EXPECT_EQ(factory->QueryInterface(0, &out), results::kOk);
  EXPECT_EQ(factory->QueryInterface(0x1234, &out), results::kNoInterface);
  EXPECT_EQ(out, nullptr);

  // A null locator is enough here because Plain uses no services.
  ASSERT_EQ(factory->CreateInstance(nullptr, IFirst::kIid, &out), results::kOk);
  EXPECT_EQ(static_cast<IFirst*>(out)->First(), 7);
  static_cast<IFirst*>(out)->Release();
}

TEST(InterfacePtrTest, FillingAHeldPointerReleasesTheOldObject) {
  auto previous = platform::SetInternalCheckHook(&CountCheck);
  testing::TestLocator locator;
  {
    InterfacePtr<IAllocator> holder;
    ASSERT_EQ(locator.GetInterface(IAllocator::kIid, 0, holder.OutVoid()), results::kOk);
    // Filling the same holder again must drop the first reference; if it did not, the count below
    // would be 2.
    ASSERT_EQ(locator.GetInterface(IAllocator::kIid, 0, holder.OutVoid()), results::kOk);
    EXPECT_EQ(locator.allocator.refs(), 1u);
  }
  EXPECT_EQ(locator.allocator.refs(), 0u);
  platform::SetInternalCheckHook(previous);
}

}  // namespace
}  // namespace zun
