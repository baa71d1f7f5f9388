/*
 * Turns a signature container and a block map's nodes into digests, and compares them with digests
 * computed from streams. Expected values come from ReadSignature for the block map and from
 * ReadExpectedBlockHash for single blocks; computed ones come from the two Calculate functions,
 * which share TakeDigest. VerifyBlocks ties the block side together for one file. The functions
 * keep no state between calls: the caller owns the calculator and sets the hash types of the
 * values it passes in, as most helpers here fill in bytes alone.
 */
#include "filesystem_services/source/file_signature_verifier/metro/package_rules.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/encoding/base64.h"
#include "filesystem_services/source/file_signature_verifier/pkcs7/authenticode_processor.h"
#include "filesystem_services/source/file_signature_verifier/format_processors/processor_check.h"
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "filesystem_services/source/file_signature_verifier/support/hex_text.h"
#include "filesystem_services/source/file_signature_verifier/verification/signed_data_fields.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/trace.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/serialization/variant.h"

namespace zun::filesystem_services::metro {
namespace {

constexpr const char* kSourceFile = "package_rules.cc";
constexpr std::uint8_t kMarker[4] = {'P', 'K', 'C', 'X'};

// The pointer is borrowed from `holder`, which must live as long as the tracer is used. A null
// locator gives a null tracer, and the lookup's result is ignored because tracing is optional.
ITracer* TracerOf(IServiceLocator* locator, InterfacePtr<ITracer>& holder) {
  if (locator) locator->GetInterface(ITracer::kIid, 0, holder.OutVoid());
  return holder.get();
}

// Copies the bytes and leaves the type of `to` alone. The allocation may throw, and the catch
// turns that into a result code for callers that work with codes.
result_t CopyDigest(const HashValue& from, ITracer* tracer, HashValue& to) {
  try {
    to.bytes.assign(from.bytes.begin(), from.bytes.end());
  } catch (...) {
    return TraceErrorToTracer(tracer, results::kUnexpected, "cannot copy file hash");
  }
  return results::kOk;
}

// The finished digest into `value`'s bytes, traced as "Hash of <what> is".
template <class What>
result_t TakeDigest(IHashCalculator* calculator, ITracer* tracer, HashValue& value, What&& what) {
  // The calculator must have been started and fed by now. The digest goes through a local value so
  // that whatever type GetHash reports does not replace the one the caller set.
  HashValue digest;
  if (result_t r = calculator->GetHash(&digest); Failed(r)) return r;
  if (result_t r = CopyDigest(digest, tracer, value); Failed(r)) return r;
  // `what` is a callable and not a finished text, so the description is built only when this trace
  // level is on.
  if (TraceScope scope(tracer, trace_level::kLifecycle); scope) {
    TraceFormatter line(scope);
    line << kCryptTag << "Hash of ";
    what(line);
    line << " is ";
    HexDump(line, value.bytes);
  }
  return results::kOk;
}

}  // namespace

result_t ReadSignature(IIO* stream, IServiceLocator* locator, HashValue& expected) {
  InterfacePtr<ITracer> holder;
  ITracer* tracer = TracerOf(locator, holder);
  if (!stream) return results::kInvalidArgument;
  std::uint64_t size = 0;
  ZUN_FORMAT_CHECK(stream->GetSize(&size), "p7xFile->GetSize(p7xFileSize)",
                    "cannot get size of application signature file");
  // Both limits are tested before the buffer is allocated, and the upper one also keeps the cast
  // to 32 bits below exact. The bounds themselves pass: 4 and 1048576 bytes are accepted, 3 and
  // 1048577 are not.
  if (size > kMaxSignatureSize)
    return TraceErrorToTracer(tracer, results::kInvalidSize, "application signature file is too large");
  if (size < sizeof(kMarker))
    return TraceErrorToTracer(tracer, results::kInvalidSize, "application signature file is too small");
  std::vector<std::uint8_t> content(static_cast<std::size_t>(size));
  std::uint32_t got = 0;
  ZUN_FORMAT_CHECK(stream->Read(content.data(), static_cast<std::uint32_t>(size), &got),
                    "p7xFile->Read(p7xFileContent.data(), static_cast<uint32_t>(p7xFileSize), realSize)",
                    "cannot read application signature file");
  // GetSize gives the full size while Read starts at the current position, so a stream that is not
  // at its beginning ends up here as well.
  if (got != size)
    return TraceErrorToTracer(tracer, results::kUnexpected, "wrong read of application signature file");
  // The size test above guarantees that four bytes are there to compare; the parser gets what
  // follows them.
  if (std::memcmp(content.data(), kMarker, sizeof(kMarker)) != 0)
    return TraceErrorToTracer(tracer, results::kInvalidSignature,
                              "application signature file has wrong marker");
  SignedDataFields fields;
  fields.parseFlags = parse_flags::kIndirectDataContent;
  if (result_t r = authenticode::AuthenticodeProcessor::ParseSignedData(
          ByteView(content.data() + sizeof(kMarker), content.size() - sizeof(kMarker)), tracer, fields, false);
      Failed(r))
    return r;
  expected.classId = fields.contentHash.type;
  // `expected` gets its own copy of the bytes, as `content` is freed on return.
  expected.bytes.assign(fields.contentHash.value.begin(), fields.contentHash.value.end());
  return results::kOk;
}

result_t CreateNewHashCalculator(std::uint32_t hash_type, IServiceLocator* locator,
                                 IHashCalculator** calculator) {
  switch (hash_type) {
    case hash_types::kSha1: return CreateSha1HashCalculator(locator, calculator);
    case hash_types::kSha256: return CreateSha256HashCalculator(locator, calculator);
    case hash_types::kSha384: return CreateSha384HashCalculator(locator, calculator);
    case hash_types::kSha512: return CreateSha512HashCalculator(locator, calculator);
    default: break;
  }
  // Reached for a type without a case above; `*calculator` is not written then.
  InterfacePtr<ITracer> holder;
  ZUN_TRACE_ERROR(TracerOf(locator, holder)) << kCryptTag << "Error: Unsupported hash of type " << hash_type;
  return results::kNotSupported;
}

result_t ReadHashMethod(data_storage::IStorageNode* root, IServiceLocator* locator,
                        std::uint32_t* hash_type) {
  InterfacePtr<ITracer> holder;
  ITracer* tracer = TracerOf(locator, holder);
  Variant value = Variant::Of<variant_tags::kString>(string_t());
  ZUN_FORMAT_CHECK(root->GetValue("HashMethod", &value, nullptr), "blockMap->GetValue(HashMethodAttr, hashMethod, 0)",
                    "There is no hash method definition");
  // A view into `value`, which therefore has to stay alive and unchanged until the function ends.
  const std::string_view method = value.Value<variant_tags::kString>()->view();
  // Searching from the end picks the last "#", so "x#y#sha256" gives "sha256".
  const std::size_t hash = method.rfind('#');
  if (hash == std::string_view::npos)
    return TraceErrorToTracer(tracer, results::kUnspecified, "cannot determine hash method");
  static constexpr struct {
    std::string_view name;
    std::uint32_t type;
    const char* text;
  } kMethods[] = {{"sha256", hash_types::kSha256, "AppxBlockMap.xml uses SHA-256"},
                  {"sha384", hash_types::kSha384, "AppxBlockMap.xml uses SHA-384"},
                  {"sha512", hash_types::kSha512, "AppxBlockMap.xml uses SHA-512"}};
  for (const auto& m : kMethods) {
    // The comparison is exact, so "x#SHA256" or "x#sha256 " is unsupported. SHA-1 has no row,
    // although a signature may use it for the block map. `*hash_type` is written on a match alone.
    if (method.substr(hash + 1) != m.name) continue;
    ZUN_TRACE_INFO(tracer) << kCryptTag << m.text;
    *hash_type = m.type;
    return results::kOk;
  }
  ZUN_TRACE_ERROR(tracer) << kCryptTag << "Error: unsupported hash type - " << method;
  return results::kNotSupported;
}

// Rounds up without overflow: 1 and 65536 give 1, 65537 gives 2. Zero needs its own case because
// size - 1 would wrap around to a huge count.
std::uint64_t BlockCount(std::uint64_t size) noexcept { return size == 0 ? 1 : (size - 1) / kBlockSize + 1; }

result_t CalculateBlockHash(IHashCalculator* calculator, ITracer* tracer, const std::uint8_t* bytes,
                            std::uint32_t size, HashValue& value) {
  // Init drops what an earlier block or file fed in, which is what lets one calculator serve a
  // whole package.
  if (result_t r = calculator->Init(); Failed(r)) return r;
  // An empty block adds nothing, so the result is the digest of empty input, and `bytes` is not
  // used.
  if (size != 0)
    if (result_t r = calculator->AddData(bytes, size); Failed(r)) return r;
  return TakeDigest(calculator, tracer, value, [size](TraceFormatter& line) { line << size << " bytes"; });
}

result_t CalculateStreamHash(IHashCalculator* calculator, ITracer* tracer, IIO* stream,
                             std::string_view what, HashValue& value) {
  if (result_t r = calculator->Init(); Failed(r)) return r;
  if (result_t r = calculator->AddDataFromIo(stream); Failed(r)) return r;
  return TakeDigest(calculator, tracer, value, [what](TraceFormatter& line) { line << what; });
}

result_t CompareHashes(const HashValue& real, const HashValue& expected, ITracer* tracer) {
  if (real.classId != expected.classId) {
    ZUN_TRACE_ERROR(tracer) << kCryptTag << "Error: trying to compare distinct hashes - " << real.classId
                            << " vs " << expected.classId;
    return results::kInvalidArgument;
  }
  // The size test has to come first: std::equal reads as many bytes from `expected` as `real`
  // holds, so a 20-byte expected value against a 32-byte digest would be read past its end.
  const bool match = expected.bytes.size() >= real.bytes.size() &&
                     std::equal(real.bytes.begin(), real.bytes.end(), expected.bytes.begin());
  ZUN_TRACE_INFO(tracer) << kCryptTag << (match ? "Hash is valid" : "Hash is invalid");
  return match ? results::kOk : results::kInvalidSignature;
}

result_t ReadFileName(data_storage::IStorageNode* file_node, ITracer* tracer, wstring_t& name) {
  Variant value = Variant::Of<variant_tags::kWideString>(wstring_t());
  ZUN_FORMAT_CHECK(file_node->GetValue("Name", &value, nullptr), "fileNode->GetValue(FileNameAttr, relFileName, 0)",
                    "cannot get file name");
  std::u16string_view text = value.Value<variant_tags::kWideString>()->view();
  name.assign(text.data(), text.size());
  // Done before the caller runs IsInsidePackage, which splits at "/" alone: "..\x" has to become
  // "../x" for its first part to be recognised.
  for (std::size_t i = 0; i < name.size(); ++i)
    if (name[i] == u'\\') name[i] = u'/';
  return results::kOk;
}

bool IsInsidePackage(std::u16string_view name) noexcept {
  if (name.empty() || name.front() == u'/') return false;
  std::size_t start = 0;
  // Running while `start` equals the size catches a trailing slash: for "dir/" the second pass
  // starts at 4, finds an empty part and refuses the name. After a last part that is not empty,
  // `start` is size + 1 and the loop ends.
  while (start <= name.size()) {
    std::size_t end = name.find(u'/', start);
    if (end == std::u16string_view::npos) end = name.size();
    const std::u16string_view part = name.substr(start, end - start);
    // Whole parts are compared, so "..a" and "b.." are ordinary names.
    if (part.empty() || part == u"." || part == u"..") return false;
    start = end + 1;
  }
  return true;
}

result_t ReadExpectedBlockHash(data_storage::IStorageNode* file_node, std::uint32_t index, ITracer* tracer,
                               HashValue& expected) {
  InterfacePtr<data_storage::IStorageNode> block;
  ZUN_FORMAT_CHECK(file_node->GetNode(index, block.Out()), "fileNode->GetNode(i, fileHash.Ref())",
                    "cannot get expected file hash node");
  Variant value = Variant::Of<variant_tags::kString>(string_t());
  ZUN_FORMAT_CHECK(block->GetValue("Hash", &value, nullptr), "fileHash->GetValue(HashAttr, encodedHash, 0)",
                    "cannot get expected file hash");
  const string_t& text = *value.Value<variant_tags::kString>();
  // The buffer gets the length computed from the text, and the decoder then reports how many bytes
  // it wrote. Cutting to that count keeps unused zero bytes out of the expected digest.
  std::vector<std::uint8_t> decoded(Base64DecodedLength(text.c_str()));
  const std::uint32_t n = Base64Decode(decoded, text.c_str());
  expected.bytes.assign(decoded.begin(), decoded.begin() + n);
  return results::kOk;
}

// The caller sets the same type in `real` and `expected` beforehand, since nothing here does and
// CompareHashes would refuse a difference. The stream must stand where the `size` bytes begin.
result_t VerifyBlocks(IIO* stream, std::uint64_t size, data_storage::IStorageNode* file_node,
                      IHashCalculator* calculator, ITracer* tracer, HashValue& real, HashValue& expected,
                      std::uint32_t* mismatched_block) {
  const std::uint64_t blocks = BlockCount(size);
  std::uint32_t hashes = 0;
  ZUN_FORMAT_CHECK(file_node->GetNodesCount(&hashes), "fileNode->GetNodesCount(hashesCount)",
                    "cannot get hashes count");
  // Compared before any reading, so neither surplus hashes nor unhashed blocks can go unnoticed,
  // and the loop below may run on `hashes` alone.
  if (blocks != hashes) {
    ZUN_TRACE_ERROR(tracer) << kCryptTag << "Error: block count doesn`t equal hash count - " << blocks << " vs "
                            << hashes;
    return results::kUnspecified;
  }
  std::vector<std::uint8_t> buffer(kBlockSize);
  std::uint64_t left = size;
  for (std::uint32_t i = 0; i < hashes; ++i) {
    // A file of 150000 bytes is read as 65536, 65536 and 18928.
    const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, kBlockSize));
    std::uint32_t got = 0;
    // An empty file skips the read but still goes through one pass, where the digest of empty
    // input is compared with its single hash.
    if (want != 0)
      if (result_t r = stream->Read(buffer.data(), want, &got); Failed(r)) return r;
    // A read that gives fewer bytes than asked is not continued; it counts as the stream having
    // ended early.
    if (got != want) {
      ZUN_TRACE_ERROR(tracer) << kCryptTag << "Error: cannot read whole file to check hash - " << got << " vs "
                              << want;
      return results::kUnspecified;
    }
    left -= got;
    ZUN_FORMAT_CHECK(CalculateBlockHash(calculator, tracer, buffer.data(), got, real),
                      "CalculateFileBlockHash(fileBlockBuffer, readSize, calculator, realHash)",
                      "cannot calculate hash for file block");
    if (result_t r = ReadExpectedBlockHash(file_node, i, tracer, expected); Failed(r)) return r;
    if (result_t r = CompareHashes(real, expected, tracer); Failed(r)) {
      ZUN_TRACE_ERROR(tracer) << kCryptTag << "Error: wrong hash of file block - " << i;
      // Optional, and written for a digest mismatch alone, so after other failures it still holds
      // what the caller put there.
      if (mismatched_block) *mismatched_block = i;
      return r;
    }
  }
  return results::kOk;
}

}  // namespace zun::filesystem_services::metro
