// The trust provider of embedded signatures, in the platform's shape: a
// verify call over a file given by name opens a state that holds the
// verdict's material (the signer's chain, its unauthenticated attributes,
// the first counter-signer and its chain) until a close call frees it.
//
// The file is opened with the framework's file access and read by the
// format processor its first bytes name (PE image, cabinet, installer
// database); revocation is left to the caller's post-trust step and unsigned
// files are not hashed. Trust results: 0 trusted, TRUST_E_NOSIGNATURE,
// TRUST_E_BAD_DIGEST (the signed digest is not the file's), DIGSIG_E_DECODE
// (a certificate table or signature the processor refuses), CRYPT_E_FILE_ERROR
// (the file cannot be opened or read from its start), TRUST_E_FAIL (another
// read failure, or a digest without a calculator),
// TRUST_E_SUBJECT_FORM_UNKNOWN (no known format), else the chain code the
// signature processor's checks ended with.
//
// Where the platform takes a window, the verify call takes the service
// locator whose tracer the processors write through.
#pragma once

#include <cstdint>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/authenticode/signature_processor.h"
#include "platform/trust/cert_context.h"
#include "platform/trust/crypt_decode.h"
#include "zun/rtl/fs/file_handle.h"
#include "zun/rtl/guid.h"
#include "zun/rtl/iobject.h"

namespace zun::filesystem_services::trust_provider {

// WINTRUST_ACTION_GENERIC_VERIFY_V2.
inline constexpr Guid kActionGenericVerifyV2{
    0x00AAC56B, 0xCD44, 0x11D0, {0x8C, 0xC2, 0x00, 0xC0, 0x4F, 0xC2, 0x95, 0xEE}};

inline constexpr std::uint32_t kUiNone = 2;
inline constexpr std::uint32_t kChoiceFile = 1;
inline constexpr std::uint32_t kChoiceCatalog = 2;
inline constexpr std::uint32_t kStateActionVerify = 1;
inline constexpr std::uint32_t kStateActionClose = 2;
inline constexpr std::uint32_t kRevocationCheckNone = 0x10;
inline constexpr std::uint32_t kHashOnlyFlag = 0x200;
inline constexpr std::uint32_t kCacheOnlyUrlRetrieval = 0x1000;

// Trust results of the provider itself.
namespace trust_results {
inline constexpr std::int32_t kFail = static_cast<std::int32_t>(0x800B010B);  // TRUST_E_FAIL
inline constexpr std::int32_t kSubjectFormUnknown = static_cast<std::int32_t>(0x800B0003);
inline constexpr std::int32_t kProviderUnknown = static_cast<std::int32_t>(0x800B0001);
inline constexpr std::int32_t kActionUnknown = static_cast<std::int32_t>(0x800B0002);
inline constexpr std::int32_t kDecode = static_cast<std::int32_t>(0x800B0006);  // DIGSIG_E_DECODE
inline constexpr std::int32_t kFileError = static_cast<std::int32_t>(0x80092003);
inline constexpr std::int32_t kInvalidParameter = 87;
}  // namespace trust_results

struct WinTrustFileInfo {
  std::uint32_t cbStruct = sizeof(WinTrustFileInfo);
  const char16_t* pcwszFilePath = nullptr;
  void* hFile = nullptr;
  const Guid* pgKnownSubject = nullptr;
};

// A member of a signed catalog (the catalog choice). The catalog's
// signature is judged with its trust list as the signed content; the member
// is found by its tag, ignoring case. With kHashOnlyFlag the member's digest
// is compared with the calculated hash; otherwise the member's file (its
// open handle, else its path) is hashed as its digest's type asks, and
// without either the calculated hash stands for it. A differing digest is
// TRUST_E_BAD_DIGEST, a tag the catalog does not list TRUST_E_NOSIGNATURE,
// a catalog that cannot be read CRYPT_E_FILE_ERROR, one that is no catalog
// DIGSIG_E_DECODE.
struct WinTrustCatalogInfo {
  std::uint32_t cbStruct = sizeof(WinTrustCatalogInfo);
  std::uint32_t dwCatalogVersion = 0;
  const char16_t* pcwszCatalogFilePath = nullptr;
  const char16_t* pcwszMemberTag = nullptr;
  const char16_t* pcwszMemberFilePath = nullptr;
  FileHandle* hMemberFile = nullptr;
  const std::uint8_t* pbCalculatedFileHash = nullptr;
  std::uint32_t cbCalculatedFileHash = 0;
  void* pcCatalogContext = nullptr;
};

struct TrustState;

struct WinTrustData {
  std::uint32_t cbStruct = 48;
  void* pPolicyCallbackData = nullptr;
  void* pSIPClientData = nullptr;
  std::uint32_t dwUIChoice = kUiNone;
  std::uint32_t fdwRevocationChecks = 0;
  std::uint32_t dwUnionChoice = kChoiceFile;
  WinTrustFileInfo* pFile = nullptr;        // kChoiceFile
  WinTrustCatalogInfo* pCatalog = nullptr;  // kChoiceCatalog
  std::uint32_t dwStateAction = 0;
  TrustState* hWVTStateData = nullptr;
  const char16_t* pwszURLReference = nullptr;
  std::uint32_t dwProvFlags = 0;
  std::uint32_t dwUIContext = 0;
};

struct CryptProviderCert {
  const platform::CertContext* pCert = nullptr;  // the state's reference
};

struct CryptProviderSgnr {
  std::uint32_t csCertChain = 0;
  const CryptProviderCert* pasCertChain = nullptr;  // end certificate first
  // The signer's SignerInfo, decoded; null when it cannot be.
  const platform::CmsgSignerInfo* psSigner = nullptr;
  std::uint32_t csCounterSigners = 0;
  CryptProviderSgnr* pasCounterSigners = nullptr;
};

struct CryptProviderData {
  std::uint32_t csSigners = 0;
  CryptProviderSgnr* pasSigners = nullptr;
};

// The verify call (dwStateAction kStateActionVerify: the state comes back in
// data->hWVTStateData, also on failure, and must be closed) or the close
// (kStateActionClose: frees data->hWVTStateData and clears it; 0). Another
// action, a missing file or catalog choice or structure: 87; another action
// id kActionUnknown.
std::int32_t WinVerifyTrust(IServiceLocator* locator, const Guid& action, WinTrustData* data) noexcept;

// The state's provider data; null without a state.
CryptProviderData* WTHelperProvDataFromStateData(TrustState* state) noexcept;
// Signer `signerIndex`, or its counter-signer `counterSignerIndex`; null when
// there is none.
CryptProviderSgnr* WTHelperGetProvSignerFromChain(CryptProviderData* data, std::uint32_t signerIndex,
                                                  bool counterSigner,
                                                  std::uint32_t counterSignerIndex) noexcept;

}  // namespace zun::filesystem_services::trust_provider
