// An application package held as two streams, its block map and its
// signature: the processor is made once the block map's digest is the one the
// signature carries, then lists the block map's files and checks each file's
// content block by block. Whether the signature is trusted is not judged
// here.
#pragma once

#include "filesystem_services/source/file_signature_verifier/metro/package_rules.h"
#include "zun/file_signature/file_signature_verifier.h"

namespace zun::filesystem_services::metro {

// The block map is copied from its position on; the signature is read from
// its position, neither sought nor closed. 0 with the processor in `*out`,
// 0x80000046 for a null stream or `out`, 0x8000005a for a block map the
// signature does not name, or the failing step's code; nothing is made on
// failure.
result_t CreateApplicationPackageProcessor(PackageVerifierHost& host, IIO* block_map, IIO* signature,
                                           IApplicationPackageProcessor** out);

}  // namespace zun::filesystem_services::metro
