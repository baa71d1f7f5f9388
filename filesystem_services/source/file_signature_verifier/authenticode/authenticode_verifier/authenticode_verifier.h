// The Authenticode verifier: whether a file or a stream carries a trusted
// Authenticode signature, written into the caller's results.
//
// By name, the trust provider judges the embedded signature and, failing
// that, the catalogs are asked; with verificationFlags 0x4 and extended
// results the MD5 of the whole file is added. By stream, the format (PE
// image, cabinet, installer database) is recognised, its processor hashes
// the stream and judges the embedded signature in one pass, and the digest
// the signature names is compared with the computed (or supplied) one; a
// stream of no known format is copied to a private temporary file that is
// verified by name and deleted on every way out.
//
// A trusted signature whose digest has no computed or supplied counterpart
// (SHA-384, SHA-512) is not taken on trust: the verdict is 1 with the flags
// 0x20 set and 0x4 cleared. verificationFlags 0x10 with nothing supplied
// judges the signature only: its digest is not compared with the file.
//
// Answers 0 (trusted), 1 (not trusted, the flags say why) or a failure; a
// failed step traces its check record (source "authenticode/authenticode_verifier").
#pragma once

#include "filesystem_services/source/file_signature_verifier/authenticode/signature_processor.h"
#include "filesystem_services/source/file_signature_verifier/verification/verification_data.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/string.h"

namespace zun::filesystem_services::authenticode {

result_t VerifySignatureByFilename(SignatureProcessor& processor, const wstring_t& fileName,
                                   VerificationData& data);
result_t VerifySignatureByIo(SignatureProcessor& processor, IIO* stream, VerificationData& data);

// ---- The steps, each as its own unit ----
// The stream copied to a temporary file in $TMPDIR (else the system's
// temporary directory), prefix "ioc", through 8,192-byte reads, and that file
// verified by name. An empty stream answers 1 with flags 0 and makes no file.
result_t VerifyByIoViaCopy(SignatureProcessor& processor, IIO* stream, VerificationData& data);
// The verdict of the by-stream road once the stream is hashed.
result_t CompareSignatureHashes(SignatureProcessor& processor, VerificationData& data);

}  // namespace zun::filesystem_services::authenticode
