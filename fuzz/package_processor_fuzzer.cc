// Arbitrary bytes as an application package's two streams: a 16-bit
// little-endian length, that many bytes of signature container, the rest the
// block map. They go to the package processor (whose enumerator and file
// checks run when a processor is made), and the block map also goes through
// the rules the directory form reads it with, checked against the signature
// bytes as a file's content. Each input must end with a result code.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "data_storage/xml_storage/xml_storage_factory.h"
#include "filesystem_services/source/file_signature_verifier/metro/application_package_processor.h"
#include "filesystem_services/source/file_signature_verifier/metro/memory_io.h"
#include "filesystem_services/source/file_signature_verifier/metro/xml_storage_wrapper.h"
#include "fuzz/pkcs7_fuzz_setup.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/object.h"

namespace {

using namespace zun;
using namespace zun::filesystem_services;
using namespace zun::filesystem_services::metro;

// Plays both roles the verifier asks for, the package host and the service locator behind it, and
// owns the allocator, tracer and XML factory it hands out.
class FuzzHost final : public testing::StackObject<IServiceLocator>, public PackageVerifierHost {
 public:
  // The members are already built when this body runs, so the factory can ask this object for
  // services while it is being created. The InterfacePtr takes its own reference, and Release then
  // drops the one CreateObject gave. On failure `factory` stays null.
  FuzzHost() {
    data_storage::XmlStorageFactory2* made = nullptr;
    if (Succeeded(CreateObject(static_cast<IServiceLocator*>(this), &made))) {
      factory = InterfacePtr<data_storage::XmlStorageFactory2>(made);
      made->Release();
    }
  }
  result_t GetInterface(iid_t iid, std::uint32_t, void** out) override {
    if (iid == IAllocator::kIid) return allocator.QueryInterface(iid, out);
    if (iid == ITracer::kIid) return tracer.QueryInterface(iid, out);
    // Without a factory this falls through to the refusal below, with `out` cleared.
    if (iid == data_storage::IXmlStorageFactory2::kIid && factory) return factory->QueryInterface(iid, out);
    *out = nullptr;
    return results::kNoInterface;
  }
  IServiceLocator* GetServiceLocator() override { return this; }
  ITracer* GetTracer() override { return &tracer; }
  result_t VerifySignatureByFilename(const wstring_t&, VerificationParams&, VerificationResults&) override {
    return results::kNotSupported;
  }
  testing::TestAllocator allocator;
  fuzz::DiscardingTracer tracer;
  InterfacePtr<data_storage::XmlStorageFactory2> factory;
};

// Copies the range, so the stream does not depend on the fuzzer's buffer. The creation result is
// not passed on; the caller tests the pointer for null instead.
InterfacePtr<IIO> Stream(const std::uint8_t* begin, const std::uint8_t* end) {
  InterfacePtr<IIO> io;
  CreateIOFromBuffer(std::vector<std::uint8_t>(begin, end), io.Out());
  return io;
}

void RunProcessor(FuzzHost& host, IIO* block_map, IIO* signature, IIO* content) {
  InterfacePtr<IApplicationPackageProcessor> processor;
  if (Failed(CreateApplicationPackageProcessor(host, block_map, signature, processor.Out()))) return;
  InterfacePtr<IApplicationPackageEnumerator> files;
  if (Failed(processor->CreateEnumerator(files.Out()))) return;
  PackageFileEntry entry;
  // The number of entries comes from the input, so 64 caps the work; any code other than kOk ends
  // the walk too.
  for (int i = 0; i < 64 && files->Next(&entry) == results::kOk; ++i) {
    // The check of the previous file may have left the position anywhere, and each file has to be
    // read from the start.
    content->Seek(0, 0, nullptr);
    processor->VerifyFile(content, entry.verifierContext);
  }
}

void RunRules(FuzzHost& host, IIO* block_map, IIO* content) {
  // RunProcessor has been given this same stream before, so it is rewound for the XML reader.
  block_map->Seek(0, 0, nullptr);
  InterfacePtr<data_storage::IStorageNode> root;
  if (Failed(wrappers::CreateXmlStorage(&host, block_map, true, kBlockMapRoot, root.Out()))) return;
  std::uint32_t type = 0, count = 0;
  // The hash type comes first because the calculator and both hash values below depend on it.
  if (Failed(ReadHashMethod(root.get(), &host, &type)) || Failed(root->GetNodesCount(&count))) return;
  InterfacePtr<IHashCalculator> calculator;
  if (Failed(CreateNewHashCalculator(type, &host, calculator.Out()))) return;
  for (std::uint32_t i = 0; i < count && i < 64; ++i) {
    InterfacePtr<data_storage::IStorageNode> node;
    // A bad entry is skipped rather than ending the loop, so the entries after it are still
    // exercised.
    if (Failed(root->GetNode(i, node.Out()))) continue;
    wstring_t name;
    if (Failed(ReadFileName(node.get(), &host.tracer, name))) continue;
    // Called only to run it on arbitrary names; its answer does not decide whether the blocks are
    // checked.
    IsInsidePackage(name.view());
    std::uint64_t size = 0;
    content->Seek(0, 0, nullptr);
    content->GetSize(&size);
    HashValue real, expected;
    // Both values carry the type read from the map, matching the calculator that VerifyBlocks is
    // given.
    real.classId = expected.classId = type;
    VerifyBlocks(content, size, node.get(), calculator.get(), &host.tracer, real, expected, nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // Built on the first input long enough to use and kept for the later ones, so the XML factory is
  // created once.
  static FuzzHost host;
  std::size_t split = data[0] | (data[1] << 8);
  // Keeps both ranges inside the input: with 10 bytes and a stated length of 16, the split becomes
  // 8 and the block map is empty. The size test above keeps the subtraction from wrapping.
  if (split > size - 2) split = size - 2;
  const std::uint8_t* signature_begin = data + 2;
  const std::uint8_t* map_begin = signature_begin + split;
  try {
    InterfacePtr<IIO> signature = Stream(signature_begin, map_begin);
    InterfacePtr<IIO> block_map = Stream(map_begin, data + size);
    // Holds the same bytes as the signature but is a stream of its own, so seeking in it does not
    // move the signature's position.
    InterfacePtr<IIO> content = Stream(signature_begin, map_begin);
    if (!signature || !block_map || !content) return 0;
    RunProcessor(host, block_map.get(), signature.get(), content.get());
    // Runs even when RunProcessor returned early, so a block map is still read when no processor
    // could be made from the signature. Only an exception skips it.
    RunRules(host, block_map.get(), content.get());
  } catch (const std::exception&) {
    // Memory running out or the storage factory missing, which the
    // verifier's boundary translates.
  }
  return 0;
}
