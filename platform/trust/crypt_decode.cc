/*
 * Decodes a DER SignerInfo or signing time into one flat buffer of the caller. CryptDecodeObject
 * parses with OpenSSL, then runs PackSignerInfo over a Packer without a base, which just adds up
 * sizes, and again over the caller's buffer, where the same calls copy. Both passes must take the
 * same pieces in the same order, or the measured size would not cover what is written. Answer
 * stands between them with the size query and the room check. Helpers throw std::bad_alloc on
 * failure, which the entry point turns into an error code.
 */
#include "platform/trust/crypt_decode.h"

#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/trust/cert_context.h"
#include "platform/trust/openssl_objects.h"

namespace zun::platform {
namespace {

using openssl::Crypto;

// Lays out the decoded record and what it points to, once to measure and
// once into the caller's buffer.
class Packer {
 public:
  // Offsets are aligned, not addresses, so `base` itself has to be aligned for the strictest
  // record placed in it.
  explicit Packer(std::uint8_t* base) : base_(base) {}
  // Room for n bytes at the alignment; null while measuring.
  void* Take(std::size_t n, std::size_t align) {
    // Rounds up to the next multiple of `align`: with 13 bytes used and an alignment of 8, (13 +
    // 7) / 8 * 8 gives 16.
    used_ = (used_ + align - 1) / align * align;
    void* at = base_ ? base_ + used_ : nullptr;
    used_ += n;
    return at;
  }
  std::size_t used() const { return used_; }

 private:
  std::uint8_t* base_;
  std::size_t used_ = 0;
};

// While measuring, or for n == 0, pbData stays null and just cbData is set.
CryptBlob Blob(Packer& packer, const std::uint8_t* data, std::size_t n) {
  CryptBlob blob;
  blob.cbData = static_cast<std::uint32_t>(n);
  if (auto* at = static_cast<std::uint8_t*>(packer.Take(n, 1)); at != nullptr && n != 0) {
    std::memcpy(at, data, n);
    blob.pbData = at;
  }
  return blob;
}

// The terminating zero is counted and copied too. The result is null in the measuring pass, so
// records built there hold no readable text.
const char* Text(Packer& packer, const std::string& text) {
  auto* at = static_cast<char*>(packer.Take(text.size() + 1, 1));
  if (at != nullptr) std::memcpy(at, text.c_str(), text.size() + 1);
  return at;
}

// The last argument 1 asks for dotted numbers instead of a name. OBJ_obj2txt returns the full
// length even when it cuts the text, so 128 or more means truncation and 127 characters is the
// longest OID accepted.
std::string OidText(const ASN1_OBJECT* object) {
  char buffer[128];
  const int n = Crypto().OBJ_obj2txt(buffer, sizeof buffer, object, 1);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) throw std::bad_alloc();
  return std::string(buffer, static_cast<std::size_t>(n));
}

// Follows OpenSSL's i2d convention: a null output asks for the size, and the second call writes
// and moves `out` forward, which is why `out` is a separate pointer.
template <class Encode, class T>
std::vector<std::uint8_t> Der(Encode encode, T* object) {
  const int size = encode(object, nullptr);
  if (size < 0) throw std::bad_alloc();
  std::vector<std::uint8_t> der(static_cast<std::size_t>(size));
  unsigned char* out = der.data();
  if (encode(object, &out) != size) throw std::bad_alloc();
  return der;
}

CryptAlgorithmIdentifier Algorithm(Packer& packer, const X509_ALGOR* algorithm) {
  CryptAlgorithmIdentifier out;
  if (algorithm == nullptr) return out;
  out.pszObjId = Text(packer, OidText(algorithm->algorithm));
  // An absent parameter leaves the blob empty, while an explicit ASN.1 NULL gives the two bytes 05
  // 00.
  if (algorithm->parameter != nullptr) {
    const auto der = Der(Crypto().i2d_ASN1_TYPE, algorithm->parameter);
    out.Parameters = Blob(packer, der.data(), der.size());
  }
  return out;
}

CryptAttributes Attributes(Packer& packer, const STACK_OF(X509_ATTRIBUTE)* attributes) {
  CryptAttributes out;
  const auto* stack = reinterpret_cast<const OPENSSL_STACK*>(attributes);
  const int count = stack ? Crypto().sk_num(stack) : 0;
  if (count <= 0) return out;
  out.cAttr = static_cast<std::uint32_t>(count);
  auto* records = static_cast<CryptAttribute*>(
      packer.Take(sizeof(CryptAttribute) * static_cast<std::size_t>(count), alignof(CryptAttribute)));
  // The loop runs in the measuring pass too, where `records` is null: the texts and values still
  // have to be counted. Each record is therefore built in a local and stored at the end.
  for (int i = 0; i < count; ++i) {
    auto* attribute = static_cast<X509_ATTRIBUTE*>(Crypto().sk_value(stack, i));
    CryptAttribute record;
    record.pszObjId = Text(packer, OidText(Crypto().X509_ATTRIBUTE_get0_object(attribute)));
    const int values = Crypto().X509_ATTRIBUTE_count(attribute);
    if (values > 0) {
      record.cValue = static_cast<std::uint32_t>(values);
      // The blob array is taken ahead of the value bytes, so its entries lie side by side for
      // indexing through rgValue.
      auto* blobs = static_cast<CryptBlob*>(
          packer.Take(sizeof(CryptBlob) * static_cast<std::size_t>(values), alignof(CryptBlob)));
      for (int v = 0; v < values; ++v) {
        const auto der = Der(Crypto().i2d_ASN1_TYPE, Crypto().X509_ATTRIBUTE_get0_type(attribute, v));
        const CryptBlob blob = Blob(packer, der.data(), der.size());
        if (blobs != nullptr) blobs[v] = blob;
      }
      record.rgValue = blobs;
    }
    if (records != nullptr) records[i] = record;
  }
  out.rgAttr = records;
  return out;
}

void PackSignerInfo(Packer& packer, PKCS7_SIGNER_INFO* signer) {
  // Taken first so that the record lands at offset 0 and `decoded` itself can be read as a
  // CmsgSignerInfo.
  auto* info = static_cast<CmsgSignerInfo*>(packer.Take(sizeof(CmsgSignerInfo), alignof(CmsgSignerInfo)));
  CmsgSignerInfo record;
  record.dwVersion = static_cast<std::uint32_t>(Crypto().ASN1_INTEGER_get(signer->version));
  if (signer->issuer_and_serial != nullptr) {
    const auto issuer = Der(Crypto().i2d_X509_NAME, signer->issuer_and_serial->issuer);
    record.Issuer = Blob(packer, issuer.data(), issuer.size());
    // A serial encoded as 02 02 12 34 is stored as 34 12.
    const auto serial = trust_detail::IntegerContentReversed(signer->issuer_and_serial->serial);
    record.SerialNumber = Blob(packer, serial.data(), serial.size());
  }
  record.HashAlgorithm = Algorithm(packer, signer->digest_alg);
  record.HashEncryptionAlgorithm = Algorithm(packer, signer->digest_enc_alg);
  if (signer->enc_digest != nullptr) {
    record.EncryptedHash = Blob(packer, signer->enc_digest->data,
                                static_cast<std::size_t>(signer->enc_digest->length));
  }
  record.AuthAttrs = Attributes(packer, signer->auth_attr);
  record.UnauthAttrs = Attributes(packer, signer->unauth_attr);
  if (info != nullptr) *info = record;
}

struct SignerInfoFree {
  void operator()(PKCS7_SIGNER_INFO* signer) const noexcept {
    Crypto().PKCS7_SIGNER_INFO_free(signer);
  }
};
struct TimeFree {
  void operator()(ASN1_TIME* time) const noexcept { Crypto().ASN1_TIME_free(time); }
};

bool Answer(std::size_t needed, void* decoded, std::uint32_t* size, const auto& fill) {
  if (needed > UINT32_MAX) return FailWith(kErrorNotEnoughMemory);
  // The caller's room is read before `*size` is overwritten. The needed size is reported even when
  // the room is too small, so the caller can retry with it.
  const std::uint32_t room = *size;
  *size = static_cast<std::uint32_t>(needed);
  if (decoded == nullptr) return true;
  if (room < needed) return FailWith(kErrorMoreData);
  fill();
  return true;
}

}  // namespace

