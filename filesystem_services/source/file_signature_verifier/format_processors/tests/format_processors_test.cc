// The format processors over files signed by osslsigncode at test time (PE
// images of the trust fixture, a gcab cabinet, a wixl database) and crafted
// ones: the digest they compute equals osslsigncode's, the verdict comes
// from the signature processor, malformed tables and storages are refused.
#include "filesystem_services/source/file_signature_verifier/format_processors/format_processors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/support/hex_text.h"
#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"
#include "filesystem_services/source/file_signature_verifier/testing/test_stream.h"
#include "platform/trust/trust_settings.h"
#include "tools/compound_file/compound_file_writer.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services {
namespace {

using testing::PeerDigest;
using testing::ReadFileBytes;
using testing::RunCommand;
using testing::WriteFileBytes;
using tools::CompoundNode;
using Octets = std::vector<std::uint8_t>;

enum class Format { kPe, kCab, kMsi };

// Two lower-case digits per byte, high half first: 0x3f gives "3f". The digests are compared as
// text, so the case has to match the peer's output.
std::string Hex(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Runs a processor over bytes in memory, with real signature verification against the fixture's
// certificates. The trust and revocation directories are set through free functions and not per
// locator, so TearDown clears them for whatever test comes next.
class FormatProcessorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZUN_REQUIRE_SIGNING_TOOLS();
    fixture_ = &testing::GetTrustFixture();
    platform::SetTrustDirectory(fixture_->Path("trust"));
    platform::SetCrlDirectory(fixture_->Path("crl"));
  }
  void TearDown() override {
    platform::SetTrustDirectory("");
    platform::SetCrlDirectory("");
  }

  // Copies of what a run left behind, since the parameters, results and holder are locals of Run
  // and gone when it returns.
  struct Outcome {
    result_t result = 0;
    std::uint32_t data_flags = 0;
    std::uint32_t result_flags = 0;
    std::string digest;  // of the hash the signature names, or SHA-256
    std::string sha1;
  };

  // Builds new parameters, results, holder and reader for each call, so one run cannot influence
  // the digest or flags of the next. The locator with its tracer is shared by the runs of a test.
  Outcome Run(Format format, const Octets& bytes, std::uint32_t verificationFlags = 0) {
    // Taken before anything can trace, so that Lines gives the output of the latest run alone.
    mark_ = locator_.tracer.lines().size();
    VerificationParams2 params;
    VerificationResults2 results;
    params.verificationFlags = verificationFlags;
    VerificationData data(&params, &results);
    HashHolder holder;
    EXPECT_EQ(holder.Init(&locator_), results::kOk);
    auto stream = zun::testing::MakeTestStream(bytes);
    RangeReader reader(stream.get(), &holder, RangeReader::Mode::kPlain);
    authenticode::SignatureProcessor signatures(&locator_);
    Outcome out;
    switch (format) {
      case Format::kPe: out.result = PeProcessor(signatures).CalculateHashAndVerifyEmbeddedSignature(reader, data); break;
      case Format::kCab: out.result = CabProcessor(signatures).CalculateHashAndVerifyEmbeddedSignature(reader, data); break;
      case Format::kMsi: out.result = MsiProcessor(signatures).CalculateHashAndVerifyEmbeddedSignature(reader, data); break;
    }
    out.data_flags = data.flags;
    out.result_flags = results.flags;
    // Type 1 picks SHA-1 and other values pick SHA-256, which also serves runs where no signature
    // was read.
    const clsid_t named = data.fields.contentHash.type == 1 ? CLSID_Sha1HashCalculator : CLSID_Sha256HashCalculator;
    HashValue value;
    // If the holder has no value for this hash, the digest stays empty, and a comparison with a
    // real digest fails.
    if (holder.Get(named, &value) == results::kOk) out.digest = Hex(value.bytes);
    return out;
  }
  // Only lines since the last Run began, so a message from an earlier case in the same test cannot
  // satisfy a search.
  std::string Lines() const {
    std::string all;
    const auto lines = locator_.tracer.lines();
    for (std::size_t i = mark_; i < lines.size(); ++i) all += lines[i].text + "\n";
    return all;
  }
  // osslsigncode's signature with the fixture's signer.
  std::string Sign(const std::string& in, const std::string& out, const std::string& hash) {
    // The command goes through a shell: the single quotes keep paths with spaces whole, and a path
    // containing a single quote would break it. The tool's own output is dropped, so its exit
    // status is the only sign of failure.
    const int status = RunCommand("osslsigncode sign -certs '" + fixture_->Path("signer-chain.pem") +
                                  "' -key '" + fixture_->Path("signer.key") + "' -h " + hash + " -in '" +
                                  in + "' -out '" + out + "' >/dev/null 2>&1");
    EXPECT_EQ(status, 0) << in;
    return out;
  }

