/*
 * Checks an unpacked package by passing trust down a chain: the signature file is judged first,
 * the digest it carries then vouches for the block map, and the block map's digests vouch for the
 * listed files. Run drives these steps in that order and stops at the first one that fails, so the
 * block map is not parsed before its digest has matched. Within the file list the work goes on
 * after a bad entry, so that the caller gets a status for each one. The signer's details, flags
 * and file entries are written straight into the caller's result along the way.
 */
#include "filesystem_services/source/file_signature_verifier/metro/metro_application_verifier.h"

#include "filesystem_services/source/file_signature_verifier/metro/memory_io.h"
#include "filesystem_services/source/file_signature_verifier/metro/xml_storage_wrapper.h"
#include "filesystem_services/source/file_signature_verifier/format_processors/processor_check.h"
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "zun/rtl/file_flags.h"
#include "zun/rtl/file_io.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/fs/fs_helpers.h"
#include "zun/rtl/trace.h"

namespace zun::filesystem_services::metro {
namespace {

constexpr const char* kSourceFile = "metro_application_verifier.cc";

using data_storage::IStorageNode;

// Despite its name this also carries the read access right, so the opens below pass it without
// adding one.
constexpr std::uint32_t kShareReadWrite =
    file_flags::ReadAccess | file_flags::ShareRead | file_flags::ShareWrite;

// Adds a slash only when the directory is not empty and lacks one: "pkg" and "pkg/" with "a.bin"
// both give "pkg/a.bin".
wstring_t Join(const wstring_t& directory, std::u16string_view name) {
  wstring_t path(directory);
  if (path.size() != 0 && path[path.size() - 1] != u'/') path.append(u"/", 1);
  path.append(name);
  return path;
}

// A symbolic link on the way could lead out of the package to a file of the
// same content; such a name counts as one that leaves the package. A part
// that is missing is left for the open to report.
bool PassesThroughALink(const wstring_t& directory, std::u16string_view name) {
  // Tests each leading part of the name and then the whole name: for "a/b/c" it looks at "a",
  // "a/b" and "a/b/c". Looking at the last one alone would miss a linked directory on the way to
  // an ordinary file.
  for (std::size_t end = name.find(u'/');; end = name.find(u'/', end + 1)) {
    platform::FileAttributeData data;
    if (Succeeded(system::GetFileAttributeData(Join(directory, name.substr(0, end)).view(), &data)) &&
        (data.attributes & platform::kFileAttributeReparsePoint))
      return true;
    // With no slash left, substr above has already taken the full name, so the file itself has
    // been tested too.
    if (end == std::u16string_view::npos) return false;
  }
}

// These three codes make a listed file count as missing, which is tolerated; any other open
// failure makes the package untrusted.
bool IsMissing(result_t r) {
  return r == results::kNotFound || r == results::kFileNotFound || r == results::kPathNotFound;
}

// Holds references to the arguments of one call, so an instance must not outlive that call.
struct PackageCheck {
  PackageVerifierHost& host;
  const wstring_t& directory;
  ApplicationVerificationResult& result;
  // Must stay below `host`, since members are initialised in declaration order and this one reads
  // it. VerifyApplicationPackage lists three initialisers and leaves this to its default.
  ITracer* tracer = host.GetTracer();

  // The signature file's block map digest, read once.
  result_t ReadSignatureFile(const wstring_t& path, HashValue& expected) {
    InterfacePtr<IIO> file;
    ZUN_FORMAT_CHECK(
        CreateIOFromFile(path.view(), kShareReadWrite | file_flags::ShareDelete, file_flags::OpenExisting,
                         file_flags::Normal | file_flags::SequentialAccess, file.Out()),
        "p7xFile.Create(p7xFilePath.c_str(), ...)", "cannot open file application signature file");
    return ReadSignature(file.get(), host.GetServiceLocator(), expected);
  }

