// The six calculators: one template over the digest's OpenSSL functions.
#include "filesystem_services/source/file_signature_verifier/hashing/hash_calculator.h"

#include "filesystem_services/source/file_signature_verifier/support/stream_reads.h"
#include "platform/openssl/functions.h"
#include "zun/rtl/object.h"

namespace zun::filesystem_services {
namespace {

using openssl::Crypto;

// One digest: its class id, length, context and the binding's functions.
struct Md5 {
  static constexpr clsid_t kClassId = CLSID_Md5HashCalculator;
  static constexpr std::uint32_t kLength = MD5_DIGEST_LENGTH;
  using Context = MD5_CTX;
  static int Init(Context* c) { return Crypto().MD5_Init(c); }
  static int Update(Context* c, const void* d, std::size_t n) { return Crypto().MD5_Update(c, d, n); }
  static int Final(unsigned char* out, Context* c) { return Crypto().MD5_Final(out, c); }
};
struct Sha1 {
  static constexpr clsid_t kClassId = CLSID_Sha1HashCalculator;
  static constexpr std::uint32_t kLength = SHA_DIGEST_LENGTH;
  using Context = SHA_CTX;
  static int Init(Context* c) { return Crypto().SHA1_Init(c); }
  static int Update(Context* c, const void* d, std::size_t n) { return Crypto().SHA1_Update(c, d, n); }
  static int Final(unsigned char* out, Context* c) { return Crypto().SHA1_Final(out, c); }
};
struct Sha224 {
  static constexpr clsid_t kClassId = CLSID_Sha224HashCalculator;
  static constexpr std::uint32_t kLength = SHA224_DIGEST_LENGTH;
  using Context = SHA256_CTX;
  static int Init(Context* c) { return Crypto().SHA224_Init(c); }
  static int Update(Context* c, const void* d, std::size_t n) {
    return Crypto().SHA224_Update(c, d, n);
  }
  static int Final(unsigned char* out, Context* c) { return Crypto().SHA224_Final(out, c); }
};
struct Sha256 {
  static constexpr clsid_t kClassId = CLSID_Sha256HashCalculator;
  static constexpr std::uint32_t kLength = SHA256_DIGEST_LENGTH;
  using Context = SHA256_CTX;
  static int Init(Context* c) { return Crypto().SHA256_Init(c); }
  static int Update(Context* c, const void* d, std::size_t n) {
    return Crypto().SHA256_Update(c, d, n);
  }
  static int Final(unsigned char* out, Context* c) { return Crypto().SHA256_Final(out, c); }
};
struct Sha384 {
  static constexpr clsid_t kClassId = CLSID_Sha384HashCalculator;
  static constexpr std::uint32_t kLength = SHA384_DIGEST_LENGTH;
  using Context = SHA512_CTX;
  static int Init(Context* c) { return Crypto().SHA384_Init(c); }
  static int Update(Context* c, const void* d, std::size_t n) {
    return Crypto().SHA384_Update(c, d, n);
  }
  static int Final(unsigned char* out, Context* c) { return Crypto().SHA384_Final(out, c); }
};
struct Sha512 {
  static constexpr clsid_t kClassId = CLSID_Sha512HashCalculator;
  static constexpr std::uint32_t kLength = SHA512_DIGEST_LENGTH;
  using Context = SHA512_CTX;
  static int Init(Context* c) { return Crypto().SHA512_Init(c); }
  static int Update(Context* c, const void* d, std::size_t n) {
    return Crypto().SHA512_Update(c, d, n);
  }
  static int Final(unsigned char* out, Context* c) { return Crypto().SHA512_Final(out, c); }
};

constexpr std::uint32_t kStreamChunk = 0x100000;

template <class Digest>
class HashCalculator final : public ServiceObject<HashCalculator<Digest>, IHashCalculator> {
  using Base = ServiceObject<HashCalculator<Digest>, IHashCalculator>;

 public:
  explicit HashCalculator(IServiceLocator* locator)
      : Base(locator), buffer_(StdAllocator<std::uint8_t>(this->allocator())) {
    Digest::Init(&context_);  // a failure shows at the first use
  }

  result_t Init() noexcept override {
    return Digest::Init(&context_) ? results::kOk : results::kUnexpected;
  }

  result_t AddData(const void* bytes, std::uint32_t size) noexcept override {
    if (!bytes) return results::kInvalidArgument;
    if (size == 0) return results::kOk;
    return Digest::Update(&context_, bytes, size) ? results::kOk : results::kUnexpected;
  }