  // Points to the shared fixture and does not own it.
  const testing::SigningFixture* fixture_ = nullptr;
  zun::testing::TestLocator locator_;
  std::size_t mark_ = 0;
};

// The expected digests come from another implementation, so an error in the processor's skips or
// padding cannot hide in the expectation. The first loop also checks the verdict on ready-made
// images; the second checks only result and digest.
TEST_F(FormatProcessorsTest, SignedImagesDigestAsThePeerAndAreTrusted) {
  for (const char* name : {"good.exe", "good-ts.exe"}) {
    SCOPED_TRACE(name);
    const Outcome out = Run(Format::kPe, ReadFileBytes(fixture_->Path(name)));
    ASSERT_EQ(out.result, 0) << Lines();
    EXPECT_EQ(out.data_flags & data_flags::kEmbeddedSignatureFound, 1u);
    EXPECT_NE(out.result_flags & result_flags::kTrusted, 0u) << out.result_flags;
    EXPECT_EQ(out.digest, PeerDigest(fixture_->Path(name)));
  }
  testing::TempDir dir;
  // Signs the same image with both hashes, which exercises both choices Run makes when it picks
  // the digest to report.
  for (const char* hash : {"sha1", "sha256"}) {
    SCOPED_TRACE(hash);
    const std::string signed_path = Sign(fixture_->Path("pe.exe"), dir.Path(std::string(hash) + ".exe"), hash);
    const Outcome out = Run(Format::kPe, ReadFileBytes(signed_path));
    ASSERT_EQ(out.result, 0) << Lines();
    EXPECT_EQ(out.digest, PeerDigest(signed_path));
  }
}

// The image's certificate table: its place from the security entry.
struct Table {
  std::size_t entry;   // file offset of the security entry
  // Unlike other data directories, this one holds a file offset and not a virtual address, so it
  // can index the image directly.
  std::uint32_t address, size;
};
// Finds the entry as the processor does: e_lfanew at 60, 24 bytes of signature and file header,
// then 144 or 128 by machine type. There are no bounds checks, so it is for well-formed images
// only. The copies assume a little-endian host.
Table TableOf(const Octets& image) {
  std::uint32_t e_lfanew, address, size;
  std::memcpy(&e_lfanew, &image[60], 4);
  std::uint16_t machine;
  std::memcpy(&machine, &image[e_lfanew + 4], 2);
  const std::size_t entry = e_lfanew + 24 + (machine == 0x8664 ? 144 : 128);
  std::memcpy(&address, &image[entry], 4);
  std::memcpy(&size, &image[entry + 4], 4);
  return {entry, address, size};
}

// Appends `tail` to the table, which ends the file.
Octets Grow(Octets image, const Octets& tail) {
  const Table t = TableOf(image);
  // Appended bytes join the table only if it ends the file; otherwise the larger size would take
  // in other data.
  EXPECT_EQ(t.address + t.size, image.size());
  image.insert(image.end(), tail.begin(), tail.end());
  const std::uint32_t size = t.size + static_cast<std::uint32_t>(tail.size());
  // Both the security entry and the table are outside the digest, so this edit leaves the digest
  // and the validity of the first signature as they were.
  std::memcpy(&image[t.entry + 4], &size, 4);
  return image;
}

