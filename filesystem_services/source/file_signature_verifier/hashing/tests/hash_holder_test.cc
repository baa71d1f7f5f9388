/*
 * Feeds patterned bytes to HashHolder and ContinuousHashHolder and compares each digest with a
 * one-shot digest of the bytes expected to have reached it. Bytes go in through a stream or a
 * buffer, and three things decide which digests see them: the selection, the flag on the buffer
 * form of Add, and AddToContinuousHashOnly. Every test calls Init with the fixture's locator
 * before it adds or reads anything, and shares the fixture's 300000-byte pattern.
 */
#include "filesystem_services/source/file_signature_verifier/hashing/hash_holder.h"

#include <gtest/gtest.h>

#include <vector>

#include "filesystem_services/source/file_signature_verifier/testing/digest_files.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services {
namespace {

using zun::testing::HexOf;
using zun::testing::OneShotDigest;

constexpr clsid_t kThree[] = {CLSID_Sha1HashCalculator, CLSID_Sha256HashCalculator,
                              CLSID_Md5HashCalculator};

std::string Get(HashHolder& holder, clsid_t class_id) {
  HashValue value;
  EXPECT_EQ(holder.Get(class_id, &value), results::kOk);
  EXPECT_EQ(value.classId, class_id);
  return HexOf(value.bytes);
}

std::string Continuous(HashHolder& holder) {
  HashValue value;
  EXPECT_EQ(holder.GetContinuousHash(CLSID_Md5HashCalculator, &value), results::kOk);
  return HexOf(value.bytes);
}

class HashHolderTest : public ::testing::Test {
 protected:
  // Runs after the locals of the test body are destroyed, so a holder that has not given back what
  // it took from the locator shows up here, also after a failed Init.
  void TearDown() override { EXPECT_EQ(locator_.outstanding(), 0u); }
  zun::testing::TestLocator locator_;
  const std::vector<std::uint8_t> content_ = zun::testing::PatternBytes(300000);
};

TEST_F(HashHolderTest, OnePassGivesAllThreeDigests) {
  HashHolder holder;
  ASSERT_EQ(holder.Init(&locator_), results::kOk);
  auto stream = zun::testing::MakeTestStream(content_);
  stream->ShortReads(7, 50000);
  // Add must still answer kOk with this set: a failure at the end of the stream counts as the end
  // of the data, not as an error.
  stream->fail_at_end = true;
  ASSERT_EQ(holder.Add(stream.get()), results::kOk);
  for (clsid_t id : kThree) EXPECT_EQ(Get(holder, id), OneShotDigest(id, content_));
  HashValue value;
  // A plain holder has no SHA-512 calculator and no whole-file digest, so asking for either is
  // refused. Feeding the whole-file digest still succeeds, which lets a caller feed both kinds of
  // holder alike.
  EXPECT_EQ(holder.Get(CLSID_Sha512HashCalculator, &value), results::kInvalidType);
  EXPECT_EQ(holder.GetContinuousHash(CLSID_Md5HashCalculator, &value), results::kInvalidType);
  EXPECT_EQ(holder.AddToContinuousHashOnly(content_.data(), 10), results::kOk);
  EXPECT_EQ(holder.Add(static_cast<IIO*>(nullptr)), results::kInvalidArgument);
}

// A type without a calculator answers kUnspecified and leaves the selection at kAllHashes, so a
// failed selection narrows nothing.
TEST_F(HashHolderTest, TheSelectionDecidesWhoSeesTheBytes) {
  struct Case {
    std::uint32_t hash_type;
    result_t result;
    clsid_t selected;
  } cases[] = {
      {hash_types::kSha1, results::kOk, CLSID_Sha1HashCalculator},
      {hash_types::kSha256, results::kOk, CLSID_Sha256HashCalculator},
      {hash_types::kMd5, results::kOk, CLSID_Md5HashCalculator},
      // SHA-384 has a hash type but no calculator in a holder.
      {hash_types::kSha384, results::kUnspecified, HashHolder::kAllHashes},
      {hash_types::kSha512, results::kUnspecified, HashHolder::kAllHashes},
      {0, results::kUnspecified, HashHolder::kAllHashes},
  };
  const std::string empty_sha1 = OneShotDigest(CLSID_Sha1HashCalculator, nullptr, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hash_type);
    HashHolder holder;
    ASSERT_EQ(holder.Init(&locator_), results::kOk);
    EXPECT_EQ(holder.SelectHashByFileHashType(c.hash_type), c.result);
    EXPECT_EQ(holder.selected(), c.selected);
    ASSERT_EQ(holder.Add(content_.data(), 1000, false), results::kOk);
    for (clsid_t id : kThree) {
      // With kMd5 selected, the 1000 bytes reach MD5 alone, and SHA-1 and SHA-256 end as digests
      // of no input. With kSha384 the selection stays at all, so the three digests each cover the
      // 1000 bytes.
      const bool fed = c.selected == HashHolder::kAllHashes || c.selected == id;
      EXPECT_EQ(Get(holder, id), fed ? OneShotDigest(id, content_.data(), 1000)
                                     : OneShotDigest(id, nullptr, 0));
    }
  }
}