  // The block map is read into memory once, so that the document that is
  // parsed is the one whose digest was compared.
  result_t LoadBlockMap(const wstring_t& path, InterfacePtr<IIO>& content) {
    InterfacePtr<IIO> file;
    ZUN_FORMAT_CHECK(CreateIOFromFile(path.view(), kShareReadWrite, file_flags::OpenExisting, file_flags::Normal,
                                       file.Out()),
                      "CreateIOFromFile(blockMapFilePath.c_str(), ...)", "Cannot open AppxBlockMap.xml");
    // Starts empty and grows as CopyIoToIo writes to it.
    ZUN_FORMAT_CHECK(CreateIOFromBuffer({}, content.Out()), "zun::CreateIOFromBuffer(dummy, blockMapContent.Ref())",
                      "cannot create memory IO for AppxBlockMap.xml");
    ZUN_FORMAT_CHECK(CopyIoToIo(file.get(), content.get()), "zun::CopyIoToIo(blockMapFile, blockMapContent)",
                      "cannot read AppxBlockMap.xml");
    // The copy leaves the position at the end of the content, so the stream is rewound before it
    // is hashed.
    return content->Seek(static_cast<std::uint32_t>(SeekOrigin::kBegin), 0, nullptr);
  }

  // The calculator must be one made for `hash_type`. It is shared by all files, which works
  // because each block hash starts with Init.
  result_t VerifyFile(ApplicationFileResult& entry, IStorageNode* node, IHashCalculator* calculator,
                      std::uint32_t hash_type) {
    if (result_t r = ReadFileName(node, tracer, entry.name); Failed(r)) return r;
    // The text check comes first, so the link test does not look up paths for names such as
    // "../x". The entry keeps the refused name for the caller to report.
    if (!IsInsidePackage(entry.name.view()) || PassesThroughALink(directory, entry.name.view())) {
      ZUN_TRACE_ERROR(tracer) << kCryptTag << "Error: file name leaves the package - \"" << entry.name << '"';
      return results::kInvalidArgument;
    }
    const wstring_t path = Join(directory, entry.name.view());
    ZUN_TRACE_INFO(tracer) << kCryptTag << "Checking hash of \"" << path << '"';
    InterfacePtr<IIO> file;
    if (result_t r = CreateIOFromFile(path.view(), kShareReadWrite, file_flags::OpenExisting, file_flags::Normal,
                                      file.Out());
        Failed(r)) {
      // Returning here leaves the kNotVerified status that VerifyBlockMap set beforehand.
      if (!IsMissing(r)) return r;
      entry.status = ApplicationFileResult::kMissing;
      return results::kOk;
    }
    std::uint64_t size = 0;
    ZUN_FORMAT_CHECK(file->GetSize(&size), "fileIo->GetSize(fileSize)", "cannot get file size");
    entry.status = ApplicationFileResult::kNotVerified;
    HashValue real, expected;
    // Both types are set here because the block functions fill in bytes alone, and CompareHashes
    // refuses two different types.
    real.classId = expected.classId = hash_type;
    result_t r = VerifyBlocks(file.get(), size, node, calculator, tracer, real, expected, nullptr);
    if (r == results::kInvalidSignature) r = results::kUnspecified;
    // `real` holds the digest of the last block hashed, which is the digest of the whole file only
    // when there is one block, that is up to 65536 bytes. It is recorded on a mismatch as well; it
    // is empty if the check failed before any digest was made.
    if (BlockCount(size) == 1 && real.bytes.size() != 0) {
      entry.hash.classId = real.classId;
      entry.hash.bytes.assign(real.bytes.begin(), real.bytes.end());
    }
    if (Succeeded(r)) entry.status = ApplicationFileResult::kMatched;
    return r;
  }

