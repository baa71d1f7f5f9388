#include "remoting/source/host_objects/nfio_factories.h"

#include "remoting/source/host_objects/create_zun_proxy.h"
#include "remoting/source/host_objects/host_root.h"
#include "remoting/source/host_objects/host_translations.h"
#include "remoting/source/host_objects/owned_host_object.h"
#include "zun/host/host_objects.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::remoting {
namespace {

namespace properties = host::properties;
namespace open_mode_bits = host::open_mode_bits;

constexpr const char* kCreateFile = "zun_proxy::NfioFileFactory::CreateFileW";

std::uint32_t DispositionBits(std::uint32_t disposition) noexcept {
  switch (disposition) {
    case 4:
      return open_mode_bits::kOpenExisting;
    case 2:
      return open_mode_bits::kCreateNew;
    case 5:
      return open_mode_bits::kTruncate;
    case 1:
      // "Create always" must empty an existing file; without a bit of its
      // own it would open the old contents as "open always" does.
      return open_mode_bits::kCreateAlways;
    default:
      return 0;
  }
}

std::uint32_t ShareBits(std::uint32_t share) noexcept {
  std::uint32_t bits = 0;
  if (!(share & 0x1)) bits |= open_mode_bits::kDenyRead;
  if (!(share & 0x2)) bits |= open_mode_bits::kDenyWrite;
  if (!(share & 0x4)) bits |= open_mode_bits::kDenyDelete;
  if (share & 0x8) bits |= open_mode_bits::kExtendedShare;
  return bits;
}

host::host_code_t SetName(host::HostObject* object, const char16_t* name) noexcept {
  // Length 0: up to the terminator.
  return object->SetStringProperty(properties::kFullName, name, 0, host::kCodePageUtf16);
}

host::host_code_t SetNumber(host::HostObject* object, host::property_id_t id,
                            std::uint32_t value) noexcept {
  return object->SetProperty(id, host::HostValue::UInt32(value));
}

}  // namespace

std::uint32_t HostOpenMode(std::uint32_t share, std::uint32_t disposition,
                           std::uint32_t flags) noexcept {
  return HostOpenFlagsTranslation(flags) | DispositionBits(disposition) | ShareBits(share);
}

result_t NfioFileFactory::CreateFileW(const char16_t* file_name, std::uint32_t access,
                                      std::uint32_t share, std::uint32_t disposition,
                                      std::uint32_t flags, IIO** io) noexcept {
  if (!io) return results::kInvalidArgument;
  *io = nullptr;
  if (!file_name) {
    ZUN_TRACE_ERROR(tracer()) << kCreateFile << " filename = <NULL>";
    return results::kInvalidArgument;
  }
  ZUN_TRACE_INFO(tracer()) << kCreateFile << " fileName = '" << file_name
                           << "', accessMask = " << access << ", shareMode = " << share
                           << ", creationDisposition = " << disposition
                           << ", flagsAndAttributes = " << flags;
  if (file_name[0] == 0) return results::kInvalidArgument;
  host::HostRoot* root = HostRootObject();
  if (!root) return results::kNotInitialized;

  OwnedHostObject object;
  host::host_code_t code =
      root->sysCreateObject(object.Out(), host::host_iids::kIO, host::plugins::kNativeFile, 0);
  if (Failed(code) || !object) {
    ZUN_TRACE_ERROR(tracer()) << kCreateFile << " g_root->sysCreateObject failed, res = " << code;
    return Failed(code) ? HostCodeTranslation(code) : results::kUnexpected;
  }
  // From here on every failure leaves the unfinished object to `object`,
  // which closes it once.
  if (code = SetName(object.get(), file_name); Failed(code)) {
    ZUN_TRACE_ERROR(tracer()) << kCreateFile
                              << " cio->set_pgOBJECT_FULL_NAME failed, res = " << code;
    return HostCodeTranslation(code);
  }
  if (code = SetNumber(object.get(), properties::kAccessMode, HostAccessTranslation(access));
      Failed(code)) {
    ZUN_TRACE_ERROR(tracer()) << kCreateFile
                              << " cio->set_pgOBJECT_ACCESS_MODE failed, res = " << code;
    return HostCodeTranslation(code);
  }
  if (code =
          SetNumber(object.get(), properties::kOpenMode, HostOpenMode(share, disposition, flags));
      Failed(code)) {
    ZUN_TRACE_ERROR(tracer()) << kCreateFile
                              << " cio->set_pgOBJECT_OPEN_MODE failed, res = " << code;
    return HostCodeTranslation(code);
  }
  if (code = object.get()->sysCreateObjectDone(); Failed(code)) {
    ZUN_TRACE_ERROR(tracer()) << kCreateFile << " cio->sysCreateObjectDone failed, res = " << code;
    return HostCodeTranslation(code);
  }
  if (result_t r = CreateZunProxy(locator(), object, io); Failed(r)) {
    ZUN_TRACE_ERROR(tracer()) << kCreateFile << " proxy::CreateZunProxy failed, res = " << r;
    return r;
  }
  ZUN_TRACE_INFO(tracer()) << kCreateFile << " succeeded";
  return results::kOk;
}

result_t NfioHostFileFactory::OpenFileFirstKind(const char16_t* file_name, std::uint32_t access,
                                                IIO** io) noexcept {
  return Open(file_name, access, host::device_kinds::kNamedDevice, io);
}

result_t NfioHostFileFactory::OpenFileSecondKind(const char16_t* file_name, std::uint32_t access,
                                                 IIO** io) noexcept {
  return Open(file_name, access, host::device_kinds::kPhysicalDisk, io);
}

result_t NfioHostFileFactory::Open(const char16_t* file_name, std::uint32_t access,
                                   std::uint32_t kind, IIO** io) noexcept {
  if (!io) return results::kInvalidArgument;
  *io = nullptr;
  if (!file_name) return results::kInvalidArgument;
  host::HostRoot* root = HostRootObject();
  if (!root) return results::kNotInitialized;
  OwnedHostObject object;
  host::host_code_t code =
      root->sysCreateObject(object.Out(), host::host_iids::kIO, host::plugins::kDevice, 0);
  if (Failed(code)) return HostCodeTranslation(code);
  if (!object) return results::kUnexpected;
  if (code = SetName(object.get(), file_name); Failed(code)) return HostCodeTranslation(code);
  if (code = SetNumber(object.get(), properties::kDeviceKind, kind); Failed(code))
    return HostCodeTranslation(code);
  if (code = SetNumber(object.get(), properties::kAccessMode, HostAccessTranslation(access));
      Failed(code))
    return HostCodeTranslation(code);
  if (code = object.get()->sysCreateObjectDone(); Failed(code)) return HostCodeTranslation(code);
  return CreateZunProxy(locator(), object, io);
}

result_t NfioObjectFactory::CreateObject(IIO** io) noexcept {
  if (!io) return results::kInvalidArgument;
  *io = nullptr;
  host::HostRoot* root = HostRootObject();
  if (!root) return results::kNotInitialized;
  OwnedHostObject object;
  const host::host_code_t code =
      root->sysCreateObject(object.Out(), host::host_iids::kIO, host::plugins::kTemporaryFile, 0);
  if (Failed(code)) return HostCodeTranslation(code);
  if (!object) return results::kUnexpected;
  return CreateZunProxy(locator(), object, io);
}

}  // namespace zun::remoting
