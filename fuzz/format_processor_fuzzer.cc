// Arbitrary bytes into the format processors: the mode byte picks the PE,
// cabinet or installer-database processor (mode % 3) and whether the
// embedded signature is judged (bit 0x4 sets verificationFlags 0x2, which
// leaves it unread); the rest is the file, read through a range reader as a
// stream whose reads come short. Each input must end with a result code:
// nothing read outside the file, no loop, no allocation beyond what it holds.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/format_processors/format_processors.h"
#include "filesystem_services/source/file_signature_verifier/testing/test_stream.h"
#include "fuzz/pkcs7_fuzz_setup.h"

namespace {

using namespace zun;
using namespace zun::filesystem_services;

class FuzzLocator final : public testing::StackObject<IServiceLocator> {
 public:
  result_t GetInterface(iid_t iid, std::uint32_t, void** out) override {
    if (iid == IAllocator::kIid) return allocator.QueryInterface(iid, out);
    if (iid == ITracer::kIid) return tracer.QueryInterface(iid, out);
    *out = nullptr;
    return results::kNoInterface;
  }
  testing::TestAllocator allocator;
  fuzz::DiscardingTracer tracer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static FuzzLocator locator;
  const std::uint8_t mode = data[0];
  auto stream = testing::MakeTestStream(std::vector<std::uint8_t>(data + 1, data + size));
  stream->ShortReads(mode, 4096);
  VerificationParams2 params;
  VerificationResults2 results;
  params.verificationFlags = (mode & 0x4) ? verification_flags::kNoEmbeddedSignature : 0;
  VerificationData verification(&params, &results);
  HashHolder holder;
  if (Failed(holder.Init(&locator))) return 0;
  RangeReader reader(stream.get(), &holder, RangeReader::Mode::kPlain);
  try {
    authenticode::SignatureProcessor signatures(&locator);
    switch (mode % 3) {
      case 0: PeProcessor(signatures).CalculateHashAndVerifyEmbeddedSignature(reader, verification); break;
      case 1: CabProcessor(signatures).CalculateHashAndVerifyEmbeddedSignature(reader, verification); break;
      default: MsiProcessor(signatures).CalculateHashAndVerifyEmbeddedSignature(reader, verification); break;
    }
  } catch (const std::exception&) {
    // The signature reader's documented exceptions (a text without a wide
    // form, memory running out), which the verifier's boundary translates.
  }
  DetectStreamFormat(stream.get());
  return 0;
}