  result_t AddDataFromIo(IIO* stream) noexcept override {
    if (!stream) return results::kInvalidArgument;
    try {
      buffer_.resize(kStreamChunk);
    } catch (...) {
      return ResultFromCaughtException();
    }
    return ReadWholeStream(stream, buffer_.data(), kStreamChunk,
                           [this](const std::uint8_t* bytes, std::uint32_t size) {
                             return Digest::Update(&context_, bytes, size) ? results::kOk
                                                                           : results::kUnexpected;
                           });
  }

  result_t GetHash(HashValue* value) noexcept override {
    if (!value) return results::kInvalidArgument;
    value->classId = Digest::kClassId;
    try {
      value->bytes.resize(Digest::kLength);
    } catch (...) {
      return ResultFromCaughtException();
    }
    return Digest::Final(value->bytes.data(), &context_) ? results::kOk : results::kUnexpected;
  }

 private:
  typename Digest::Context context_;
  Bytes buffer_;  // empty until the first stream
};

template <class Digest>
result_t Create(IServiceLocator* locator, IHashCalculator** out) noexcept {
  if (!out) return results::kInvalidArgument;
  return CreateInstance<HashCalculator<Digest>>(locator, IHashCalculator::kIid,
                                                reinterpret_cast<void**>(out));
}

}  // namespace

result_t CreateMd5HashCalculator(IServiceLocator* locator, IHashCalculator** out) noexcept {
  return Create<Md5>(locator, out);
}
result_t CreateSha1HashCalculator(IServiceLocator* locator, IHashCalculator** out) noexcept {
  return Create<Sha1>(locator, out);
}
result_t CreateSha224HashCalculator(IServiceLocator* locator, IHashCalculator** out) noexcept {
  return Create<Sha224>(locator, out);
}
result_t CreateSha256HashCalculator(IServiceLocator* locator, IHashCalculator** out) noexcept {
  return Create<Sha256>(locator, out);
}
result_t CreateSha384HashCalculator(IServiceLocator* locator, IHashCalculator** out) noexcept {
  return Create<Sha384>(locator, out);
}
result_t CreateSha512HashCalculator(IServiceLocator* locator, IHashCalculator** out) noexcept {
  return Create<Sha512>(locator, out);
}

result_t CreateHashCalculator(IServiceLocator* locator, clsid_t class_id,
                              IHashCalculator** out) noexcept {
  switch (class_id) {
    case CLSID_Md5HashCalculator:
      return CreateMd5HashCalculator(locator, out);
    case CLSID_Sha1HashCalculator:
      return CreateSha1HashCalculator(locator, out);
    case CLSID_Sha224HashCalculator:
      return CreateSha224HashCalculator(locator, out);
    case CLSID_Sha256HashCalculator:
      return CreateSha256HashCalculator(locator, out);
    case CLSID_Sha384HashCalculator:
      return CreateSha384HashCalculator(locator, out);
    case CLSID_Sha512HashCalculator:
      return CreateSha512HashCalculator(locator, out);
    default:
      if (out) *out = nullptr;
      return results::kNotSupported;
  }
}

result_t HashTypeToHashClsid(std::uint32_t hash_type, clsid_t* class_id) noexcept {
  clsid_t found = 0;
  switch (hash_type) {
    case hash_types::kSha1:
      found = CLSID_Sha1HashCalculator;
      break;
    case hash_types::kSha256:
      found = CLSID_Sha256HashCalculator;
      break;
    case hash_types::kSha384:
      found = CLSID_Sha384HashCalculator;
      break;
    case hash_types::kSha512:
      found = CLSID_Sha512HashCalculator;
      break;
    case hash_types::kMd5:
      found = CLSID_Md5HashCalculator;
      break;
    default:
      return results::kUnspecified;
  }
  if (!class_id) return results::kInvalidArgument;
  *class_id = found;
  return results::kOk;
}

std::uint32_t DigestLengthOf(clsid_t class_id) noexcept {
  switch (class_id) {
    case CLSID_Md5HashCalculator:
      return Md5::kLength;
    case CLSID_Sha1HashCalculator:
      return Sha1::kLength;
    case CLSID_Sha224HashCalculator:
      return Sha224::kLength;
    case CLSID_Sha256HashCalculator:
      return Sha256::kLength;
    case CLSID_Sha384HashCalculator:
      return Sha384::kLength;
    case CLSID_Sha512HashCalculator:
      return Sha512::kLength;
    default:
      return 0;
  }
}

}  // namespace zun::filesystem_services
