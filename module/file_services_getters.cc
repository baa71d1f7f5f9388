// Getters of the file services.
#include "filesystem_services/source/file_signature_verifier/front_end/file_signature_verifier.h"
#include "filesystem_services/source/file_version_info/file_version_info.h"
#include "filesystem_services/source/packed_io/packed_io_factory.h"
#include "filesystem_services/source/shared_file_accessor/shared_file_accessor.h"
#include "module/component_getters.h"

namespace zun::module {

// The packed IO factory (0xf8a6f064); it compares its id itself.
result_t PackedIoModule::GetObjectFactory(IServiceLocator*, clsid_t class_id,
                                          IObjectFactory** factory) {
  return filesystem_services::GetPackedIoFactory(class_id, factory);
}

// The file signature verifier (0x6fa1ce12).
result_t GetObjectFactory_FileSignatureVerifier(IServiceLocator*, clsid_t class_id, IObjectFactory** factory) {
  return filesystem_services::GetFileSignatureVerifierFactory(class_id, factory);
}

// File version information (0x4c090ac5); the dispatch has compared the id.
result_t GetObjectFactory_FileVersionInfo(IServiceLocator*, clsid_t, IObjectFactory** factory) {
  return filesystem_services::GetFileVersionInfoFactory(factory);
}

// The shared file accessor factory (0xcfe29d72).
result_t GetSharedFileAccessorFactory(IServiceLocator*, clsid_t class_id, IObjectFactory** factory) {
  return filesystem_services::GetSharedFileAccessorFactory(class_id, factory);
}

}  // namespace zun::module
