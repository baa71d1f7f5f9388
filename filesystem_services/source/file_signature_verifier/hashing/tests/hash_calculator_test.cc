/*
 * Compares the calculators with digests obtained another way: the openssl tool for files and a
 * one-shot digest for bytes in memory. Calculators are created through a test locator whose
 * allocator can be made to fail, and the test streams can deliver short reads or errors at chosen
 * places. Besides the digests, the tests pin down the result codes, what happens to output
 * arguments on failure, and that objects are released.
 */
#include "filesystem_services/source/file_signature_verifier/hashing/hash_calculator.h"

#include <gtest/gtest.h>

#include "filesystem_services/source/file_signature_verifier/testing/digest_files.h"
#include "platform/openssl/binding_testing.h"
#include "zun/rtl/live_objects.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services {
namespace {

using zun::testing::DigestFiles;
using zun::testing::HexOf;
using zun::testing::kDigestKinds;
using zun::testing::OneShotDigest;

class HashCalculatorTest : public ::testing::Test {
 protected:
  // Runs after the test body's local pointers are gone but before the fixture's locator is
  // destroyed, so a calculator that was not released shows up here.
  void TearDown() override { EXPECT_EQ(locator_.outstanding(), 0u); }

  // Uses EXPECT because googletest's ASSERT macros need a function returning void. A failed
  // creation is therefore recorded and the test goes on with whatever pointer came back.
  InterfacePtr<IHashCalculator> Make(clsid_t class_id) {
    InterfacePtr<IHashCalculator> calculator;
    EXPECT_EQ(CreateHashCalculator(&locator_, class_id, calculator.Out()), results::kOk);
    return calculator;
  }
  static std::string Digest(IHashCalculator* calculator) {
    HashValue value;
    EXPECT_EQ(calculator->GetHash(&value), results::kOk);
    return HexOf(value.bytes);
  }

  zun::testing::TestLocator locator_;
};

// Every calculator over files at the edges of its buffer, and a large one,
// against the openssl tool.
TEST_F(HashCalculatorTest, FilesGiveTheDigestsOfOpensslDgst) {
  DigestFiles files;
  for (std::size_t size : DigestFiles::kSizes) {
    const std::string path = files.Make(size);
    for (const auto& kind : kDigestKinds) {
      SCOPED_TRACE(std::string(kind.dgst) + " of " + std::to_string(size) + " bytes");
      // A calculator and a stream of its own for each algorithm, so neither digest state nor
      // stream position carries over to the next.
      auto calculator = Make(kind.class_id);
      auto stream = DigestFiles::Open(path);
      ASSERT_TRUE(stream);
      ASSERT_EQ(calculator->AddDataFromIo(stream.get()), results::kOk);
      HashValue value;
      ASSERT_EQ(calculator->GetHash(&value), results::kOk);
      EXPECT_EQ(value.classId, kind.class_id);
      EXPECT_EQ(value.bytes.size(), DigestLengthOf(kind.class_id));
      EXPECT_EQ(HexOf(value.bytes), DigestFiles::Dgst(path, kind.dgst));
    }
  }
}

TEST_F(HashCalculatorTest, ShortReadsAndAFailingEndHashTheWholeStream) {
  // 1048576 + 4097 = 1052673 bytes. The length is odd, so it is no multiple of an even buffer size
  // and the last piece is a partial one.
  const auto content = zun::testing::PatternBytes((1 << 20) + 4097);
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    auto stream = zun::testing::MakeTestStream(content);
    stream->ShortReads(seed, 200000);
    // An error reported at the end of the data must count as the end: the call still succeeds and
    // the digest covers the whole content.
    stream->fail_at_end = true;
    auto calculator = Make(CLSID_Sha256HashCalculator);
    ASSERT_EQ(calculator->AddDataFromIo(stream.get()), results::kOk);
    EXPECT_EQ(Digest(calculator.get()), OneShotDigest(CLSID_Sha256HashCalculator, content));
  }
}

TEST_F(HashCalculatorTest, AFailingReadIsAnsweredAsItIs) {
  auto stream = zun::testing::MakeTestStream(zun::testing::PatternBytes(3 << 20));
  // The failure begins after 1 MiB of a 3 MiB stream, in the middle of the data, so unlike a
  // failing end it has to reach the caller.
  stream->fail_read_from = 1 << 20;
  stream->read_failure = results::kAccessDenied;
  auto calculator = Make(CLSID_Md5HashCalculator);
  EXPECT_EQ(calculator->AddDataFromIo(stream.get()), results::kAccessDenied);
  // With seeking broken as well, the expected answer is still the read's code, so a failing seek
  // does not replace it.
  stream->fail_seek = true;
  EXPECT_EQ(calculator->AddDataFromIo(stream.get()), results::kAccessDenied);
  EXPECT_EQ(calculator->AddDataFromIo(nullptr), results::kInvalidArgument);
}

