// The signature reader: Authenticode PKCS#7 signatures, their signer
// information, counter-signatures and RFC 3161 time-stamp tokens, X.509
// certificates and decrypted digest blocks, read with Asn1Reader from bytes
// that anyone can craft.
//
// Every function takes the tracer of the calling processor (null traces
// nothing) and answers a result code; a failure writes one line at level 300
// (parse_steps.h) and ends the walk, leaving what was written before it in
// the outputs, which must then not be used. Nothing is read outside the given
// bytes and nothing is allocated beyond what they hold.
//
// Exceptions: BadAllocation when memory runs out; TimeSystemError for a time
// whose fields name no instant; BadCast for an 8-bit name text the current
// locale cannot widen.
#pragma once

#include <cstdint>

#include "filesystem_services/source/file_signature_verifier/asn1/asn1_reader.h"
#include "filesystem_services/source/file_signature_verifier/verification/signed_data_fields.h"
#include "zun/rtl/result.h"
#include "zun/rtl/string.h"
#include "zun/rtl/trace.h"

namespace zun::filesystem_services::authenticode {

using asn1::Asn1Reader;

struct AuthenticodeProcessor {
  // ---- Signed data ----

  // Reads the ContentInfo of a SignedData into `fields`, as its parse flags
  // ask: SpcIndirectDataContent (0x1), the certificates (0x2), the signer
  // information (0x4). Time-stamp mode reads a nested RFC 3161 token into the
  // counter-signature fields of the same record instead (TSTInfo and the
  // token's signer; the certificates are appended).
  static result_t ParseSignedData(ByteView input, ITracer* tracer, SignedDataFields& fields,
                                  bool timestamp_mode);

  // The digest of SpcIndirectDataContent: the octets themselves when they
  // have the type's digest length, else an application package's packed
  // digest ("APPX" and records of a 4-octet tag and a digest) whose "AXBM"
  // record gives it. 0x8000005c for fewer than 4 octets, 0x8000005a without
  // the signature or the record.
  static result_t ParsePackedDigest(ByteView digest, ITracer* tracer, ContentHash& hash);

  // ---- Signer information ----

  // The first SignerInfo of the set `signer_infos` stands on.
  static result_t ParseSignerInfos(ITracer* tracer, const Asn1Reader& signer_infos,
                                   SignedDataFields& fields, bool timestamp_mode);
  // The first counter-signature or time-stamp token among them.
  static result_t ParseUnauthenticatedAttributes(ITracer* tracer, const Asn1Reader& attributes,
                                                 SignedDataFields& fields);
  static result_t ParseCounterSignature(ITracer* tracer, const Asn1Reader& signer_info,
                                        SignedDataFields& fields);
  // The TSTInfo of the token whose encapsulated content info `content_info`
  // stands on.
  static result_t ParseTimeStampToken(SignedDataFields& fields, ITracer* tracer,
                                      const Asn1Reader& content_info);

  // ---- Certificates and decrypted digests ----

  // The issuer and serial number texts of an X.509 certificate (the texts
  // the signer information names its certificate by).
  static result_t ParseCertificate(ByteView certificate, wstring_t& issuer, ITracer* tracer,
                                   wstring_t& serial_number);

  // "[oid.<type> = <value>]" for the first attribute of every RDN of the Name
  // `name` stands on.
  static result_t GetIssuerDistinguishedName(ITracer* tracer, const Asn1Reader& name,
                                             wstring_t& text);

  // The octets of the INTEGER `serial` stands on, least significant first,
  // as hex text; a value of up to eight octets loses its leading sign octets.
  static result_t GetSerialNumber(ITracer* tracer, const Asn1Reader& serial, wstring_t& text);

  // The digest and hash type of a decrypted signature block, which must be
  // exactly the DER DigestInfo of a known digest algorithm: parameters NULL
  // or absent, an OCTET STRING of the algorithm's digest length, nothing
  // after it. `digest` points into `block`. Anything else answers
  // 0x80000040 (or the failing step's code).
  static result_t ParseDecryptedDigest(ByteView& digest, ITracer* tracer, ByteView block,
                                       std::uint32_t& hash_type);
};

}  // namespace zun::filesystem_services::authenticode
