// The rules an application package's two checks share (the unpacked
// directory and the streams): the signature container, the block map's hash
// method, block hashing and the comparison of a computed digest with an
// expected one. A HashValue here carries a hash type (2 SHA-256, 3 SHA-384,
// 4 SHA-512; 1 SHA-1 from a signature) in its classId field.
#pragma once

#include <cstdint>
#include <string_view>

#include "filesystem_services/source/file_signature_verifier/hashing/hash_calculator.h"
#include "zun/data_storage/storage_node.h"
#include "zun/file_signature/hash_value.h"
#include "zun/file_signature/verification_records.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/string.h"
#include "zun/rtl/trace.h"

namespace zun::filesystem_services::metro {

inline constexpr std::uint32_t kBlockSize = 65536;
inline constexpr std::uint64_t kMaxSignatureSize = 1048576;
inline constexpr const char kBlockMapRoot[] = "BlockMap";
inline constexpr const char16_t kSignatureFileName[] = u"AppxSignature.p7x";
inline constexpr const char16_t kBlockMapFileName[] = u"AppxBlockMap.xml";

// What the package checks borrow from the verifier that runs them.
struct PackageVerifierHost {
  virtual IServiceLocator* GetServiceLocator() = 0;
  virtual ITracer* GetTracer() = 0;
  // The file's signature judged with the caller's settings.
  virtual result_t VerifySignatureByFilename(const wstring_t& path, VerificationParams& params,
                                             VerificationResults& results) = 0;

 protected:
  ~PackageVerifierHost() = default;
};

// The signature container read whole from `stream`'s position: "PKCX" and a
// SignedData of 4 to 1 MiB in all (0x8000005c otherwise), whose packed
// digest's block map digest goes to `expected`. A short read is 0x80000040,
// another marker 0x8000005a, else the signature reader's code.
result_t ReadSignature(IIO* stream, IServiceLocator* locator, HashValue& expected);

// A calculator for hash type 1 to 4; 0x80000042 for any other.
result_t CreateNewHashCalculator(std::uint32_t hash_type, IServiceLocator* locator,
                                 IHashCalculator** calculator);

// The hash type the root's "HashMethod" names after its last "#" ("sha256",
// "sha384", "sha512" exactly): 0x8000004b without "#", 0x80000042 for
// another name, or the storage's failure.
result_t ReadHashMethod(data_storage::IStorageNode* root, IServiceLocator* locator,
                        std::uint32_t* hash_type);

// ((size - 1) / 64 KiB) + 1, and 1 for an empty file.
std::uint64_t BlockCount(std::uint64_t size) noexcept;

// The digest of `size` bytes into `value`'s bytes (its type kept).
result_t CalculateBlockHash(IHashCalculator* calculator, ITracer* tracer, const std::uint8_t* bytes,
                            std::uint32_t size, HashValue& value);

// The digest of the whole stream into `value`'s bytes (its type kept).
result_t CalculateStreamHash(IHashCalculator* calculator, ITracer* tracer, IIO* stream,
                             std::string_view what, HashValue& value);

// 0 when the expected bytes begin with the real digest, 0x8000005a when they
// do not (an expected value shorter than the digest never matches),
// 0x80000046 when the two hash types differ.
result_t CompareHashes(const HashValue& real, const HashValue& expected, ITracer* tracer);

// The node's "Name" value, its "\" given as "/".
result_t ReadFileName(data_storage::IStorageNode* file_node, ITracer* tracer, wstring_t& name);

// Whether a block map name stays inside the package: not empty, not
// absolute, no "." or ".." part.
bool IsInsidePackage(std::u16string_view name) noexcept;

// The "Hash" value of block `index` of the file node, Base64-decoded into
// `expected`'s bytes.
result_t ReadExpectedBlockHash(data_storage::IStorageNode* file_node, std::uint32_t index,
                               ITracer* tracer, HashValue& expected);

// Every block of `stream`, read on from its position (`size` bytes left),
// against the hash children of `file_node`: 0 all match, 0x8000005a at the
// first that differs (`mismatched_block` names it), 0x8000004b when the
// children are not one per block or the stream ends early, else the failing
// step's code. `real` keeps the last block's digest, `expected` its type.
result_t VerifyBlocks(IIO* stream, std::uint64_t size, data_storage::IStorageNode* file_node,
                      IHashCalculator* calculator, ITracer* tracer, HashValue& real, HashValue& expected,
                      std::uint32_t* mismatched_block);

}  // namespace zun::filesystem_services::metro
