// IHashCalculator: the one way the verifier computes a digest, and the
// creators of the six calculators (MD5, SHA-1, SHA-224, SHA-256, SHA-384,
// SHA-512) on the OpenSSL binding's digest functions.
//
// A calculator is ready after creation. AddData and AddDataFromIo may be
// mixed in any order; GetHash finishes the digest, and Init starts over. One
// calculator is used by one thread at a time.
#pragma once

#include <cstdint>

#include "zun/file_signature/hash_value.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/iobject.h"

namespace zun::filesystem_services {

struct IHashCalculator : IObject {
  static constexpr iid_t kIid = 0xb230cec8;

  // Starts a new digest: 0, or 0x80000040 when OpenSSL refuses.
  virtual result_t Init() = 0;
  // 0x80000046 for null bytes (whatever the size); nothing to do for 0 bytes;
  // 0x80000040 when OpenSSL refuses.
  virtual result_t AddData(const void* bytes, std::uint32_t size) = 0;
  // The whole stream from its start, through a 1 MiB buffer the calculator
  // keeps (ReadWholeStream). 0x80000046 for a null stream; the stream's
  // failures as they are, with the digest holding what came before.
  virtual result_t AddDataFromIo(IIO* stream) = 0;
  // The calculator's class id and the digest into `value`, its bytes sized to
  // the digest. 0x80000046 for null, 0x80000041 when the bytes cannot grow,
  // 0x80000040 when OpenSSL refuses.
  virtual result_t GetHash(HashValue* value) = 0;

 protected:
  ~IHashCalculator() = default;
};

// Each stores null first, then a calculator with its only reference. The
// locator must give an allocator (its failure is answered as it is) and a
// tracer.
result_t CreateMd5HashCalculator(IServiceLocator* locator, IHashCalculator** out) noexcept;
result_t CreateSha1HashCalculator(IServiceLocator* locator, IHashCalculator** out) noexcept;
result_t CreateSha224HashCalculator(IServiceLocator* locator, IHashCalculator** out) noexcept;
result_t CreateSha256HashCalculator(IServiceLocator* locator, IHashCalculator** out) noexcept;
result_t CreateSha384HashCalculator(IServiceLocator* locator, IHashCalculator** out) noexcept;
result_t CreateSha512HashCalculator(IServiceLocator* locator, IHashCalculator** out) noexcept;

// The calculator of a class id (hash_value.h); any other id answers
// 0x80000042 ("Not supported") and creates nothing.
result_t CreateHashCalculator(IServiceLocator* locator, clsid_t class_id,
                              IHashCalculator** out) noexcept;

// The class id of a hash type: 1 SHA-1, 2 SHA-256, 3 SHA-384, 4 SHA-512,
// 5 MD5. Any other type answers 0x8000004b and leaves `class_id` alone.
result_t HashTypeToHashClsid(std::uint32_t hash_type, clsid_t* class_id) noexcept;

// The digest length of a calculator's class id; 0 for any other id.
std::uint32_t DigestLengthOf(clsid_t class_id) noexcept;

}  // namespace zun::filesystem_services