TEST_F(HashHolderTest, TheContinuousHolderAlsoKeepsTheWholeFile) {
  ContinuousHashHolder holder;
  ASSERT_EQ(holder.Init(&locator_), results::kOk);
  const std::uint8_t* p = content_.data();
  // [0, 1000) hashed, [1000, 1500) excluded, [1500, 3000) hashed.
  ASSERT_EQ(holder.Add(p, 1000, false), results::kOk);
  ASSERT_EQ(holder.AddToContinuousHashOnly(p + 1000, 500), results::kOk);
  ASSERT_EQ(holder.Add(p + 1500, 1500, false), results::kOk);
  // Bytes excluded from the whole-file digest reach only the others.
  ASSERT_EQ(holder.Add(p + 3000, 100, true), results::kOk);
  // The ordinary digests cover [0, 1000) and [1500, 3100), 2600 bytes in all. The whole-file
  // digest covers 1000 + 500 + 1500 = 3000 contiguous bytes and misses the last 100, which were
  // added with the flag set.
  std::vector<std::uint8_t> kept(p, p + 1000);
  kept.insert(kept.end(), p + 1500, p + 3100);
  for (clsid_t id : kThree) EXPECT_EQ(Get(holder, id), OneShotDigest(id, kept));
  EXPECT_EQ(Continuous(holder), OneShotDigest(CLSID_Md5HashCalculator, p, 3000));
  HashValue value;
  // The whole-file digest exists as MD5 only, so another class is refused even by the holder that
  // keeps one.
  EXPECT_EQ(holder.GetContinuousHash(CLSID_Sha1HashCalculator, &value), results::kInvalidType);
}

TEST_F(HashHolderTest, WithNoHashSelectedOnlyTheWholeFileDigestIsFed) {
  ContinuousHashHolder holder;
  ASSERT_EQ(holder.Init(&locator_), results::kOk);
  holder.Select(HashHolder::kNoHash);
  ASSERT_EQ(holder.Add(content_.data(), 5000, false), results::kOk);
  for (clsid_t id : kThree) EXPECT_EQ(Get(holder, id), OneShotDigest(id, nullptr, 0));
  EXPECT_EQ(Continuous(holder), OneShotDigest(CLSID_Md5HashCalculator, content_.data(), 5000));
}

TEST_F(HashHolderTest, TheWholeFileMd5GoesToTheExtendedResults) {
  ContinuousHashHolder holder;
  ASSERT_EQ(holder.Init(&locator_), results::kOk);
  ASSERT_EQ(holder.Add(content_.data(), 777, false), results::kOk);
  VerificationParams2 params;
  VerificationResults2 results;
  // The data object refers to both structures, so the digest written through it is read back from
  // results below.
  VerificationData data(&params, &results);
  ASSERT_EQ(GetAdditonalHash(holder, data), results::kOk);
  EXPECT_EQ(results.additionalHashType, hash_types::kMd5);
  EXPECT_EQ(HexOf(results.additionalHash), OneShotDigest(CLSID_Md5HashCalculator, content_.data(), 777));

  HashHolder plain;
  ASSERT_EQ(plain.Init(&locator_), results::kOk);
  VerificationData other(&params, &results);
  // Without a whole-file digest the answer is the same kInvalidType that GetContinuousHash gives
  // on a plain holder.
  EXPECT_EQ(GetAdditonalHash(plain, other), results::kInvalidType);
}

TEST_F(HashHolderTest, ACalculatorFailureIsAnsweredAsItIs) {
  HashHolder holder;
  locator_.allocator.set_fail(true);
  EXPECT_EQ(holder.Init(&locator_), results::kOutOfMemory);
  locator_.allocator.set_fail(false);
  HashHolder ready;
  ASSERT_EQ(ready.Init(&locator_), results::kOk);
  // The stream holds 2 MiB and fails from 1 MiB on, so the error comes after bytes have already
  // been hashed. Add must pass on the stream's own code unchanged.
  auto large = zun::testing::MakeTestStream(zun::testing::PatternBytes(0x100000 * 2));
  large->fail_read_from = 0x100000;
  large->read_failure = results::kAccessDenied;
  EXPECT_EQ(ready.Add(large.get()), results::kAccessDenied);
  EXPECT_EQ(ready.Add(nullptr, 3, false), results::kInvalidArgument);
}

}  // namespace
}  // namespace zun::filesystem_services
