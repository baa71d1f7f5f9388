// The catalog road: a file's catalog hash looked up in the catalog database
// and the file judged by the trust provider as a member of the first
// catalog that lists it, then the post-trust steps of the embedded road
// with chain kind Catalog.
#include <cstring>
#include <exception>

#include "filesystem_services/source/file_signature_verifier/authenticode/crypt_functions.h"
#include "filesystem_services/source/file_signature_verifier/authenticode/embedded_signature/embedded_signature.h"
#include "filesystem_services/source/file_signature_verifier/authenticode/signature_processor.h"
#include "filesystem_services/source/file_signature_verifier/authenticode/trust_result_flags.h"
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "filesystem_services/source/file_signature_verifier/trust_provider/catalog_database.h"
#include "filesystem_services/source/file_signature_verifier/trust_provider/trust_provider.h"
#include "platform/check/internal_check.h"
#include "zun/rtl/check_trace.h"
#include "zun/rtl/file_flags.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::filesystem_services::authenticode {
namespace {

namespace tp = trust_provider;

constexpr result_t kPlatformFailure = ResultCode(0x80010100);
constexpr result_t kCannotAccess = ResultCode(0x80000045);
constexpr result_t kInvalidArgument = ResultCode(0x80000046);
constexpr result_t kUnexpected = ResultCode(0x80000040);
// The trust result starts from this value and keeps it if the trust call is never made, so a run
// without the platform functions cannot look like the 0 that means success.
constexpr std::int32_t kInvalidState = 5023;
// Capacity in bytes of the hash buffer. It bounds both a hash supplied by the caller and one
// calculated here; the longest size that HashTypeOfSize knows is 64.
constexpr std::uint32_t kHashBuffer = 128;

// What one lookup holds, released in this order when it ends: the trust
// state, the catalog context, the administrator context.
class LookupResources {
 public:
  explicit LookupResources(IServiceLocator* locator) : locator_(locator) {}
  // Runs on every way out of FindHashInCatalogs, so no return there has to release anything. The
  // administrator goes last because releasing the catalog context needs it.
  ~LookupResources() {
    if (state != nullptr) ZUN_INTERNAL_CHECK(!Failed(CloseTrustState(locator_, state)));
    if (admin != nullptr && catalog != nullptr) tp::CryptCATAdminReleaseCatalogContext(admin, catalog, 0);
    catalog = nullptr;
    if (admin != nullptr) tp::CryptCATAdminReleaseContext(admin, 0);
  }
  // A copy would own the same three handles and release them a second time.
  LookupResources(const LookupResources&) = delete;
  LookupResources& operator=(const LookupResources&) = delete;

  tp::TrustState* state = nullptr;
  tp::CatalogContext* catalog = nullptr;
  tp::CatalogAdmin* admin = nullptr;

 private:
  IServiceLocator* locator_;
};

// The catalog found for `hash`, kept with the administrator that found it.
bool EnumCatalogFromHashHolder(LookupResources& holder, const std::uint8_t* hash, std::uint32_t size) {
  // A catalog left from an earlier call is released before its pointer is overwritten; otherwise
  // that context would leak.
  if (holder.catalog != nullptr) tp::CryptCATAdminReleaseCatalogContext(holder.admin, holder.catalog, 0);
  // The null last argument names no previous catalog, so the search starts from the beginning and
  // gives the first match. A null result means that no catalog was found, and the destructor then
  // has no catalog to release.
  holder.catalog = tp::CryptCATAdminEnumCatalogFromHash(holder.admin, hash, size, 0, nullptr);
  return holder.catalog != nullptr;
}

// Two lower-case hex digits per byte, high nibble first.
std::u16string MemberTag(const std::uint8_t* hash, std::uint32_t size) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string tag;
  tag.reserve(2 * size);
  for (std::uint32_t i = 0; i < size; ++i) {
    // The shift picks the high digit and the mask the low one: the bytes 0x0A 0xF3 become "0af3".
    // Leading zeros stay, so the tag is exactly twice as long as the hash.
    tag.push_back(kDigits[hash[i] >> 4]);
    tag.push_back(kDigits[hash[i] & 0xf]);
  }
  return tag;
}

