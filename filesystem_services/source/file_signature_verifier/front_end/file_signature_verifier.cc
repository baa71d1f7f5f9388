/*
 * Answers whether a file, stream or application package carries a good signature. Each interface
 * entry runs inside `Guarded`, refuses null arguments, wraps the caller's parameters and results
 * in a `VerificationData` and passes it to `ByName` or `ByIo`. `ByName` lets the Authenticode
 * verifier open the path itself and turns to the host's native IO root when that answers access
 * denied; `ByIo` reads the given stream and has no second road. The package entries hand `*this`
 * to the metro functions as their host, which gives them the unguarded `VerifySignatureByFilename`
 * overload for files inside the package.
 */
#include "filesystem_services/source/file_signature_verifier/front_end/file_signature_verifier.h"

#include <cstdio>

#include "filesystem_services/source/file_signature_verifier/authenticode/authenticode_verifier/authenticode_verifier.h"
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "filesystem_services/source/file_signature_verifier/metro/application_package_processor.h"
#include "filesystem_services/source/file_signature_verifier/metro/metro_application_verifier.h"
#include "filesystem_services/source/file_signature_verifier/native_io/native_io_adapter.h"
#include "platform/fs/file_attributes.h"
#include "remoting/source/host_objects/host_root.h"
#include "remoting/source/host_objects/host_translations.h"
#include "remoting/source/host_objects/owned_host_object.h"
#include "zun/host/host_objects.h"
#include "zun/rtl/internal_check.h"
#include "zun/rtl/platform_path.h"
#include "zun/rtl/static_factory.h"