bool CryptDecodeObject(std::uint32_t, std::uintptr_t structType, const std::uint8_t* encoded,
                       std::uint32_t encodedSize, std::uint32_t, void* decoded,
                       std::uint32_t* size) noexcept {
  // The OpenSSL parsers take the length as a long, which may be narrower than the unsigned size
  // given here.
  if (size == nullptr || encoded == nullptr || encodedSize == 0 || encodedSize > LONG_MAX) {
    return FailWith(kErrorInvalidParameter);
  }
  try {
    const unsigned char* in = encoded;
    if (structType == kPkcs7SignerInfo) {
      std::unique_ptr<PKCS7_SIGNER_INFO, SignerInfoFree> signer(
          Crypto().d2i_PKCS7_SIGNER_INFO(nullptr, &in, static_cast<long>(encodedSize)));
      // Empties the error queue so that a failed parse does not show up in later OpenSSL calls on
      // this thread.
      Crypto().ERR_clear_error();
      // The parser moves `in` past what it consumed, so any bytes after the structure are refused.
      if (!signer || in != encoded + encodedSize) return FailWith(kCryptEAsn1BadTag);
      Packer measure(nullptr);
      PackSignerInfo(measure, signer.get());
      return Answer(measure.used(), decoded, size, [&] {
        Packer write(static_cast<std::uint8_t*>(decoded));
        PackSignerInfo(write, signer.get());
      });
    }
    // Below 0x10000 a type is a number, above it a pointer to an OID text.
    if (structType > 0xFFFF &&
        std::strcmp(reinterpret_cast<const char*>(structType), kSzOidRsaSigningTime) == 0) {
      std::unique_ptr<ASN1_TIME, TimeFree> time(
          Crypto().d2i_ASN1_TIME(nullptr, &in, static_cast<long>(encodedSize)));
      Crypto().ERR_clear_error();
      const std::uint64_t fileTime = time ? trust_detail::FileTimeOf(time.get()) : 0;
      // 0 is FileTimeOf's mark for an unreadable time, so it cannot count as a decoded value.
      if (fileTime == 0 || in != encoded + encodedSize) return FailWith(kCryptEAsn1BadTag);
      return Answer(sizeof fileTime, decoded, size,
                    [&] { std::memcpy(decoded, &fileTime, sizeof fileTime); });
    }
    return FailWith(kCryptEOidFormat);
  } catch (const std::bad_alloc&) {
    return FailWith(kErrorNotEnoughMemory);
  }
}

}  // namespace zun::platform