TEST_F(HashCalculatorTest, BytesStreamsAndRestartsMix) {
  // The first 1000 bytes go in by pointer and the other 4000 through a stream; the result must
  // equal one digest over all 5000.
  const auto content = zun::testing::PatternBytes(5000);
  auto calculator = Make(CLSID_Sha1HashCalculator);
  // A null pointer is refused even for no bytes; no bytes change nothing.
  EXPECT_EQ(calculator->AddData(nullptr, 0), results::kInvalidArgument);
  EXPECT_EQ(calculator->AddData(content.data(), 0), results::kOk);
  ASSERT_EQ(calculator->AddData(content.data(), 1000), results::kOk);
  auto stream = zun::testing::MakeTestStream(
      std::vector<std::uint8_t>(content.begin() + 1000, content.end()));
  ASSERT_EQ(calculator->AddDataFromIo(stream.get()), results::kOk);
  EXPECT_EQ(Digest(calculator.get()), OneShotDigest(CLSID_Sha1HashCalculator, content));

  // Init starts over; a value is reused at the digest's length.
  ASSERT_EQ(calculator->Init(), results::kOk);
  HashValue value;
  // Longer than a SHA-1 digest of 20 bytes, so the comparison fails if old bytes remain behind the
  // new ones. As nothing was added after Init, the expected digest is that of empty input.
  value.bytes.assign(100, 0xee);
  ASSERT_EQ(calculator->GetHash(&value), results::kOk);
  EXPECT_EQ(HexOf(value.bytes), OneShotDigest(CLSID_Sha1HashCalculator, content.data(), 0));
  EXPECT_EQ(calculator->GetHash(nullptr), results::kInvalidArgument);
}

TEST_F(HashCalculatorTest, CreationByClassIdAndHashType) {
  // SHA-224 has a class id but no hash type.
  auto sha224 = Make(CLSID_Sha224HashCalculator);
  ASSERT_TRUE(sha224);
  EXPECT_EQ(Digest(sha224.get()), OneShotDigest(CLSID_Sha224HashCalculator, nullptr, 0));

  // Starts as a non-null value that is never dereferenced, so the check for null proves that the
  // failing call wrote to it.
  IHashCalculator* none = reinterpret_cast<IHashCalculator*>(1);
  EXPECT_EQ(CreateHashCalculator(&locator_, 0, &none), results::kNotSupported);
  EXPECT_EQ(none, nullptr);

  const struct {
    std::uint32_t type;
    result_t result;
    clsid_t class_id;
  } kTypes[] = {
      {1, results::kOk, CLSID_Sha1HashCalculator},   {2, results::kOk, CLSID_Sha256HashCalculator},
      {3, results::kOk, CLSID_Sha384HashCalculator}, {4, results::kOk, CLSID_Sha512HashCalculator},
      {5, results::kOk, CLSID_Md5HashCalculator},    {0, results::kUnspecified, 77},
      {6, results::kUnspecified, 77},                {0xFFFF, results::kUnspecified, 77},
  };
  for (const auto& row : kTypes) {
    // 77 marks an untouched output: rows that fail expect it back, so the function must not write
    // a class id for an unknown type.
    clsid_t class_id = 77;
    EXPECT_EQ(HashTypeToHashClsid(row.type, &class_id), row.result) << row.type;
    EXPECT_EQ(class_id, row.class_id) << row.type;
  }
}

TEST_F(HashCalculatorTest, ACalculatorIsAnObjectOfTheModel) {
  const std::uint32_t live = LiveObjects::Count();
  auto calculator = Make(CLSID_Md5HashCalculator);
  EXPECT_EQ(LiveObjects::Count(), live + 1);
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(calculator->QueryInterface(0x12345678, &other), results::kNoInterface);
  EXPECT_EQ(other, nullptr);
  // A second reference to the same object. Both have to be dropped before the live count returns
  // to its starting value.
  InterfacePtr<IObject> base;
  EXPECT_EQ(calculator->QueryInterface(0, base.OutVoid()), results::kOk);
  base = nullptr;
  calculator = nullptr;
  EXPECT_EQ(LiveObjects::Count(), live);

  locator_.allocator.set_fail(true);
  IHashCalculator* failed = nullptr;
  EXPECT_EQ(CreateMd5HashCalculator(&locator_, &failed), results::kOutOfMemory);
  EXPECT_EQ(failed, nullptr);
  // The allocator works again before the locator stops serving it, so the next failure comes from
  // the missing interface and has its own code.
  locator_.allocator.set_fail(false);
  locator_.serve_allocator = false;
  EXPECT_EQ(CreateMd5HashCalculator(&locator_, &failed), results::kNoInterface);
}

TEST_F(HashCalculatorTest, WithoutItsOpenSslFunctionsACalculatorFails) {
  // Created while the OpenSSL functions are still available, so the failures below come from calls
  // on a working calculator. Being declared before `seam`, it is also destroyed after it, when the
  // scope of the emptied entries has ended.
  auto calculator = Make(CLSID_Sha512HashCalculator);
  openssl::testing::ScopedEmptyEntries seam(openssl::Library::kCrypto);
  const std::uint8_t byte = 1;
  EXPECT_EQ(calculator->Init(), results::kUnexpected);
  EXPECT_EQ(calculator->AddData(&byte, 1), results::kUnexpected);
  HashValue value;
  EXPECT_EQ(calculator->GetHash(&value), results::kUnexpected);
}

}  // namespace
}  // namespace zun::filesystem_services
