// One hasher object called from several threads at once: it keeps no state
// between calls.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "filesystem_services/source/file_sha256_hasher/file_sha256_hasher.h"
#include "filesystem_services/source/file_signature_verifier/testing/digest_files.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services {
namespace {

using zun::testing::HexOf;
using zun::testing::OneShotDigest;

// Four threads hash the same content through one hasher; any state shared between calls would mix
// their data and change a digest.
TEST(FileSha256HasherThreadsTest, OneObjectServesSeveralThreads) {
  zun::testing::TestLocator locator;
  InterfacePtr<IFileHasher> hasher;
  IObjectFactory* factory = nullptr;
  ASSERT_EQ(GetFileSha256HasherFactory(FileSha256Hasher::kClassId, &factory), results::kOk);
  ASSERT_EQ(factory->CreateInstance(&locator, IFileHasher::kIid, hasher.OutVoid()), results::kOk);
  const auto content = zun::testing::PatternBytes(1 << 20);
  const std::string expected = OneShotDigest(CLSID_Sha256HashCalculator, content);
  std::vector<std::thread> threads;
  // Sized before the threads start and not resized afterwards, so each thread can write its own
  // element without a lock.
  std::vector<std::string> digests(4);
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      // Each thread needs its own stream, because reading moves the stream's position.
      auto stream = zun::testing::MakeTestStream(content);
      std::uint8_t digest[IFileHasher::kDigestSize];
      // A failed call leaves its slot unset, so the failure appears as a mismatch in the main
      // thread's comparison.
      if (Succeeded(hasher->Calculate(stream.get(), digest))) digests[i] = HexOf(digest, 32);
    });
  }
  // The digests may be read only after every writer has finished.
  for (auto& thread : threads) thread.join();
  for (const auto& digest : digests) EXPECT_EQ(digest, expected);
}

}  // namespace
}  // namespace zun::filesystem_services