  result_t VerifyBlockMap(IIO* content) {
    InterfacePtr<IStorageNode> root;
    ZUN_FORMAT_CHECK(wrappers::CreateXmlStorage(host.GetServiceLocator(), content, true, kBlockMapRoot, root.Out()),
                      "zun::wrappers::CreateXmlStorage(GetServiceLocator(), blockMapFile, true, AppxBlockMapRootNode, blockMap.Ref())",
                      "cannot read AppxBlockMap.xml as XML file");
    std::uint32_t hash_type = 0;
    // The file digests have their own hash type, named by the block map, which may differ from the
    // type the signature uses for the block map itself. Hence a second calculator.
    if (result_t r = ReadHashMethod(root.get(), host.GetServiceLocator(), &hash_type); Failed(r)) return r;
    InterfacePtr<IHashCalculator> calculator;
    if (result_t r = CreateNewHashCalculator(hash_type, host.GetServiceLocator(), calculator.Out()); Failed(r))
      return r;
    std::uint32_t count = 0;
    ZUN_FORMAT_CHECK(root->GetNodesCount(&count), "blockMap->GetNodesCount(nodesCount)",
                      "Cannot get files count from AppxBlockMap.xml");
    // Sized once before the loop, so the `entry` references into the vector stay valid.
    result.files.resize(count);
    result_t verdict = results::kOk;
    for (std::uint32_t i = 0; i < count; ++i) {
      ApplicationFileResult& entry = result.files[i];
      // Set ahead of any step that can fail, so an early exit cannot leave the entry looking
      // matched.
      entry.status = ApplicationFileResult::kNotVerified;
      InterfacePtr<IStorageNode> node;
      if (Failed(root->GetNode(i, node.Out()))) {
        ZUN_TRACE_ERROR(tracer) << kCryptTag << "Error: cannot get file node " << i << " from AppxBlockMap.xml";
        // A verdict of 1 is an answer and not a failure code, so callers have to compare with 0 to
        // learn that the package is trusted.
        verdict = 1;
        continue;
      }
      // A missing file comes back as kOk and so leaves the verdict alone; its entry alone tells of
      // it.
      if (Failed(VerifyFile(entry, node.get(), calculator.get(), hash_type))) {
        ZUN_TRACE_ERROR(tracer) << kCryptTag << i << " file from AppxBlockMap.xml has invalid hash";
        verdict = 1;
      }
    }
    return verdict;
  }

  result_t Run() {
    const wstring_t signature_path = Join(directory, kSignatureFileName);
    VerificationParams params;
    VerificationResults signature;
    ZUN_FORMAT_CHECK(host.VerifySignatureByFilename(signature_path, params, signature),
                      "m_parent.VerifySignatureByFilename(p7xFilePath, p7xParams, p7xResults)",
                      "cannot verify signature of .p7x file");
    // Stays in place on each exit before the block map digest has matched; the signature's own
    // flags replace it after that.
    result.flags = 0x80;
    result.signingTime = signature.signingTime;
    result.serialNumber = signature.serialNumber;
    result.displayName = signature.displayName;
    result.commonName = signature.commonName;
    result.organization = signature.organization;
    if (!(signature.flags & result_flags::kTrusted)) {
      ZUN_TRACE_INFO(tracer) << kCryptTag << "Failed: " << signature_path << " is not trusted";
      return 1;
    }
    ZUN_TRACE_INFO(tracer) << kCryptTag << "Succeeded: " << signature_path << " is trusted";
    HashValue expected;
    if (result_t r = ReadSignatureFile(signature_path, expected); Failed(r)) return r;
    InterfacePtr<IIO> content;
    if (result_t r = LoadBlockMap(Join(directory, kBlockMapFileName), content); Failed(r)) return r;
    InterfacePtr<IHashCalculator> calculator;
    if (result_t r = CreateNewHashCalculator(expected.classId, host.GetServiceLocator(), calculator.Out()); Failed(r))
      return r;
    HashValue real;
    // CalculateStreamHash keeps the type it is given, so it has to be set for the comparison
    // below.
    real.classId = expected.classId;
    if (result_t r = CalculateStreamHash(calculator.get(), tracer, content.get(), "AppxBlockMap.xml", real); Failed(r))
      return r;
    // A block map that is not the signed one ends the check here with kInvalidSignature, before
    // its XML is parsed and with no file entries added.
    if (result_t r = CompareHashes(real, expected, tracer); Failed(r)) return r;
    result.flags = signature.flags;
    const result_t verdict = VerifyBlockMap(content.get());
    ZUN_TRACE_INFO(tracer) << kCryptTag << "Application " << signature_path
                           << (verdict == 0 ? " is trusted" : "is untrusted") << ", signature flags: " << result.flags;
    return verdict;
  }
};

}  // namespace

result_t VerifyApplicationPackage(PackageVerifierHost& host, const wstring_t& package_directory,
                                  ApplicationVerificationResult& result) {
  // With an empty directory Join would give bare file names, which would be looked up in the
  // working directory.
  if (package_directory.size() == 0) return results::kInvalidArgument;
  return PackageCheck{host, package_directory, result}.Run();
}

}  // namespace zun::filesystem_services::metro
