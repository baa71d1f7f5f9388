/*
 * Computes a stream's SHA-256 by feeding it chunk by chunk through the OpenSSL function table.
 * Calculate checks its arguments and the table, then lets ReadWholeStream drive the reads while a
 * lambda updates the digest. Buffer and context are local to the call, so the object carries
 * nothing over from one call to the next.
 */
#include "filesystem_services/source/file_sha256_hasher/file_sha256_hasher.h"

#include <cstring>

#include "filesystem_services/source/file_signature_verifier/support/stream_reads.h"
#include "platform/openssl/functions.h"
#include "zun/file_signature/hash_value.h"
#include "zun/rtl/static_factory.h"

namespace zun::filesystem_services {
namespace {

// Bytes asked for per read, 1 MiB; the buffer comes from the service allocator, not the stack.
constexpr std::uint32_t kChunk = 0x100000;

using openssl::CryptoFunctions;

}  // namespace

result_t FileSha256Hasher::Calculate(IIO* stream, std::uint8_t* digest) noexcept {
  if (!stream || !digest) return results::kInvalidArgument;
  // Without OpenSSL's SHA-256 the stubs would leave the digest unwritten
  // and the call would look like a success.
  if (!openssl::AllFilled(&CryptoFunctions::SHA256_Init, &CryptoFunctions::SHA256_Update,
                          &CryptoFunctions::SHA256_Final))
    return results::kNotSupported;
  // Growing the buffer can throw, and an exception leaving this noexcept method would end the
  // process.
  try {
    Bytes buffer{StdAllocator<std::uint8_t>(allocator())};
    buffer.resize(kChunk);
    const auto& crypto = openssl::Crypto();
    SHA256_CTX context;
    if (!crypto.SHA256_Init(&context)) return results::kUnexpected;
    if (result_t r = ReadWholeStream(stream, buffer.data(), kChunk,
                                     [&](const std::uint8_t* bytes, std::uint32_t size) {
                                       return crypto.SHA256_Update(&context, bytes, size)
                                                  ? results::kOk
                                                  : results::kUnexpected;
                                     });
        Failed(r))
      return r;
    // Finished in a local array so that the caller's digest is written only once every step has
    // succeeded.
    std::uint8_t result[SHA256_DIGEST_LENGTH];
    if (!crypto.SHA256_Final(result, &context)) return results::kUnexpected;
    std::memcpy(digest, result, sizeof result);
    return results::kOk;
  } catch (...) {
    return ResultFromCaughtException();  // the hasher writes no trace
  }
}

result_t GetFileSha256HasherFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetFactoryOf<FileSha256Hasher>(class_id, factory);
}

}  // namespace zun::filesystem_services