// The algorithm is told from the digest length alone, for example 32 bytes for SHA-256. 0 means an
// unknown length; the caller then traces an error and leaves the hash type in the results as it
// was.
std::uint32_t HashTypeOfSize(std::uint32_t size) {
  switch (size) {
    case 20: return hash_types::kSha1;
    case 32: return hash_types::kSha256;
    case 48: return 3;  // SHA-384
    case 64: return 4;  // SHA-512
    case 16: return hash_types::kMd5;
    default: return 0;
  }
}

}  // namespace

// Opens the file, takes the hash from the parameters or calculates it, and leaves the search and
// the verdict to FindHashInCatalogs. The file is opened for reading with all three kinds of
// sharing, so that others may go on reading, writing or deleting it meanwhile.
result_t SignatureProcessor::VerifySignatureViaCatalog(const wstring_t& fileName, VerificationData& data) {
  ITracer* const tracer = this->tracer();
  ZUN_TRACE(tracer, 700) << kCryptTag << "signature via catalog verification for \"" << fileName << "\"";
  FileHandle verifiedFile;
  if (result_t r = verifiedFile.Create(fileName.view(),
                                       file_flags::ReadAccess | file_flags::ShareRead | file_flags::ShareWrite |
                                           file_flags::ShareDelete,
                                       file_flags::OpenExisting, file_flags::Normal);
      Failed(r)) {
    TraceCheckFailure(tracer, "authenticode/signature_processor", 346,
                      "verifiedFile.Create(fileName.c_str(), zun::file_flags::ReadAccess | "
                      "zun::file_flags::ShareRead | zun::file_flags::ShareWrite | zun::file_flags::ShareDelete, "
                      "zun::file_flags::OpenExisting, zun::file_flags::Normal)",
                      r, "cannot open verified file");
    return r;
  }
  std::uint8_t hash[kHashBuffer] = {};
  // Goes in as the buffer's capacity and comes out as the length of the digest, which every later
  // step relies on.
  std::uint32_t size = kHashBuffer;
  const VerificationParams& params = *data.params;
  // A supplied hash counts only when both its type is set and its bytes are present; then the file
  // is not hashed here. The type reported later comes from the number of bytes, not from this
  // parameter.
  if (params.hashType != hash_types::kNone && !params.hash.empty()) {
    // Must stay ahead of the copy into the fixed buffer: 128 bytes still fit, 129 are refused.
    if (params.hash.size() > kHashBuffer) return TraceError(locator(), kInvalidArgument, "hash hint is too large");
    std::memcpy(hash, params.hash.data(), params.hash.size());
    size = static_cast<std::uint32_t>(params.hash.size());
  } else {
    if (!LoadCryptFunctions() || !tp::CryptCATAdminCalcHashFromFileHandle(locator(), &verifiedFile, &size, hash, 0)) {
      return TraceError(locator(), kPlatformFailure, "cannot calculate hash for file");
    }
    if (size == 0) return TraceError(locator(), kPlatformFailure, "wrong result - zero size hash");
  }
  // The result is held until the handle is closed, because the trust call inside works on this
  // same open file.
  const result_t r = FindHashInCatalogs(&verifiedFile, hash, size, fileName, data);
  ZUN_INTERNAL_CHECK(!Failed(verifiedFile.Close()));
  return r;
}