// Shows that bytes behind the first entry are judged although the digest does not cover them.
// Accepted images must still give the digest of good.exe; refused ones must give the result and
// the trace line listed.
TEST_F(FormatProcessorsTest, CertificateTableIsWalkedEntryByEntry) {
  const Octets good = ReadFileBytes(fixture_->Path("good.exe"));
  const Table t = TableOf(good);
  const Octets first(good.begin() + t.address, good.end());
  // A well-formed entry: length 16, revision 0x0200, type 2, then 8 bytes of content. The content
  // is no signature, yet the entry is accepted, because only the first entry is verified.
  Octets small_entry = {16, 0, 0, 0, 0x00, 0x02, 0x02, 0x00, 1, 2, 3, 4, 5, 6, 7, 8};
  // The refused tails differ in the length read from their first four bytes. Zeros give 0, which
  // is not above 8, so the seven zeros and a one fail as an entry and not as padding. 0xa5a5a5a5
  // and 64 are both more than the 16 bytes left, so they fail as an inconsistent size.
  struct Case {
    const char* name;
    Octets image;
    result_t result;
    const char* line;
  } cases[] = {
      {"two entries", Grow(good, first), 0, nullptr},
      {"a second small entry", Grow(good, small_entry), 0, nullptr},
      {"zero padding only", Grow(good, {}), 0, nullptr},
      {"non-zero padding", Grow(good, {0, 0, 0, 0, 0, 0, 0, 1}), static_cast<result_t>(0x80000042),
       "unknown data in secure section\n"},
      {"garbage after the first entry", Grow(good, Octets(16, 0xa5)), static_cast<result_t>(0x80000042),
       "unknown data in secure section - inconsistent size\n"},
      {"a length past the table", Grow(good, {64, 0, 0, 0, 0x00, 0x02, 0x02, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}),
       static_cast<result_t>(0x80000042), "unknown data in secure section - inconsistent size\n"},
      {"zero entry after the first", Grow(good, Octets(16, 0)), static_cast<result_t>(0x80000042),
       "unknown data in secure section\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome out = Run(Format::kPe, c.image);
    EXPECT_EQ(out.result, c.result) << Lines();
    if (c.line) {
      // -2147483582 is 0x80000042 as a signed decimal. The line break in the expected text
      // matters: without it, the short message would also match the one that goes on with the
      // inconsistent size.
      EXPECT_NE(Lines().find(std::string("crypt\tError -2147483582: ") + c.line), std::string::npos) << Lines();
    } else {
      EXPECT_NE(out.result_flags & result_flags::kTrusted, 0u);
      EXPECT_EQ(out.digest, PeerDigest(fixture_->Path("good.exe")));
    }
  }
}

// Guards the 64-bit sum in FindCertificateTable: with a 32-bit one the section would seem to end
// before the table, and the table would be accepted.
TEST_F(FormatProcessorsTest, WrappingSectionDoesNotLetAnOverlappingTableThrough) {
  Octets image = ReadFileBytes(fixture_->Path("good.exe"));
  std::uint32_t e_lfanew;
  std::memcpy(&e_lfanew, &image[60], 4);
  std::uint16_t optional_size;
  std::memcpy(&optional_size, &image[e_lfanew + 20], 2);
  // The first section header follows the optional header, whose size is taken from the file header
  // as the processor takes it.
  const std::size_t section = e_lfanew + 24 + optional_size;
  // PointerToRawData + SizeOfRawData wraps to 0x100 in 32 bits.
  const std::uint32_t raw_size = 0x200, raw_pointer = 0xFFFFFF00;
  std::memcpy(&image[section + 16], &raw_size, 4);
  std::memcpy(&image[section + 20], &raw_pointer, 4);
  const Outcome out = Run(Format::kPe, image);
  // An overlapping table is not an error. The image passes as unsigned: no signature flag, no
  // result flags, and no verification of a signature that is in fact there.
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.data_flags & data_flags::kEmbeddedSignatureFound, 0u);
  EXPECT_EQ(out.result_flags, 0u);
}

