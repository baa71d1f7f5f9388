#include "host/transport/proxy_cache.h"

#include <gtest/gtest.h>

namespace zunhost::transport {
namespace {

// Counts like a proxy but leaves the asking to the test, so the test can
// put the cache's hand-out between a count reaching 0 and the question.
class FakeProxy final : public zun::IObject {
 public:
  std::uint32_t AddRef() override { return ++count; }
  std::uint32_t Release() override { return --count; }
  zun::result_t QueryInterface(zun::iid_t, void** out) override {
    *out = nullptr;
    return zun::results::kNoInterface;
  }
  std::uint32_t count = 1;
};

constexpr zun::iid_t kIid = 0x1234;

zun::result_t Get(ProxyCache& cache, FakeProxy* fresh, void** out, bool* was_new,
                  int* made = nullptr) {
  return cache.Get(
      7, kIid,
      [&](void** p) {
        if (made) ++*made;
        *p = fresh;
        return zun::results::kOk;
      },
      out, was_new);
}

TEST(ProxyCacheTest, OneProxyPerHandleWhileItLives) {
  ProxyCache cache;
  FakeProxy proxy;
  void* out = nullptr;
  bool was_new = false;
  int made = 0;
  ASSERT_EQ(Get(cache, &proxy, &out, &was_new, &made), zun::results::kOk);
  EXPECT_TRUE(was_new);
  ASSERT_EQ(Get(cache, nullptr, &out, &was_new, &made), zun::results::kOk);
  EXPECT_FALSE(was_new);
  EXPECT_EQ(out, &proxy);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(proxy.count, 2u);

  // A handle names a stub of one interface.
  EXPECT_EQ(cache.Get(
                7, kIid + 1, [](void**) { return zun::results::kOk; }, &out, &was_new),
            zun::results::kNoInterface);
  EXPECT_EQ(out, nullptr);
}

TEST(ProxyCacheTest, ProxyHandedOutAgainAfterReachingZeroIsKept) {
  ProxyCache cache;
  FakeProxy proxy;
  void* out = nullptr;
  bool was_new = false;
  ASSERT_EQ(Get(cache, &proxy, &out, &was_new), zun::results::kOk);
  proxy.Release();  // count 0: its ReleaseProxy is on the way
  ASSERT_EQ(Get(cache, nullptr, &out, &was_new), zun::results::kOk);  // revived
  EXPECT_EQ(proxy.count, 1u);
  EXPECT_EQ(cache.OnZero(7), ProxyCache::Verdict::kKeep);  // the first zero's question
  EXPECT_EQ(cache.size(), 1u);
  proxy.Release();
  EXPECT_EQ(cache.OnZero(7), ProxyCache::Verdict::kDropped);
  EXPECT_EQ(cache.size(), 0u);

  // Forgotten: the next request makes a new proxy.
  FakeProxy second;
  int made = 0;
  ASSERT_EQ(Get(cache, &second, &out, &was_new, &made), zun::results::kOk);
  EXPECT_TRUE(was_new);
  EXPECT_EQ(out, &second);
  EXPECT_EQ(made, 1);
}

TEST(ProxyCacheTest, HandOutOfALiveProxyDoesNotKeepItPastItsLastRelease) {
  ProxyCache cache;
  FakeProxy proxy;
  void* out = nullptr;
  bool was_new = false;
  ASSERT_EQ(Get(cache, &proxy, &out, &was_new), zun::results::kOk);
  ASSERT_EQ(Get(cache, nullptr, &out, &was_new), zun::results::kOk);  // count 2
  proxy.Release();
  proxy.Release();
  EXPECT_EQ(cache.OnZero(7), ProxyCache::Verdict::kDropped);
}

TEST(ProxyCacheTest, FailedCreationCachesNothing) {
  ProxyCache cache;
  void* out = nullptr;
  bool was_new = false;
  EXPECT_EQ(cache.Get(
                7, kIid, [](void**) { return zun::results::kNotFound; }, &out, &was_new),
            zun::results::kNotFound);
  EXPECT_TRUE(was_new);
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.OnZero(7), ProxyCache::Verdict::kUnknown);
}

}  // namespace
}  // namespace zunhost::transport
