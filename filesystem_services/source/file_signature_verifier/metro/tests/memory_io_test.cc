// The memory stream and the stream copy, and the package calls' refusal of
// missing or clashing arguments.
#include "filesystem_services/source/file_signature_verifier/metro/memory_io.h"

#include <gtest/gtest.h>

#include <vector>

#include "filesystem_services/source/file_signature_verifier/metro/application_package_processor.h"
#include "filesystem_services/source/file_signature_verifier/metro/metro_application_verifier.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services::metro {
namespace {

using Octets = std::vector<std::uint8_t>;

// Rewinds first, so the result is the whole content wherever the stream stood, and leaves the
// position at the end. The small piece size makes longer contents take several reads.
Octets ReadAll(IIO* io) {
  Octets all;
  EXPECT_EQ(io->Seek(0, 0, nullptr), results::kOk);
  std::uint8_t piece[7];
  // `got` starts at 1 just to enter the loop; the read that gives 0 bytes ends it.
  for (std::uint32_t got = 1; got != 0;) {
    EXPECT_EQ(io->Read(piece, sizeof piece, &got), results::kOk);
    all.insert(all.end(), piece, piece + got);
  }
  return all;
}

TEST(MemoryIoTest, WritePastTheEndFillsTheGapWithZeros) {
  InterfacePtr<IIO> io;
  ASSERT_EQ(CreateIOFromBuffer({1, 2, 3, 4}, io.Out()), results::kOk);
  // Starts at a value the seek cannot produce, so the check below shows that Seek wrote it.
  std::uint64_t position = 99;
  ASSERT_EQ(io->Seek(0, 10, &position), results::kOk);
  EXPECT_EQ(position, 10u);
  std::uint32_t done = 0;
  const std::uint8_t two[] = {7, 8};
  ASSERT_EQ(io->Write(two, 2, &done), results::kOk);
  EXPECT_EQ(done, 2u);
  // The content ended at 4 and the write began at 10, so offsets 4 to 9 are the six zeros.
  EXPECT_EQ(ReadAll(io.get()), (Octets{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 7, 8}));
}

TEST(MemoryIoTest, SeeksReadsAndSizeChanges) {
  InterfacePtr<IIO> io;
  ASSERT_EQ(CreateIOFromBuffer({1, 2, 3, 4, 5, 6}, io.Out()), results::kOk);
  std::uint64_t position = 0;
  EXPECT_EQ(io->Seek(1, -100, &position), results::kOk);  // a negative target lands at 0
  EXPECT_EQ(position, 0u);
  // Origin 2 counts from the end: 6 + 3 gives 9, which is allowed though it lies past the content.
  EXPECT_EQ(io->Seek(2, 3, &position), results::kOk);
  EXPECT_EQ(position, 9u);
  std::uint8_t byte = 0xee;
  // Preset to something other than 0, so the test notices if the read leaves the count unwritten.
  std::uint32_t done = 5;
  EXPECT_EQ(io->Read(&byte, 1, &done), results::kOk);  // beyond the end: nothing, no failure
  EXPECT_EQ(done, 0u);
  // Origins 0, 1 and 2 are used above; 3 is not one of them and must be refused.
  EXPECT_EQ(io->Seek(3, 0, nullptr), results::kInvalidArgument);
  // Inside the old content, past the new end: the position follows the end.
  ASSERT_EQ(io->Seek(0, 5, nullptr), results::kOk);
  ASSERT_EQ(io->SetSize(2), results::kOk);
  EXPECT_EQ(io->GetPosition(&position), results::kOk);
  EXPECT_EQ(position, 2u);
  // Growing again must give zeros and not bring back the 3 and 4 that were cut off.
  ASSERT_EQ(io->SetSize(4), results::kOk);
  EXPECT_EQ(ReadAll(io.get()), (Octets{1, 2, 0, 0}));
}

TEST(MemoryIoTest, CopyTakesTheSourceFromItsPositionInPieces) {
  // From position 10 there are 99990 bytes to copy, which takes three full pieces of 32768 and a
  // last one of 1686, so both kinds of piece are covered.
  Octets big(100000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  InterfacePtr<IIO> source, destination;
  ASSERT_EQ(CreateIOFromBuffer(big, source.Out()), results::kOk);
  ASSERT_EQ(CreateIOFromBuffer({9}, destination.Out()), results::kOk);
  ASSERT_EQ(source->Seek(0, 10, nullptr), results::kOk);
  // Standing after the first byte, the destination must keep its 9 and receive the copy behind it.
  ASSERT_EQ(destination->Seek(0, 1, nullptr), results::kOk);
  ASSERT_EQ(CopyIoToIo(source.get(), destination.get()), results::kOk);
  Octets expected{9};
  expected.insert(expected.end(), big.begin() + 10, big.end());
  EXPECT_EQ(ReadAll(destination.get()), expected);
}

// Fails each signature request and counts it, so a test can tell whether the package check got as
// far as asking.
class NullHost final : public PackageVerifierHost {
 public:
  IServiceLocator* GetServiceLocator() override { return &locator; }
  ITracer* GetTracer() override { return &locator.tracer; }
  result_t VerifySignatureByFilename(const wstring_t&, VerificationParams&, VerificationResults&) override {
    ++calls;
    return results::kUnexpected;
  }
  zun::testing::TestLocator locator;
  int calls = 0;
};

TEST(PackageArgumentsTest, MissingOrClashingArgumentsAreRefused) {
  InterfacePtr<IIO> a, b;
  ASSERT_EQ(CreateIOFromBuffer({1}, a.Out()), results::kOk);
  ASSERT_EQ(CreateIOFromBuffer({2}, b.Out()), results::kOk);
  NullHost host;
  // Starts null and is checked again at the end, so a refused creation that still stored a pointer
  // would show.
  IApplicationPackageProcessor* processor = nullptr;
  std::uint8_t byte = 0;
  std::uint32_t done = 0;
  ApplicationVerificationResult result;
  // The calls run while this array is being initialised, in the order written, so the loop below
  // merely compares stored results.
  struct Case {
    const char* what;
    result_t result;
  } cases[] = {
      {"memory read into null", a->Read(nullptr, 1, &done)},
      {"memory write from null", a->Write(nullptr, 1, &done)},
      {"memory io into null", CreateIOFromBuffer({}, nullptr)},
      {"copy from null", CopyIoToIo(nullptr, b.get())},
      {"copy to null", CopyIoToIo(a.get(), nullptr)},
      {"copy onto itself", CopyIoToIo(a.get(), a.get())},
      {"processor without block map", CreateApplicationPackageProcessor(host, nullptr, b.get(), &processor)},
      {"processor without signature", CreateApplicationPackageProcessor(host, a.get(), nullptr, &processor)},
      {"processor into null", CreateApplicationPackageProcessor(host, a.get(), b.get(), nullptr)},
      {"empty package directory", VerifyApplicationPackage(host, wstring_t(), result)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, results::kInvalidArgument) << c.what;
  EXPECT_EQ(processor, nullptr);
  // Zero calls shows that the empty directory was refused before the host was asked about a
  // signature.
  EXPECT_EQ(host.calls, 0);
  // A read of nothing needs no buffer.
  EXPECT_EQ(a->Read(nullptr, 0, &done), results::kOk);
  (void)byte;
}

// The rows cover a parent part at the start and further in, an absolute name, an empty name and an
// empty part. The last row guards against a plain search for "..", which would refuse a valid
// name.
TEST(PackageRulesTest, NamesThatLeaveThePackage) {
  struct Case {
    std::u16string name;
    bool inside;
  } cases[] = {{u"a.bin", true},      {u"dir/a.bin", true},  {u"..", false},       {u"../x", false},
               {u"dir/../../x", false}, {u"/etc/passwd", false}, {u"", false},       {u"a//b", false},
               {u"./a", false},       {u"..a/b..", true}};
  // Narrowing the name character by character is enough for the failure message, as the names here
  // are plain ASCII.
  for (const Case& c : cases) EXPECT_EQ(IsInsidePackage(c.name), c.inside) << std::string(c.name.begin(), c.name.end());
}

}  // namespace
}  // namespace zun::filesystem_services::metro
