/*
 * Checks the combined hash format from both sides: taking supplied digests into the verification
 * data and writing stored digests back out. A blob is the magic followed by parts, each a two-byte
 * key and a digest whose length depends on the key. The table-driven tests build fresh parameters,
 * results and data for each case, so a digest stored by one case cannot satisfy the next. The
 * fixture's own set serves the tests that need a single one.
 */
#include "filesystem_services/source/file_signature_verifier/hashing/combined_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zun::filesystem_services {
namespace {

using ByteList = std::vector<std::uint8_t>;

// Joins the parts behind the magic without checking them, so the tests can build malformed blobs
// as easily as valid ones.
ByteList Comb(std::initializer_list<ByteList> parts) {
  ByteList blob = {'C', 'O', 'M', 'B'};
  for (const ByteList& part : parts) blob.insert(blob.end(), part.begin(), part.end());
  return blob;
}
// The low byte comes first: key 1 becomes 01 00 and key 0x100 becomes 00 01, so a parser reading
// the wrong byte order would confuse the two.
ByteList Key(std::uint16_t key) { return {static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8)}; }
ByteList Fill(std::size_t n, std::uint8_t value) { return ByteList(n, value); }
ByteList Of(const Bytes& bytes) { return ByteList(bytes.begin(), bytes.end()); }

struct Digests {
  ByteList sha1, sha256, md5;
};

class CombinedHashTest : public ::testing::Test {
 protected:
  // Changes the parameters that data_ already points to and returns data_, so a call can be nested
  // in the expression under test.
  VerificationData& Supply(std::uint32_t type, const ByteList& bytes) {
    params_.hashType = type;
    params_.hash.assign(bytes.begin(), bytes.end());
    return data_;
  }
  Digests Stored() const { return {Of(data_.sha1.bytes), Of(data_.sha256.bytes), Of(data_.md5.bytes)}; }

  // The order of these members matters: data_ takes the addresses of the other two and derives its
  // flags from the parameters while it is constructed.
  VerificationParams params_;
  VerificationResults results_;
  VerificationData data_{&params_, &results_};
};