// Covers both container formats with both hashes. Besides matching the peer, it checks that a
// change in the content reaches the digest, which a processor that left out part of the file would
// miss.
TEST_F(FormatProcessorsTest, SignedCabinetAndDatabaseDigestAsThePeer) {
  testing::TempDir dir;
  if (!testing::MakeCabinetAndDatabase(dir)) GTEST_SKIP() << "gcab and wixl are needed";
  struct Case { const char* in; Format format; const char* hash; } cases[] = {
      {"plain.cab", Format::kCab, "sha256"}, {"plain.cab", Format::kCab, "sha1"},
      {"plain.msi", Format::kMsi, "sha256"}, {"plain.msi", Format::kMsi, "sha1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in) + " " + c.hash);
    // The hash goes into the output name, as in "sha1-plain.cab", so the two signed copies of one
    // input do not overwrite each other.
    const std::string path = Sign(dir.Path(c.in), dir.Path(std::string(c.hash) + "-" + c.in), c.hash);
    const Octets bytes = ReadFileBytes(path);
    const Outcome out = Run(c.format, bytes);
    ASSERT_EQ(out.result, 0) << Lines();
    EXPECT_EQ(out.data_flags & data_flags::kEmbeddedSignatureFound, 1u);
    EXPECT_NE(out.result_flags & result_flags::kTrusted, 0u) << out.result_flags << Lines();
    EXPECT_EQ(out.digest, PeerDigest(path));
    // A flipped byte in the hashed content is a different digest.
    Octets flipped = bytes;
    // In a database: the embedded cabinet stream's bytes.
    const std::size_t at = c.format == Format::kCab ? 100
                           : std::search(bytes.begin(), bytes.end(), std::begin("MSCF"), std::end("MSCF") - 1) -
                                 bytes.begin() + 100;
    // If the cabinet marker were missing from the database, the search would give the end of the
    // bytes and `at` would be the size plus 100. This stops the test before the write below.
    ASSERT_LT(at, bytes.size());
    flipped[at] ^= 1;
    EXPECT_NE(Run(c.format, flipped).digest, out.digest);
  }
}

// The SHA-1 of `bytes` by the holder.
std::string Sha1Of(const Octets& bytes, IServiceLocator* locator) {
  // The reference for the crafted database: the expected bytes go in with a single Add, so the
  // comparison also shows that the processor's split into streams leaves no trace in the hash.
  HashHolder holder;
  holder.Init(locator);
  holder.Add(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
  HashValue value;
  holder.Get(CLSID_Sha1HashCalculator, &value);
  return Hex(value.bytes);
}

// Uses databases written by the test, because names, nesting and damage like these have to be set
// exactly. The first part fixes the hash order, the second the refusals, the third damage to the
// file's own structure.
TEST_F(FormatProcessorsTest, DatabaseHashOrderAndCraftedFiles) {
  // The bytes are all different, so a class id hashed in part or in another order changes the
  // digest.
  const Guid clsid{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
  // Adds 40 filler bytes under the signature's name at the root. That is enough for the database
  // to count as signed and be hashed as a tree and not as a plain file.
  auto with_signature = [](std::vector<CompoundNode> children) {
    children.push_back(CompoundNode::Stream(u"\x05" u"DigitalSignature", Octets(40, 0x30)));
    return CompoundNode::Storage(u"", std::move(children));
  };
  // Streams in binary order of their names' bytes: U+0100 (00 01) before
  // U+00FF (FF 00), "B" before "a", a prefix before the longer name.
  CompoundNode tree = with_signature({CompoundNode::Stream(u"\u00ff", {'4'}), CompoundNode::Stream(u"a", {'3'}),
                                      CompoundNode::Stream(u"ab", {'5'}), CompoundNode::Stream(u"\u0100", {'1'}),
                                      CompoundNode::Stream(u"B", {'2'})});
  tree.clsid = clsid;
  const Octets file = tools::WriteCompoundFile(tree);
  // The signature is no PKCS#7: verification fails, but with 0x2 nothing is read.
  const Outcome skipped = Run(Format::kMsi, file, verification_flags::kNoEmbeddedSignature);
  ASSERT_EQ(skipped.result, 0) << Lines();
  EXPECT_EQ(skipped.data_flags & data_flags::kEmbeddedSignatureFound, 1u);
  // By name bytes the order is U+0100 (00 01), "B" (42 00), "a" (61 00), "ab" (61 00 62 00),
  // U+00FF (FF 00), and the contents are listed in that order. The root's class id follows last.
  // The signature, whose name would sort second, must not appear.
  Octets expected = {'1', '2', '3', '5', '4'};
  expected.insert(expected.end(), reinterpret_cast<const std::uint8_t*>(&clsid),
                  reinterpret_cast<const std::uint8_t*>(&clsid) + 16);
  {
    // Done by hand and not through Run, because the holder itself is needed to ask for SHA-1. No
    // signature is read, so the holder has not been narrowed and still has that hash.
    HashHolder holder;
    ASSERT_EQ(holder.Init(&locator_), 0);
    auto stream = zun::testing::MakeTestStream(file);
    RangeReader reader(stream.get(), &holder, RangeReader::Mode::kPlain);
    authenticode::SignatureProcessor signatures(&locator_);
    VerificationParams2 params;
    VerificationResults2 results;
    params.verificationFlags = verification_flags::kNoEmbeddedSignature;
    VerificationData data(&params, &results);
    ASSERT_EQ(MsiProcessor(signatures).CalculateHashAndVerifyEmbeddedSignature(reader, data), 0);
    HashValue value;
    ASSERT_EQ(holder.Get(CLSID_Sha1HashCalculator, &value), 0);
    EXPECT_EQ(Hex(value.bytes), Sha1Of(expected, &locator_));
  }

  // `line` is null where the message is left open: nesting that deep may be refused by the storage
  // reader or by the depth check in HashStorage.
  struct Case {
    const char* name;
    CompoundNode tree;
    result_t result;
    const char* line;
  } cases[] = {
      {"duplicate names",
       with_signature({CompoundNode::Stream(u"x", {1}), CompoundNode::Stream(u"x", {2})}),
       static_cast<result_t>(0x80010105), "cannot get sorted element names from storage"},
      {"zero-size signature", CompoundNode::Storage(u"", {CompoundNode::Stream(u"\x05" u"DigitalSignature", {}),
                                                          CompoundNode::Stream(u"x", {1})}),
       static_cast<result_t>(0x8000005a), "digital signature stream has zero size - wrong format"},
      {"100 nested storages", [&] {
         // Built from the inside out: each pass wraps the node so far in one more storage, which
         // leaves the leaf 100 storages below the root.
         CompoundNode node = CompoundNode::Stream(u"leaf", {1});
         for (int i = 0; i < 100; ++i) node = CompoundNode::Storage(u"d", {node});
         return with_signature({node});
       }(), static_cast<result_t>(0x8000004b), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs without flags, so the signature stream is opened where the walk gets that far.
    // Duplicate names are refused before that, while the elements are being sorted.
    const Outcome out = Run(Format::kMsi, tools::WriteCompoundFile(c.tree));
    EXPECT_EQ(out.result, c.result) << Lines();
    if (c.line) {
      EXPECT_NE(Lines().find(c.line), std::string::npos) << Lines();
    }
  }
  // A cycle in the allocation table, a sector past the end.
  tools::CompoundLayout layout;
  // 9000 bytes is above the 4096-byte limit of the mini stream, so the stream's sectors are
  // chained in the main allocation table, which the first patch below changes.
  const Octets base = tools::WriteCompoundFile(
      with_signature({CompoundNode::Stream(u"big", Octets(9000, 1))}), &layout);
  Octets cycle = base, past = base;
  // The fourth sector of the chain now points back to the first, so a reader that followed it
  // without a limit would not come to an end.
  tools::PutLe32(cycle, layout.FatEntryOffset(layout.start_sectors[1] + 3), layout.start_sectors[1]);
  // Offset 116 of a directory entry is the stream's first sector; 5000000 is far beyond what this
  // small file holds.
  tools::PutLe32(past, layout.EntryOffset(1) + 116, 5000000);
  EXPECT_EQ(Run(Format::kMsi, cycle).result, static_cast<result_t>(0x8000004b));
  EXPECT_EQ(Run(Format::kMsi, past).result, static_cast<result_t>(0x8000004b));
}

// A reserve header whose cbCabinet ends before the header's ranges: the
// reader cannot go back to hash it, so the cabinet is refused.
TEST_F(FormatProcessorsTest, CabinetEndingInsideItsHeaderIsRefused) {
  // Both sizes are below the header's end at 60, which is 36 fixed bytes, 4 for the reserve sizes
  // and 20 of reserve. 10 falls inside the fixed part, 50 inside the reserve.
  for (std::uint8_t cab_size : {10, 50}) {
    SCOPED_TRACE(static_cast<int>(cab_size));
    Octets cab(96, 0);
    // The ninth byte is the low byte of the little-endian cabinet size; the other three stay zero.
    const std::uint8_t head[] = {'M', 'S', 'C', 'F', 0, 0, 0, 0, cab_size};
    std::copy(std::begin(head), std::end(head), cab.begin());
    cab[30] = 4;   // flags: reserve present
    cab[36] = 20;  // cbCFHeader: the header ends at 60
    cab[42] = 16;  // cbSigInfo
    const Outcome out = Run(Format::kCab, cab, verification_flags::kNoEmbeddedSignature);
    EXPECT_EQ(out.result, static_cast<result_t>(0x8000004b)) << Lines();
    // -2147483573 is 0x8000004b as a signed decimal. Looking for the message as well shows that
    // the size check refused the file and not some other failure with the same result.
    EXPECT_NE(Lines().find("crypt\tError -2147483573: cabinet size is smaller than its header\n"), std::string::npos)
        << Lines();
  }
}

// Tests each format at its limit: the full marker is recognized, and one byte less or one value
// lower is not. A PE file needs 64 bytes here, a cabinet 4 and a database 8. Empty input is
// unknown.
TEST_F(FormatProcessorsTest, DetectsStreamFormats) {
  Octets pe(64, 0);
  pe[0] = 'M';
  pe[1] = 'Z';
  // Offset 0x18 of a DOS header holds the position of its relocation table. 0x40 is the first
  // value behind the 64-byte header and the lowest one the test expects to pass.
  pe[0x18] = 0x40;
  Octets pe_low = pe;
  pe_low[0x18] = 0x3f;
  const Octets cab = {'M', 'S', 'C', 'F'};
  const Octets msi = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  struct Case { Octets bytes; StreamFormat format; } cases[] = {
      {pe, StreamFormat::kPe}, {pe_low, StreamFormat::kUnknown},
      {Octets(pe.begin(), pe.end() - 1), StreamFormat::kUnknown},
      {cab, StreamFormat::kCab}, {msi, StreamFormat::kMsi},
      {Octets(msi.begin(), msi.end() - 1), StreamFormat::kUnknown}, {{}, StreamFormat::kUnknown},
  };
  for (const Case& c : cases) {
    auto stream = zun::testing::MakeTestStream(c.bytes);
    EXPECT_EQ(DetectStreamFormat(stream.get()), c.format) << c.bytes.size();
  }
}

}  // namespace
}  // namespace zun::filesystem_services
