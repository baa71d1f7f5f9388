// An unpacked application package: a directory holding its files, its
// signature ("AppxSignature.p7x") and its block map ("AppxBlockMap.xml").
// The signature must be trusted, the block map must be the one the signature
// names, and each file the block map lists must match its block digests.
//
// Verify answers 0 (trusted), 1 (not trusted: an untrusted signature, or a
// file that failed, whose entry has status 1) or a failure code (0x8000005a:
// the block map is not the signed one, or a malformed signature container;
// 0x8000005c: a signature file under 4 bytes or over 1 MiB; 0x80000046: an
// empty directory name). A listed file that is missing from the directory
// gets status 2 and leaves the package trusted, as the directory form cannot
// tell a file left out on purpose from a lost one; a file in the directory
// that the block map does not list is not looked at either. A name that
// would leave the directory (absolute, with a ".." part, or through a
// symbolic link in the directory) is not opened:
// its entry gets status 1 and the package is not trusted. "\" in block map
// names is taken as "/".
#pragma once

#include "filesystem_services/source/file_signature_verifier/metro/package_rules.h"
#include "zun/file_signature/verification_records.h"
#include "zun/rtl/string.h"

namespace zun::filesystem_services::metro {

result_t VerifyApplicationPackage(PackageVerifierHost& host, const wstring_t& package_directory,
                                  ApplicationVerificationResult& result);

}  // namespace zun::filesystem_services::metro
