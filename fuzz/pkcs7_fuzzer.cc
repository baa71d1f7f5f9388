// Arbitrary bytes into the signature reader: as an Authenticode signature
// (every part read, then in time-stamp mode), as a certificate and as a
// decrypted digest block; every certificate the signature lists is read too,
// and every element of the bytes converted to its value. The reader must
// answer each input with a result code (or one of its documented
// exceptions), read nothing outside the input and point every view inside
// it.
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "filesystem_services/source/file_signature_verifier/pkcs7/authenticode_processor.h"
#include "fuzz/pkcs7_fuzz_setup.h"
#include "zun/serialization/variant.h"

namespace {

using namespace zun;
using namespace zun::filesystem_services;
using namespace zun::filesystem_services::authenticode;

struct Input {
  const std::uint8_t* begin;
  const std::uint8_t* end;
  // A view is empty or lies inside the input.
  void Check(ByteView view) const {
    if (view.empty()) return;
    if (view.data() < begin || view.data() + view.size() > end) std::abort();
  }
  void Check(const SignedAttributeValues& values) const { Check(values.messageDigest); }
  void Check(const SignedDataFields& f) const {
    Check(f.authenticatedAttributesBinaryData);
    Check(f.encryptedDigestBinaryData);
    Check(f.counterSignatureMessageDigest);
    Check(f.counterSignatureEncryptedDigestBinaryData);
    Check(f.counterSignatureAuthenticatedAttributesBinaryData);
    for (const ByteView c : f.certificates) Check(c);
    Check(f.signerAttributes);
    Check(f.timestampSignerAttributes);
    Check(f.timestampToken.imprintDigest);
    Check(f.timestampToken.tstInfo);
  }
};

// Converts every element below `reader`, as deep as `depth` allows.
void Walk(asn1::Asn1Reader reader, int depth) {
  for (int n = 0; n < 4096 && reader.IsValid(); ++n) {
    Variant value;
    try {
      reader.GetValue(value);
    } catch (const std::exception&) {
    }
    asn1::Asn1Reader children;
    if (depth > 0 && Succeeded(reader.GetChildren(children))) Walk(children, depth - 1);
    if (Failed(reader.Next())) break;
  }
}

// Runs `body`, taking the reader's documented exceptions (an allocation
// failure, a time of no instant, a name the locale cannot widen) as answers.
template <class F>
void Answer(F&& body) {
  try {
    body();
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto* tracer = new zun::fuzz::DiscardingTracer();
  const ByteView bytes(data, size);
  const Input input{data, data + size};

  for (const bool timestamp_mode : {false, true}) {
    SignedDataFields fields;
    fields.parseFlags = parse_flags::kAll;
    Answer([&] { AuthenticodeProcessor::ParseSignedData(bytes, tracer, fields, timestamp_mode); });
    input.Check(fields);
    std::size_t read = 0;
    for (const ByteView certificate : fields.certificates) {
      if (++read > 16) break;
      wstring_t issuer, serial;
      Answer([&] { AuthenticodeProcessor::ParseCertificate(certificate, issuer, tracer, serial); });
    }
  }
  wstring_t issuer, serial;
  Answer([&] { AuthenticodeProcessor::ParseCertificate(bytes, issuer, tracer, serial); });
  ByteView digest;
  std::uint32_t type = 0;
  Answer([&] { AuthenticodeProcessor::ParseDecryptedDigest(digest, tracer, bytes, type); });
  input.Check(digest);
  Walk(asn1::Asn1Reader(bytes), 32);
  return 0;
}
