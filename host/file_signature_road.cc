// The file signature verifier through the module: this program, an ELF
// image of no signed format, by name and as a stream. Neither is trusted,
// and the trust provider calls the subject malformed (0xa1).
#include <string>

#include "host/file_stream.h"
#include "host/steps.h"
#include "zun/file_signature/file_signature_verifier.h"

namespace zunhost {

void FileSignatureRoad(const Module& module, HostServices& services, Steps& steps) {
  auto* verifier = Create<zun::IFileSignatureVerifier>(module, services, steps, zun::class_ids::kFileSignatureVerifier,
                                                       "create the file signature verifier (0x6fa1ce12)");
  if (!verifier) return;
  // The program's path is the system's bytes; a path that is not ASCII is
  // left out rather than converted here.
  std::u16string wide;
  bool ascii = true;
  for (const char* c = module.program; *c; ++c) {
    ascii &= static_cast<unsigned char>(*c) < 0x80;
    wide += static_cast<char16_t>(static_cast<unsigned char>(*c));
  }
  zun::VerificationParams params;
  zun::VerificationResults results;
  if (ascii) {
    const zun::result_t r = verifier->VerifySignatureByFilename(zun::wstring_t(wide.c_str()), &params, &results);
    steps.Check("verify this program by name: not trusted", r, zun::results::kFalse);
    steps.Check("  flags 0xa1 (no signed format)", results.flags == 0xa1 ? zun::results::kOk : zun::results::kUnexpected);
  }
  FileStream program(module.program, FileStream::ReadOnly{});
  results = zun::VerificationResults();
  const zun::result_t r =
      program.is_open() ? verifier->VerifySignatureByIo(&program, &params, &results) : zun::results::kFileNotFound;
  steps.Check("verify this program as a stream: not trusted", r, zun::results::kFalse);
  steps.Check("  flags 0xa1 (no signed format)", results.flags == 0xa1 ? zun::results::kOk : zun::results::kUnexpected);
  verifier->Release();
  steps.Check("module may unload after the file signature verifier", module.can_unload());
}

}  // namespace zunhost
