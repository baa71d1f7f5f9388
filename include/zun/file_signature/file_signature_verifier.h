// The file signature verifier (class 0x6fa1ce12): whether a file, a stream
// or an unpacked application package carries a trusted signature, and the
// processor of an application package held as streams (its block map and
// its signature), the files its block map lists, and each file's content
// checked block by block.
//
// Verifications answer 0 (trusted), 1 (not trusted: the results' flags say
// why) or a failure code, and write the caller's results in place. A null
// argument or an empty name answers 0x80000046; a file whose attributes
// cannot be read 0x80010102 before anything is verified. A file the
// caller's account may not open is read again through the host's native IO
// root (IHostRootProvider), when the host has one.
//
// Objects keep no state between calls: any number of threads may call one.
#pragma once

#include <cstdint>

#include "zun/file_signature/verification_records.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/iobject.h"
#include "zun/rtl/string.h"

namespace zun {

// One file of the block map: its name relative to the package ("\" in the
// block map is given as "/") and the context VerifyFile takes back.
struct PackageFileEntry {
  wstring_t name;
  std::uint32_t verifierContext = 0;
};

struct IApplicationPackageEnumerator : IObject {
  static constexpr iid_t kIid = 0x0b8fe1ff;

  // Back before the first file: 0.
  virtual result_t Reset() = 0;
  // 0 with the next file, 1 when none is left (the entry untouched), or a
  // failure code (the same file is offered again by the next call).
  virtual result_t Next(PackageFileEntry* entry) = 0;

 protected:
  ~IApplicationPackageEnumerator() = default;
};

// Made once the block map's digest is found to be the one the signature
// carries; whether the signature itself is trusted is the caller's
// separate question. One processor serves one thread at a time.
struct IApplicationPackageProcessor : IObject {
  static constexpr iid_t kIid = 0x029d9809;

  // A new enumerator before the first file.
  virtual result_t CreateEnumerator(IApplicationPackageEnumerator** enumerator) = 0;
  // `file` read from its current position, block by block, against the
  // block map entry `verifierContext`: 0 every block matches, 1 a block
  // differs, or a failure code (0x8000004b: a size the block map does not
  // list; 0x80000046: a null stream).
  virtual result_t VerifyFile(IIO* file, std::uint32_t verifierContext) = 0;

 protected:
  ~IApplicationPackageProcessor() = default;
};

// A file by name or a stream, with the plain records. verificationFlags
// 0x10 without a supplied hash judges an embedded signature only, not
// whether the file's digest is the one it names.
struct IFileSignatureVerifier : IObject {
  static constexpr iid_t kIid = 0x64e12646;

  virtual result_t VerifySignatureByFilename(const wstring_t& fileName, const VerificationParams* params,
                                             VerificationResults* results) = 0;
  virtual result_t VerifySignatureByIo(IIO* stream, const VerificationParams* params,
                                       VerificationResults* results) = 0;

 protected:
  ~IFileSignatureVerifier() = default;
};

// An unpacked application package directory (see the package verifier's
// statuses: a listed file that is missing leaves the package trusted).
struct IMetroApplicationVerifier : IObject {
  static constexpr iid_t kIid = 0xc6e08d13;

  virtual result_t Verify(const wstring_t& packageDirectory, ApplicationVerificationResult* result) = 0;

 protected:
  ~IMetroApplicationVerifier() = default;
};

// As IFileSignatureVerifier with the extended records: the caller's
// certificate verifier, the whole-file MD5 (verificationFlags 0x4), the
// signer's validity (cleared first, whatever the verdict).
struct IFileSignatureVerifier2 : IObject {
  static constexpr iid_t kIid = 0x850ebb8e;

  // `fileName` is zero-terminated.
  virtual result_t VerifySignatureByFilename(const char16_t* fileName, const VerificationParams2* params,
                                             VerificationResults2* results) = 0;
  virtual result_t VerifySignatureByIo(IIO* stream, const VerificationParams2* params,
                                       VerificationResults2* results) = 0;

 protected:
  ~IFileSignatureVerifier2() = default;
};

struct IApplicationPackageProcessorFactory : IObject {
  static constexpr iid_t kIid = 0x1c5891ff;

  // The block map is copied from its position on; the signature is read from
  // its position. 0x8000005a for a block map the signature does not name.
  virtual result_t CreateApplicationPackageProcessor(IIO* blockMap, IIO* signature,
                                                     IApplicationPackageProcessor** processor) = 0;

 protected:
  ~IApplicationPackageProcessorFactory() = default;
};

namespace class_ids {
inline constexpr clsid_t kFileSignatureVerifier = 0x6fa1ce12;
}  // namespace class_ids

}  // namespace zun
