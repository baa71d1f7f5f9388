/*
 * Checks a package's block map against its signature, then serves the map's file list and verifies
 * file contents against it. CreateApplicationPackageProcessor copies the map into memory, and
 * hashes, compares and parses that one copy, so the tree in use comes from the bytes that were
 * checked. The processor hands the tree to its enumerators, whose entries carry a node index as
 * verifierContext; VerifyFile takes that index back to find the node with the expected block
 * hashes. Exceptions are turned into result codes in the noexcept methods that do this work.
 */
#include "filesystem_services/source/file_signature_verifier/metro/application_package_processor.h"

#include "filesystem_services/source/file_signature_verifier/metro/memory_io.h"
#include "filesystem_services/source/file_signature_verifier/metro/xml_storage_wrapper.h"
#include "filesystem_services/source/file_signature_verifier/format_processors/processor_check.h"
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/object.h"
#include "zun/rtl/trace.h"

namespace zun::filesystem_services::metro {
namespace {

constexpr const char* kSourceFile = "application_package_processor.cc";

using data_storage::IStorageNode;

// Lives on the parsed block map and one block calculator. That calculator serves every VerifyFile
// call, so calls on the same processor share its state.
class ApplicationPackageProcessorImpl final
    : public ServiceObject<ApplicationPackageProcessorImpl, IApplicationPackageProcessor> {
 public:
  ApplicationPackageProcessorImpl(IServiceLocator* locator, IIO* content, IStorageNode* block_map,
                                  IHashCalculator* calculator, std::uint32_t hash_type)
      : ServiceObject(locator), content_(content), blockMap_(block_map), calculator_(calculator),
        hashType_(hash_type) {}

  result_t CreateEnumerator(IApplicationPackageEnumerator** enumerator) noexcept override;
  result_t VerifyFile(IIO* file, std::uint32_t verifier_context) noexcept override;

  // Lends the pointer without a reference for the caller; the enumerator may use it because its
  // source_ keeps this processor alive.
  IStorageNode* blockMap() const noexcept { return blockMap_.get(); }

 private:
  result_t DoVerifyFile(IIO* file, std::uint32_t verifier_context);

  InterfacePtr<IIO> content_;
  InterfacePtr<IStorageNode> blockMap_;
  InterfacePtr<IHashCalculator> calculator_;
  // The method the block map names for its blocks, which is separate from the digest type found in
  // the signature.
  std::uint32_t hashType_;
};

// Walks the block map's nodes by index. It holds the processor through source_, so it stays usable
// after the caller has let go of the processor.
class ApplicationPackageEnumeratorImpl final
    : public ServiceObject<ApplicationPackageEnumeratorImpl, IApplicationPackageEnumerator> {
 public:
  ApplicationPackageEnumeratorImpl(IServiceLocator* locator, ApplicationPackageProcessorImpl* source)
      : ServiceObject(locator), source_(source) {}

  // The count is taken once, here. Until this has run count_ is 0, and Next would report the end
  // at once.
  result_t Construct() { return source_->blockMap()->GetNodesCount(&count_); }

  result_t Reset() noexcept override {
    position_ = 0;
    return results::kOk;
  }
  result_t Next(PackageFileEntry* entry) noexcept override {
    if (!entry) return results::kInvalidArgument;
    // The end of the list is answered with 1, distinct from kOk. With two files the third call
    // gets it, and with an empty map the first one does; the entry is left untouched.
    if (position_ >= count_) return 1;
    ITracer* tracer = this->tracer();
    // Next is noexcept, so an exception leaving it would terminate the process.
    try {
      InterfacePtr<IStorageNode> file;
      ZUN_FORMAT_CHECK(source_->blockMap()->GetNode(position_, file.Out()),
                        "m_parent->GetNode(m_pos, fileNode.Ref())", "cannot get file info from application content");
      if (result_t r = ReadFileName(file.get(), tracer, entry->name); Failed(r)) return r;
      // The index is handed out and advanced only after the name has been read. A failed call
      // therefore leaves the position alone, and the next call tries the same node again. The
      // first file gets context 0, and Reset starts again from there.
      entry->verifierContext = position_++;
      return results::kOk;
    } catch (...) {
      return ResultFromCurrentException(locator(), "cannot get file info: ");
    }
  }

 private:
  std::uint32_t position_ = 0;
  std::uint32_t count_ = 0;
  InterfacePtr<ApplicationPackageProcessorImpl> source_;
};

result_t ApplicationPackageProcessorImpl::CreateEnumerator(IApplicationPackageEnumerator** enumerator) noexcept {
  if (!enumerator) return results::kInvalidArgument;
  *enumerator = nullptr;
  ITracer* tracer = this->tracer();
  ApplicationPackageEnumeratorImpl* made = nullptr;
  // The caller's pointer has been cleared and is set only after creation succeeds, so it stays
  // null on failure.
  ZUN_FORMAT_CHECK(CreateObject(locator(), &made, this),
                    "zun::Object<ApplicationPackageEnumeratorImpl>::CreateInstance(GetServiceLocator(), enumerator.Ref())",
                    "cannot create application package enumerator");
  *enumerator = made;
  return results::kOk;
}

result_t ApplicationPackageProcessorImpl::VerifyFile(IIO* file, std::uint32_t verifier_context) noexcept {
  if (!file) return results::kInvalidArgument;
  try {
    return DoVerifyFile(file, verifier_context);
  } catch (...) {
    return ResultFromCurrentException(locator(), "cannot verify package file: ");
  }
}

result_t ApplicationPackageProcessorImpl::DoVerifyFile(IIO* file, std::uint32_t verifier_context) {
  ITracer* tracer = this->tracer();
  InterfacePtr<IStorageNode> node;
  // The context is the node index that Next gave out. If GetNode refuses it, the call ends before
  // the file stream is touched.
  ZUN_FORMAT_CHECK(blockMap_->GetNode(verifier_context, node.Out()),
                    "m_blockMap->GetNode(reinterpret_cast<uint32_t>(verifierContext), fileNode.Ref())",
                    "cannot get file info from application content by verifier context");
  wstring_t name;
  if (result_t r = ReadFileName(node.get(), tracer, name); Failed(r)) return r;
  ZUN_TRACE_INFO(tracer) << kCryptTag << "Checking hash of \"" << name << '"';
  // Only what remains from the current position is checked: size 1000 at position 200 leaves 800,
  // and a position at or past the end leaves 0. If the position cannot be had, the full size
  // stands.
  std::uint64_t size = 0, position = 0;
  ZUN_FORMAT_CHECK(file->GetSize(&size), "fileIo->GetSize(fileSize)", "cannot get file size");
  // The content is checked from where the caller left the stream.
  if (Succeeded(file->GetPosition(&position))) size = position < size ? size - position : 0;
  HashValue real, expected;
  real.classId = expected.classId = hashType_;
  const result_t r =
      VerifyBlocks(file, size, node.get(), calculator_.get(), tracer, real, expected, nullptr);
  // A content mismatch becomes 1, so the caller can tell a file with wrong content from a check
  // that could not be carried out; other results pass unchanged.
  return r == results::kInvalidSignature ? 1 : r;
}

}  // namespace

result_t CreateApplicationPackageProcessor(PackageVerifierHost& host, IIO* block_map, IIO* signature,
                                           IApplicationPackageProcessor** out) {
  if (!out) return results::kInvalidArgument;
  *out = nullptr;
  if (!block_map || !signature) return results::kInvalidArgument;
  IServiceLocator* locator = host.GetServiceLocator();
  ITracer* tracer = host.GetTracer();

  // The signature supplies both the expected digest and its type, and that type picks the
  // calculator for the block map below. It has to be read first.
  HashValue expected;
  if (result_t r = ReadSignature(signature, locator, expected); Failed(r)) return r;
  // The source stream is read once, into this copy. Hashing and parsing the source separately
  // could see different bytes if it changed in between.
  InterfacePtr<IIO> content;
  ZUN_FORMAT_CHECK(CreateIOFromBuffer({}, content.Out()), "zun::CreateIOFromBuffer(dummy, applicationContent.Ref())",
                    "cannot create memory IO for application package content");
  ZUN_FORMAT_CHECK(CopyIoToIo(block_map, content.get()), "zun::CopyIoToIo(applicationXml, applicationContent)",
                    "cannot copy application package content to memory IO");
  InterfacePtr<IHashCalculator> calculator;
  ZUN_FORMAT_CHECK(CreateNewHashCalculator(expected.classId, locator, calculator.Out()),
                    "CreateNewHashCalculator(BlockMapFileExpectedHash.type, calc.Ref())",
                    "cannot create hash calculator");
  HashValue real;
  real.classId = expected.classId;
  if (result_t r = CalculateStreamHash(calculator.get(), tracer, content.get(), "the block map", real); Failed(r))
    return r;
  // Must stay ahead of the XML parsing: a block map with the wrong digest is turned away before
  // any of it is interpreted.
  ZUN_FORMAT_CHECK(CompareHashes(real, expected, tracer),
                    "CheckFileHash(GetTracer(), BlockMapFileRealHash, BlockMapFileExpectedHash)",
                    "application package content file has wrong hash");
  // Copying has moved the position away from the start, while the parser needs the document from
  // its first byte.
  ZUN_FORMAT_CHECK(content->Seek(static_cast<std::uint32_t>(SeekOrigin::kBegin), 0, nullptr),
                    "applicationContent->Seek(zun::io_seek_method::Begin, 0, 0)", "cannot seek memory IO to beginning");
  InterfacePtr<IStorageNode> root;
  ZUN_FORMAT_CHECK(
      wrappers::CreateXmlStorage(locator, content.get(), true, kBlockMapRoot, root.Out()),
      "zun::wrappers::CreateXmlStorage(GetServiceLocator(), applicationContent, true, AppxBlockMapRootNode, blockMap.Ref())",
      "cannot read AppxBlockMap.xml as XML file");
  // From here on the block map's own hash method counts. It gets a second calculator, because it
  // need not be the type that the signature uses for the map itself.
  std::uint32_t hash_type = 0;
  if (result_t r = ReadHashMethod(root.get(), locator, &hash_type); Failed(r)) return r;
  InterfacePtr<IHashCalculator> blocks;
  if (result_t r = CreateNewHashCalculator(hash_type, locator, blocks.Out()); Failed(r)) return r;
  // The out pointer is set as the very last step, so each earlier return leaves it null.
  ApplicationPackageProcessorImpl* made = nullptr;
  ZUN_FORMAT_CHECK(
      CreateObject(locator, &made, content.get(), root.get(), blocks.get(), hash_type),
      "zun::Object<detail::ApplicationPackageProcessorImpl>::CreateInstance(GetServiceLocator(), processorImpl.Ref())",
      "cannot create application package processor");
  *out = made;
  return results::kOk;
}

}  // namespace zun::filesystem_services::metro
