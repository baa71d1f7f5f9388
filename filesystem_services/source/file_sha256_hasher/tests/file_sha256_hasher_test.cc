/*
 * Tests the SHA-256 hasher through its factory and interface, as a client would reach it. Expected
 * digests come from outside the hasher: DigestFiles::Dgst for files on disk, OneShotDigest for
 * content in memory. Test streams inject short reads, an unknown size and failures, and the
 * fixture's locator supplies an allocator that can fail and a tracer whose lines can be inspected.
 * Each test ends with a check that nothing is still outstanding on the locator.
 */
#include "filesystem_services/source/file_sha256_hasher/file_sha256_hasher.h"

#include <gtest/gtest.h>

#include <vector>

#include "filesystem_services/source/file_signature_verifier/testing/digest_files.h"
#include "platform/openssl/binding_testing.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services {
namespace {

using zun::testing::DigestFiles;
using zun::testing::HexOf;
using zun::testing::OneShotDigest;

class FileSha256HasherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IObjectFactory* factory = nullptr;
    ASSERT_EQ(GetFileSha256HasherFactory(FileSha256Hasher::kClassId, &factory), results::kOk);
    ASSERT_EQ(factory->CreateInstance(&locator_, IFileHasher::kIid, hasher_.OutVoid()),
              results::kOk);
  }
  void TearDown() override {
    // The fixture's own reference has to go first, or the hasher would still be alive when the
    // count is read.
    hasher_ = nullptr;
    EXPECT_EQ(locator_.outstanding(), 0u);
  }

  // The digest in hex, or the failure's code as text.
  std::string Calculate(IIO* stream) {
    std::uint8_t digest[IFileHasher::kDigestSize];
    const result_t r = hasher_->Calculate(stream, digest);
    return Succeeded(r) ? HexOf(digest, sizeof digest) : "failed " + std::to_string(r);
  }

  // Declared before the hasher, because members are destroyed in reverse order and the locator
  // must outlive the object created with it.
  zun::testing::TestLocator locator_;
  InterfacePtr<IFileHasher> hasher_;
};

TEST_F(FileSha256HasherTest, FilesGiveTheDigestOfOpensslDgst) {
  DigestFiles files;
  for (std::size_t size : DigestFiles::kSizes) {
    SCOPED_TRACE(size);
    const std::string path = files.Make(size);
    auto stream = DigestFiles::Open(path);
    ASSERT_TRUE(stream);
    // Leaves the stream in the middle, so a hasher that started at the current position would give
    // a different digest.
    stream->Seek(0, static_cast<std::int64_t>(size / 2), nullptr);  // from the start anyway
    EXPECT_EQ(Calculate(stream.get()), DigestFiles::Dgst(path, "sha256"));
  }
}

TEST_F(FileSha256HasherTest, ShortReadsAndAFailingEndHashTheWholeStream) {
  // Two full 1 MiB chunks and 5 bytes, so the hasher has to refill its buffer and handle a small
  // tail.
  const auto content = zun::testing::PatternBytes((2 << 20) + 5);
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    auto stream = zun::testing::MakeTestStream(content);
    stream->ShortReads(seed, 300000);
    stream->fail_at_end = true;
    EXPECT_EQ(Calculate(stream.get()), OneShotDigest(CLSID_Sha256HashCalculator, content));
    EXPECT_EQ(stream->position(), content.size());
  }
}

// A stream that delivers 1,000 bytes a read, with its size known or not:
// a short read is not the end, the whole content is hashed.
TEST_F(FileSha256HasherTest, ReadsOfAThousandBytesHashTheWholeStream) {
  const auto content = zun::testing::PatternBytes((1 << 20) + 2345);
  // Rounds up to count the last partial read: 1,050,921 bytes give 1,051 reads, or 1,052 when the
  // size is unknown.
  const int chunks = static_cast<int>((content.size() + 999) / 1000);
  for (const bool sized : {true, false}) {
    SCOPED_TRACE(sized);
    auto stream = zun::testing::MakeTestStream(content);
    stream->read_size = 1000;
    stream->fail_size = !sized;
    EXPECT_EQ(Calculate(stream.get()), OneShotDigest(CLSID_Sha256HashCalculator, content));
    EXPECT_EQ(stream->position(), content.size());
    // Without a size, one more read finds the end.
    EXPECT_EQ(stream->reads, chunks + (sized ? 0 : 1));
  }
}

TEST_F(FileSha256HasherTest, FailuresLeaveTheDigestAlone) {
  auto stream = zun::testing::MakeTestStream(zun::testing::PatternBytes(3 << 20));
  // The first byte is a marker and the rest are zero, so the later checks of bytes 0 and 1 notice
  // a digest written in spite of a failure.
  std::uint8_t digest[IFileHasher::kDigestSize] = {0x5a};
  EXPECT_EQ(hasher_->Calculate(nullptr, digest), results::kInvalidArgument);
  EXPECT_EQ(hasher_->Calculate(stream.get(), nullptr), results::kInvalidArgument);
  // The failure is placed 1 MiB into 3 MiB of content, and the stream's own code must reach the
  // caller unchanged.
  stream->fail_read_from = 1 << 20;
  stream->read_failure = results::kAccessDenied;
  EXPECT_EQ(hasher_->Calculate(stream.get(), digest), results::kAccessDenied);
  stream->fail_seek = true;
  EXPECT_EQ(hasher_->Calculate(stream.get(), digest), results::kAccessDenied);
  EXPECT_EQ(digest[0], 0x5a);
  EXPECT_EQ(digest[1], 0);
  {
    // The block limits the emptied entry to this one call. The out-of-memory case below needs it
    // restored, since the hasher checks the table before it allocates.
    openssl::testing::ScopedEmptyEntries seam;
    seam.Empty(&openssl::CryptoFunctions::SHA256_Final);
    auto fine = zun::testing::MakeTestStream({1, 2, 3});
    EXPECT_EQ(hasher_->Calculate(fine.get(), digest), results::kNotSupported);
  }
  locator_.allocator.set_fail(true);
  auto fine = zun::testing::MakeTestStream({1, 2, 3});
  EXPECT_EQ(hasher_->Calculate(fine.get(), digest), results::kOutOfMemory);
  locator_.allocator.set_fail(false);
  EXPECT_EQ(digest[0], 0x5a);
  // None of the failures above may have written a trace line.
  EXPECT_TRUE(locator_.tracer.lines().empty());
}

TEST_F(FileSha256HasherTest, TheFactoryAndTheObject) {
  IObjectFactory* first = nullptr;
  IObjectFactory* second = nullptr;
  ASSERT_EQ(GetFileSha256HasherFactory(0xbc40d42b, &first), results::kOk);
  ASSERT_EQ(GetFileSha256HasherFactory(0xbc40d42b, &second), results::kOk);
  EXPECT_EQ(first, second);
  // An id one off the real one. `second` still holds the valid factory from above, so the null
  // check proves the getter clears its output.
  EXPECT_EQ(GetFileSha256HasherFactory(0xbc40d42c, &second), results::kNotImplemented);
  EXPECT_EQ(second, nullptr);
  // Starts non-null so that the check after the refused CreateInstance shows the output being
  // cleared.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(first->CreateInstance(&locator_, 0x1234, &other), results::kNoInterface);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(hasher_->QueryInterface(0x1234, &other), results::kNoInterface);
  InterfacePtr<IObject> base;
  EXPECT_EQ(hasher_->QueryInterface(0, base.OutVoid()), results::kOk);
}

}  // namespace
}  // namespace zun::filesystem_services