TEST_F(CombinedHashTest, ParsingAcceptsWhatTheFormatAllows) {
  // Distinct fill values make a digest that lands in the wrong slot, or an earlier MD5 that is not
  // replaced, show up in the comparison.
  const ByteList a20 = Fill(20, 0xa1), b32 = Fill(32, 0xb2), c16 = Fill(16, 0xc3),
                 d16 = Fill(16, 0xd4);
  // `stored` is compared after failures too: parts parsed before the error stay in the data. A
  // known key with too few bytes behind it gives kInvalidType, while an unknown key, an incomplete
  // key or a wrong magic gives kUnspecified.
  struct Case {
    const char* what;
    ByteList blob;
    result_t result;
    Digests stored;
  } cases[] = {
      {"just the magic", Comb({}), results::kOk, {}},
      {"all three", Comb({Key(1), a20, Key(2), b32, Key(5), c16}), results::kOk, {a20, b32, c16}},
      {"any order", Comb({Key(5), c16, Key(1), a20}), results::kOk, {a20, {}, c16}},
      {"a later part replaces an earlier one", Comb({Key(5), c16, Key(5), d16}), results::kOk,
       {{}, {}, d16}},
      {"SHA-1 cut short", Comb({Key(1), Fill(19, 0xa1)}), results::kInvalidType, {}},
      {"a part cut short after a good one", Comb({Key(5), c16, Key(2), Fill(31, 1)}),
       results::kInvalidType, {{}, {}, c16}},
      {"key 3", Comb({Key(3), Fill(48, 0)}), results::kUnspecified, {}},
      {"key 0x0100", Comb({Key(0x100), a20}), results::kUnspecified, {}},
      {"one dangling byte", Comb({{0x01}}), results::kUnspecified, {}},
      {"wrong magic", {'C', 'O', 'M', 'b', 1, 0}, results::kUnspecified, {}},
      {"shorter than the magic", {'C', 'O', 'M'}, results::kUnspecified, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VerificationParams params;
    VerificationResults results;
    VerificationData data(&params, &results);
    params.hashType = hash_types::kCombined;
    params.hash.assign(c.blob.begin(), c.blob.end());
    EXPECT_EQ(TakeSuppliedHash(data), c.result);
    EXPECT_EQ(Of(data.sha1.bytes), c.stored.sha1);
    EXPECT_EQ(Of(data.sha256.bytes), c.stored.sha256);
    EXPECT_EQ(Of(data.md5.bytes), c.stored.md5);
    if (!data.md5.bytes.empty()) {
      EXPECT_EQ(data.md5.classId, CLSID_Md5HashCalculator);
    }
  }
}

// Every subset of the three digests is written in the fixed order, at the
// length of its parts, and parses back to the same values.
TEST_F(CombinedHashTest, EverySubsetRoundTrips) {
  const ByteList digests[] = {Fill(20, 0x11), Fill(32, 0x22), Fill(16, 0x33)};
  // Pointers to members let one index select the digest, the slot it belongs to and the size of
  // its part.
  HashValue VerificationData::*members[] = {&VerificationData::sha1, &VerificationData::sha256,
                                            &VerificationData::md5};
  // Digest length plus the two key bytes: 20 + 2, 32 + 2 and 16 + 2.
  const std::size_t part_sizes[] = {22, 34, 18};
  // Bit 0 stands for SHA-1, bit 1 for SHA-256 and bit 2 for MD5. Subset 5 therefore expects 4 + 22
  // + 18 = 44 bytes, and subset 0 expects the bare magic, which is still a success.
  for (int subset = 0; subset < 8; ++subset) {
    SCOPED_TRACE(subset);
    VerificationParams params;
    VerificationResults results;
    VerificationData written(&params, &results);
    std::size_t expected_size = 4;
    for (int i = 0; i < 3; ++i) {
      if (!(subset & (1 << i))) continue;
      (written.*members[i]).bytes.assign(digests[i].begin(), digests[i].end());
      expected_size += part_sizes[i];
    }
    // A value of another length is left out.
    if (!(subset & 1)) written.sha1.bytes.assign(16, 0x44);
    // Without bit 0 the SHA-1 slot holds 16 bytes instead of 20. They are not counted in
    // `expected_size`, so the size check proves that the writer drops them.
    ASSERT_EQ(WriteCombinedHash(written), results::kOk);
    EXPECT_EQ(results.hashType, hash_types::kCombined);
    ASSERT_EQ(results.hash.size(), expected_size);
    EXPECT_EQ(std::string(results.hash.begin(), results.hash.begin() + 4), "COMB");

    VerificationParams again;
    VerificationResults unused;
    VerificationData parsed(&again, &unused);
    again.hashType = hash_types::kCombined;
    again.hash = results.hash;
    ASSERT_EQ(TakeSuppliedHash(parsed), results::kOk);
    for (int i = 0; i < 3; ++i) {
      // A digest outside the subset must come back empty, which also shows that the writer adds no
      // placeholder for it.
      const ByteList expected = (subset & (1 << i)) ? digests[i] : ByteList{};
      EXPECT_EQ(Of((parsed.*members[i]).bytes), expected) << i;
    }
  }
}

TEST_F(CombinedHashTest, TheWriterLaysOutKeysLittleEndianInOrder) {
  // MD5 is stored before SHA-1 on purpose of the check: the expected blob still has key 1 first,
  // so the order comes from the writer and not from the assignments.
  data_.md5.bytes.assign(16, 0x05);
  data_.sha1.bytes.assign(20, 0x01);
  ASSERT_EQ(WriteCombinedHash(data_), results::kOk);
  EXPECT_EQ(Of(results_.hash), Comb({Key(1), Fill(20, 0x01), Key(5), Fill(16, 0x05)}));
  EXPECT_EQ(results_.hash.size(), 44u);
}

// For a single digest the hash type picks the slot and the bytes are copied unchanged. Types
// without a slot in the data are refused, SHA-384 and SHA-512 among them, and so is a value that
// does not fit in 16 bits.
TEST_F(CombinedHashTest, ASuppliedDigestIsTakenAsItIs) {
  struct Case {
    std::uint32_t type;
    result_t result;
  } cases[] = {
      {hash_types::kSha1, results::kOk},      {hash_types::kSha256, results::kOk},
      {hash_types::kMd5, results::kOk},       {hash_types::kNone, results::kUnspecified},
      {hash_types::kSha384, results::kUnspecified}, {hash_types::kSha512, results::kUnspecified},
      {0xFFFE, results::kUnspecified},        {0x10000, results::kUnspecified},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    VerificationParams params;
    VerificationResults results;
    VerificationData data(&params, &results);
    params.hashType = c.type;
    params.hash.assign(16, 0x7e);  // whatever the length: checked later, by the comparison
    EXPECT_EQ(TakeSuppliedHash(data), c.result);
    const HashValue* value = c.type == hash_types::kSha1     ? &data.sha1
                             : c.type == hash_types::kSha256 ? &data.sha256
                             : c.type == hash_types::kMd5    ? &data.md5
                                                             : nullptr;
    // Sixteen bytes are the wrong length for SHA-1 and SHA-256 but are stored all the same,
    // together with a class id.
    if (value) {
      EXPECT_EQ(Of(value->bytes), Fill(16, 0x7e));
      EXPECT_NE(value->classId, 0u);
    }
  }
  // An empty digest is refused even though its type is supported.
  EXPECT_EQ(TakeSuppliedHash(Supply(hash_types::kSha1, {})), results::kUnspecified);
}

TEST_F(CombinedHashTest, TheDataTakesItsFlagsFromTheParameters) {
  VerificationParams2 params;
  // Two parameter flags are set and one data flag is expected, so the exact comparison shows that
  // kNoCatalogLookup is not carried over into `flags`.
  params.verificationFlags = verification_flags::kNoAuthenticodeHashes | verification_flags::kNoCatalogLookup;
  VerificationResults2 results;
  VerificationData extended(&params, &results);
  EXPECT_EQ(extended.flags, data_flags::kNoAuthenticodeHashes);
  EXPECT_EQ(extended.params, &params);
  EXPECT_EQ(extended.params2, &params);
  EXPECT_EQ(extended.results2, &results);
  // The fixture's data was built from the plain structures, so its pointers to the extended ones
  // stay null and its flags stay 0.
  EXPECT_EQ(data_.flags, 0u);
  EXPECT_EQ(data_.params2, nullptr);
  EXPECT_EQ(data_.results2, nullptr);
  EXPECT_EQ(data_.fields.parseFlags, 0u);
  EXPECT_EQ(data_.sha1.classId, 0u);
}

}  // namespace
}  // namespace zun::filesystem_services