namespace zun::filesystem_services {
namespace {

constexpr const char* kExceptionPrefix = "FileSignatureVerifier: ";

// What the fallback's native file object is set up with: no device kind, an
// existing file, read access (with the extended-access bit).
constexpr std::uint32_t kNoDeviceKind = 0;
constexpr std::uint32_t kOpenExistingMode = host::open_mode_bits::kOpenExisting;
constexpr std::uint32_t kReadAccessMode = 0x4000001;

// Whether something lies at `fileName` that the verifier can look at.
bool AttributesReadable(const wstring_t& fileName) {
  // A name that cannot be converted counts as unreadable, so `ByName` reports it as
  // `kFileNotFound`, the same as a missing file.
  std::string native;
  if (Failed(ToPlatformPath(fileName.view(), native))) return false;
  // Asks for the attributes without opening the file. A file whose mode forbids reading therefore
  // still passes here and reaches the open that reports access denied, which is what starts the
  // native IO road.
  return platform::GetFileAttributes(native.c_str()) != platform::kInvalidFileAttributes;
}

// The host's native file object for `fileName`, made by the root and finished.
result_t CreateNativeFile(ITracer* tracer, const wstring_t& fileName, remoting::OwnedHostObject& object) {
  // Uses the root that `FetchHostRoot` obtained, so `VerifyThroughNativeIo` has to fetch it before
  // calling this function; with no root the answer is `kNotInitialized`.
  host::HostRoot* root = remoting::HostRootObject();
  if (!root) return results::kNotInitialized;
  host::host_code_t code = root->sysCreateObject(object.Out(), host::host_iids::kIO, host::plugins::kNativeFile, 0);
  // A success code that comes with no object is a failure too. It has no failing host code to
  // translate, so it becomes `kInvalidArgument`.
  if (Failed(code) || !object) {
    ZUN_TRACE_ERROR(tracer) << kCryptTag << "can not create 'native io'";
    return Failed(code) ? remoting::HostCodeTranslation(code) : results::kInvalidArgument;
  }
  // The results of the settings are not examined: the creation below
  // answers for a setting the object refused.
  (void)object.get()->SetProperty(host::properties::kDeviceKind, host::HostValue::UInt32(kNoDeviceKind));
  (void)object.get()->SetProperty(host::properties::kOpenMode, host::HostValue::UInt32(kOpenExistingMode));
  (void)object.get()->SetProperty(host::properties::kAccessMode, host::HostValue::UInt32(kReadAccessMode));
  // Length 0: up to the terminator.
  code = object.get()->SetStringProperty(host::properties::kFullName, fileName.c_str(), 0, host::kCodePageUtf16);
  // The object is finished after its name and modes are set. If the name is refused, this step is
  // skipped and the code of the refusal is the one reported below.
  if (!Failed(code)) code = object.get()->sysCreateObjectDone();
  if (Failed(code)) {
    char text[128];
    std::snprintf(text, sizeof text, "create 'native io' was failed with code 0x%08x",
                  static_cast<std::uint32_t>(code));
    ZUN_TRACE_ERROR(tracer) << kCryptTag << text;
    // Host codes are translated before they leave, because callers compare against `results`
    // values. The unfinished object stays in `object`, whose owner closes it.
    return remoting::HostCodeTranslation(code);
  }
  return results::kOk;
}

// The file read through the host's native IO root, as a stream.
result_t VerifyThroughNativeIo(FileSignatureVerifier& self, authenticode::SignatureProcessor& processor,
                               const wstring_t& fileName, VerificationData& data) {
  // Has to come before `CreateNativeFile`, which takes the root without a locator and so cannot
  // fetch it.
  if (result_t r = remoting::FetchHostRoot(self.locator()); Failed(r)) return r;
  remoting::OwnedHostObject object;
  if (result_t r = CreateNativeFile(self.tracer(), fileName, object); Failed(r)) return r;
  NativeIOAdapter adapter(self.locator());
  // Owned: the adapter closes the object when it ends, whichever way.
  if (result_t r = adapter.AttachOwned(object.Release()); Failed(r)) return r;
  IIO* stream = nullptr;
  // A counted reference to an adapter that lives on this stack frame; it must be given back before
  // the adapter goes out of scope.
  if (result_t r = adapter.QueryInterface(IIO::kIid, reinterpret_cast<void**>(&stream)); Failed(r)) return r;
  // The verdict is kept in a local so that the stream can be released first. The processor is the
  // one whose attempt by name was denied.
  const result_t r = authenticode::VerifySignatureByIo(processor, stream, data);
  stream->Release();
  return r;
}

// Common road of the three overloads that take a name. The order matters: an empty name is refused
// first, then a missing file is told apart from a bad signature, and then the file is verified.
result_t ByName(FileSignatureVerifier& self, const wstring_t& fileName, VerificationData& data) {
  if (!ZUN_INTERNAL_CHECK(!fileName.empty())) return results::kInvalidArgument;
  if (!AttributesReadable(fileName)) return results::kFileNotFound;
  authenticode::SignatureProcessor processor(self.locator());
  const result_t r = authenticode::VerifySignatureByFilename(processor, fileName, data);
  // Any other result is final, whether it is a good signature, a bad one or another error. Access
  // denied alone means the content was not judged yet, so the second road cannot overturn a
  // verdict.
  if (r != results::kAccessDenied) return r;
  return VerifyThroughNativeIo(self, processor, fileName, data);
}

result_t ByIo(FileSignatureVerifier& self, IIO* stream, VerificationData& data) {
  // A null stream is refused here, so both stream overloads can pass their pointer on unchecked.
  if (!ZUN_INTERNAL_CHECK(stream != nullptr)) return results::kInvalidArgument;
  authenticode::SignatureProcessor processor(self.locator());
  return authenticode::VerifySignatureByIo(processor, stream, data);
}

// The data reads the parameters only.
template <class Params>
Params* Mutable(const Params* params) noexcept {
  return const_cast<Params*>(params);
}

}  // namespace

result_t FileSignatureVerifier::VerifySignatureByFilename(const wstring_t& fileName, const VerificationParams* params,
                                                          VerificationResults* results) noexcept {
  // The interface methods are `noexcept`, so an exception that got past `Guarded` would end the
  // process.
  return Guarded(tracer(), kExceptionPrefix, [&] {
    // Checked before `VerificationData` is built, since that object works on both pointers.
    if (!ZUN_INTERNAL_CHECK(params && results)) return results::kInvalidArgument;
    VerificationData data(Mutable(params), results, allocator());
    return ByName(*this, fileName, data);
  });
}

result_t FileSignatureVerifier::VerifySignatureByIo(IIO* stream, const VerificationParams* params,
                                                    VerificationResults* results) noexcept {
  return Guarded(tracer(), kExceptionPrefix, [&] {
    if (!ZUN_INTERNAL_CHECK(params && results)) return results::kInvalidArgument;
    VerificationData data(Mutable(params), results, allocator());
    return ByIo(*this, stream, data);
  });
}

result_t FileSignatureVerifier::VerifySignatureByFilename(const char16_t* fileName, const VerificationParams2* params,
                                                          VerificationResults2* results) noexcept {
  return Guarded(tracer(), kExceptionPrefix, [&] {
    if (!ZUN_INTERNAL_CHECK(params && results)) return results::kInvalidArgument;
    // Cleared before the name is looked at, so later refusals leave zeros behind. With both fields
    // at 7 and a name that does not exist, the caller gets `kFileNotFound` and 0 in both. A null
    // `params` returns earlier and leaves the results untouched.
    results->validFrom = 0;
    results->validTo = 0;
    if (!ZUN_INTERNAL_CHECK(fileName != nullptr)) return results::kInvalidArgument;
    // Built after the null check because it reads the text behind the pointer. An empty string
    // gets this far and is refused by `ByName`.
    const wstring_t name(fileName, allocator());
    VerificationData data(Mutable(params), results, allocator());
    return ByName(*this, name, data);
  });
}

result_t FileSignatureVerifier::VerifySignatureByIo(IIO* stream, const VerificationParams2* params,
                                                    VerificationResults2* results) noexcept {
  return Guarded(tracer(), kExceptionPrefix, [&] {
    if (!ZUN_INTERNAL_CHECK(params && results)) return results::kInvalidArgument;
    // Cleared before `ByIo` checks the stream, so a null stream also leaves both validity fields
    // at 0.
    results->validFrom = 0;
    results->validTo = 0;
    VerificationData data(Mutable(params), results, allocator());
    return ByIo(*this, stream, data);
  });
}

result_t FileSignatureVerifier::Verify(const wstring_t& packageDirectory,
                                       ApplicationVerificationResult* result) noexcept {
  return Guarded(tracer(), kExceptionPrefix, [&] {
    if (!ZUN_INTERNAL_CHECK(!packageDirectory.empty() && result)) return results::kInvalidArgument;
    return metro::VerifyApplicationPackage(*this, packageDirectory, *result);
  });
}

result_t FileSignatureVerifier::CreateApplicationPackageProcessor(IIO* blockMap, IIO* signature,
                                                                  IApplicationPackageProcessor** processor) noexcept {
  return Guarded(tracer(), kExceptionPrefix, [&] {
    if (!ZUN_INTERNAL_CHECK(blockMap && signature && processor)) {
      // A refused call still sets the out pointer to null when there is one, so a caller that
      // ignores the result does not go on with a stale processor.
      if (processor) *processor = nullptr;
      return results::kInvalidArgument;
    }
    return metro::CreateApplicationPackageProcessor(*this, blockMap, signature, processor);
  });
}

// The overload for the package code. It takes references, so there are no pointers to check, and
// it is neither guarded nor `noexcept`: exceptions go on to the caller. `params` is already
// mutable here and needs no cast.
result_t FileSignatureVerifier::VerifySignatureByFilename(const wstring_t& path, VerificationParams& params,
                                                          VerificationResults& results) {
  VerificationData data(&params, &results, allocator());
  return ByName(*this, path, data);
}

result_t GetFileSignatureVerifierFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetOnlyFactory<FileSignatureVerifier>(class_id, factory);
}

}  // namespace zun::filesystem_services
