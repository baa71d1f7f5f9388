// FileSignatureVerifier (class 0x6fa1ce12): the four interfaces of
// zun/file_signature/file_signature_verifier.h over the Authenticode
// verifier and the application package checks, which borrow it as their
// PackageVerifierHost.
//
// Each call builds its own verification data; every exception becomes the
// call's result code, traced. A file the Authenticode verifier may not open
// (0x80000045) is opened again through the host's native IO root, as a
// native file object that the adapter owns and closes once the stream is
// verified.
#pragma once

#include "filesystem_services/source/file_signature_verifier/metro/package_rules.h"
#include "zun/file_signature/file_signature_verifier.h"
#include "zun/rtl/object.h"

namespace zun::filesystem_services {

class FileSignatureVerifier final
    : public ServiceObject<FileSignatureVerifier, IFileSignatureVerifier, IMetroApplicationVerifier,
                           IFileSignatureVerifier2, IApplicationPackageProcessorFactory>,
      public metro::PackageVerifierHost {
 public:
  static constexpr clsid_t kClassId = class_ids::kFileSignatureVerifier;

  explicit FileSignatureVerifier(IServiceLocator* locator) : ServiceObject(locator) {}

  // IFileSignatureVerifier
  result_t VerifySignatureByFilename(const wstring_t& fileName, const VerificationParams* params,
                                     VerificationResults* results) noexcept override;
  result_t VerifySignatureByIo(IIO* stream, const VerificationParams* params,
                               VerificationResults* results) noexcept override;
  // IMetroApplicationVerifier
  result_t Verify(const wstring_t& packageDirectory, ApplicationVerificationResult* result) noexcept override;
  // IFileSignatureVerifier2
  result_t VerifySignatureByFilename(const char16_t* fileName, const VerificationParams2* params,
                                     VerificationResults2* results) noexcept override;
  result_t VerifySignatureByIo(IIO* stream, const VerificationParams2* params,
                               VerificationResults2* results) noexcept override;
  // IApplicationPackageProcessorFactory
  result_t CreateApplicationPackageProcessor(IIO* blockMap, IIO* signature,
                                             IApplicationPackageProcessor** processor) noexcept override;

  // metro::PackageVerifierHost: the package's signature file by name.
  IServiceLocator* GetServiceLocator() override { return locator(); }
  ITracer* GetTracer() override { return tracer(); }
  result_t VerifySignatureByFilename(const wstring_t& path, VerificationParams& params,
                                     VerificationResults& results) override;
};

// The component's factory getter: 0 and the class's static factory for
// 0x6fa1ce12, 0x80000043 and null for any other id.
result_t GetFileSignatureVerifierFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::filesystem_services