// Gives kFalse with empty flags when no catalog lists the hash, and a failure code when the lookup
// itself cannot be done. Otherwise the verdict is in the flags of the results, and the names, hash
// and catalog path are filled in only for a trusted catalog.
result_t SignatureProcessor::FindHashInCatalogs(FileHandle* file, const std::uint8_t* hash, std::uint32_t size,
                                                const wstring_t& fileName, VerificationData& data) {
  ITracer* const tracer = this->tracer();
  // Declared ahead of the trust structures, so it is destroyed after them and the trust state
  // stays open for as long as the steps below read it.
  LookupResources holder(locator());
  if (!LoadCryptFunctions() ||
      !tp::CryptCATAdminAcquireContext(locator(), &holder.admin, &tp::kDriverActionVerify, 0)) {
    return TraceErrorToTracer(tracer, kPlatformFailure, "cannot acquired admin context");
  }
  if (!EnumCatalogFromHashHolder(holder, hash, size)) {
    ZUN_TRACE(tracer, 700) << kCryptTag << "hash wasn`t found in any catalog for \"" << fileName << "\"";
    // Being in no catalog is an ordinary answer and not an error, hence the cleared flags and
    // kFalse.
    data.results->flags = 0;
    return results::kFalse;
  }
  tp::CatalogInfo info;
  if (!tp::CryptCATCatalogInfoFromContext(holder.catalog, &info, 0)) {
    return TraceError(locator(), kPlatformFailure, "cannot get info on catalog");
  }
  ZUN_TRACE(tracer, 700) << kCryptTag << "mscat: found in catalog " << info.wszCatalogFile << ", validating...";
  // The trust structure only borrows this text through a pointer, so the string has to live until
  // the trust call has returned.
  const std::u16string tag = MemberTag(hash, size);

  tp::WinTrustCatalogInfo catalog;
  catalog.pcwszCatalogFilePath = info.wszCatalogFile;
  catalog.pcwszMemberTag = tag.c_str();
  catalog.pcwszMemberFilePath = fileName.empty() ? nullptr : fileName.c_str();
  catalog.hMemberFile = file;
  // The digest and the open handle are both handed over, so the provider judges the same bytes
  // that the catalog was found by.
  catalog.pbCalculatedFileHash = hash;
  catalog.cbCalculatedFileHash = size;
  tp::WinTrustData trust;
  trust.dwUIChoice = tp::kUiNone;
  // The provider is told not to check revocation, here and in dwProvFlags. That check comes later
  // through DoProviderRevocationCheck, and only if the custom verifier gives no opinion.
  trust.fdwRevocationChecks = 0;
  trust.dwUnionChoice = tp::kChoiceCatalog;
  trust.pCatalog = &catalog;
  // This action leaves the provider's state open after the call. The later steps read the signer
  // from that state, and the holder closes it.
  trust.dwStateAction = tp::kStateActionVerify;
  trust.dwProvFlags = tp::kRevocationCheckNone | tp::kHashOnlyFlag;
  std::int32_t trustResult = kInvalidState;
  if (LoadCryptFunctions()) {
    trustResult = tp::WinVerifyTrust(locator(), tp::kActionGenericVerifyV2, &trust);
    // Taken over whatever the result was, since a failed verification can leave a state behind
    // that has to be closed too.
    holder.state = trust.hWVTStateData;
  }
  ZUN_TRACE(tracer, 700) << kCryptTag << "catalogue signature verification result: " << trustResult;
  // An unreadable file says nothing about its signature, so it is returned as an error before any
  // flags are written.
  if (static_cast<std::uint32_t>(trustResult) == trust_codes::kFileError) {
    return TraceErrorToTracer(tracer, kCannotAccess, "cannot access verified file");
  }
  VerificationResults& out = *data.results;
  // The custom verifier has not been asked yet, so its result goes in as 0 and the expiry by a
  // custom end date as false.
  out.flags = TrustResultToResultFlags(static_cast<std::uint32_t>(trustResult), 0, false);
  if (trustResult == 0) {
    // A catalog path that cannot be converted costs only that field; the exception is caught here
    // and the verdict goes on.
    try {
      out.catalogFile = info.wszCatalogFile;
    } catch (const std::exception&) {
      TraceError(locator(), kUnexpected, "cannot convert catalog file name to ZUN string");
    }
    CertificateStatus status;
    status.result = CertificateStatus::kNoOpinion;
    const result_t custom = CustomProviderChainVerification(*this, holder.state, chain_type::Catalog, status, data);
    // Called even when the custom verifier failed, so that the results still describe the signer.
    // The null status keeps the verifier's unfinished answer out of it.
    if (Failed(GetBasicSignatureInfo(*this, holder.state, data, Failed(custom) ? nullptr : &status))) {
      ZUN_TRACE(tracer, 500) << kCryptTag << "Warning: cannot retrieve signature info";
    }
    if (Failed(custom)) {
      out.flags = 0x109;
      return custom;
    }
    ApplyCustomDecision(tracer, status, data);
    // An opinion of the custom verifier, either way, replaces the revocation check. A failed check
    // or a revoked certificate returns at once, before the catalog flag, hash type and hash are
    // set.
    if (status.result == CertificateStatus::kNoOpinion) {
      const result_t r = DoProviderRevocationCheck(*this, holder.state, data);
      if (Failed(r) || r == results::kFalse) return r;
    }
    out.flags |= result_flags::kFoundInCatalog;
    if (const std::uint32_t type = HashTypeOfSize(size); type != 0) {
      out.hashType = type;
    } else {
      TraceError(locator(), kUnexpected, "unknown hash size");
    }
    out.hash.assign(hash, hash + size);
  }
  return TraceResultFlags(tracer, data);
}

}  // namespace zun::filesystem_services::authenticode
