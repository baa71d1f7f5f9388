/*
 * Judges the signature of a file on disk, or of a file listed in a signed catalog, and turns the
 * outcome into one trust code. A verify call allocates a TrustState, has VerifyFile or
 * VerifyCatalogMember fill it through a Judgement, and hands it to the caller even when the
 * verdict is a failure. The helpers at the end read signers out of that state until a close call
 * frees it. Where a digest is compared, the comparison comes before the chain verdict, so a
 * changed file reports a bad digest whatever its chain is worth.
 */
#include "filesystem_services/source/file_signature_verifier/trust_provider/trust_provider.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string_view>

#include "filesystem_services/source/file_signature_verifier/asn1/asn1_reader.h"
#include "filesystem_services/source/file_signature_verifier/authenticode/trust_result_flags.h"
#include "filesystem_services/source/file_signature_verifier/format_processors/format_processors.h"
#include "filesystem_services/source/file_signature_verifier/hashing/hash_holder.h"
#include "filesystem_services/source/file_signature_verifier/hashing/range_reader.h"
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "filesystem_services/source/file_signature_verifier/trust_provider/catalog_database.h"
#include "filesystem_services/source/file_signature_verifier/trust_provider/catalog_reader.h"
#include "zun/rtl/file_flags.h"
#include "zun/rtl/fs/file_io.h"
#include "zun/rtl/object.h"

namespace zun::filesystem_services::trust_provider {

// The signer records hold raw pointers into the vectors and sibling fields of the same object, so
// a filled state must stay at one address and its vectors must not grow afterwards. WinVerifyTrust
// keeps it on the heap for that reason and passes only the pointer around.
struct TrustState {
  authenticode::KeptChains kept;
  std::unique_ptr<std::uint64_t[]> signerInfo;  // the decoded CmsgSignerInfo
  std::vector<CryptProviderCert> signerCerts;
  std::vector<CryptProviderCert> counterSignerCerts;
  // Keeps its zero counts and null pointers when the signature has no timestamp chain; signer then
  // reports no counter-signers.
  CryptProviderSgnr counterSigner;
  CryptProviderSgnr signer;
  CryptProviderData provider;
};

namespace {

// With catalog lookup off, a file without an embedded signature ends as kNoSignature even if some
// catalog lists it; the caller has to ask for the catalog choice itself.
constexpr std::uint32_t kVerifyFlags =
    verification_flags::kNoCatalogLookup | verification_flags::kNoRevocationCheck;
// The file's first four bytes taken as a little-endian number: 50 4B 43 58 gives 0x58434B50.
constexpr std::uint32_t kPackageMarker = 0x58434B50;  // "PKCX"
// 1,048,576 bytes. The package signature is read into memory whole, so this bounds the allocation
// and keeps the size within the 32-bit count Read takes.
constexpr std::uint64_t kPackageSignatureLimit = 0x100000;
constexpr result_t kUnknownHash = ResultCode(0x8000004b);

// The file's stream, which notes whether a read or seek of the file failed:
// that is the file's fault, not the format's.
class WatchedIO final : public HeapObject<WatchedIO, IIO> {
 public:
  explicit WatchedIO(IIO* io) : io_(io) {}

  result_t Read(void* buffer, std::uint32_t count, std::uint32_t* done) noexcept override {
    // A short read at the end of the file carries a success code and so does not count as a
    // failure; only a failed result does.
    return Note(io_->Read(buffer, count, done));
  }
  result_t Write(const void*, std::uint32_t, std::uint32_t* done) noexcept override {
    // The count is cleared so that a caller ignoring the result does not see bytes as written.
    // Verification never changes the file.
    if (done) *done = 0;
    return results::kAccessDenied;
  }
  result_t Seek(std::uint32_t origin, std::int64_t distance, std::uint64_t* position) noexcept override {
    return Note(io_->Seek(origin, distance, position));
  }
  result_t GetPosition(std::uint64_t* position) noexcept override { return Note(io_->GetPosition(position)); }
  result_t GetSize(std::uint64_t* size) noexcept override { return Note(io_->GetSize(size)); }
  result_t SetSize(std::uint64_t) noexcept override { return results::kAccessDenied; }
  result_t Flush() noexcept override { return 0; }

  bool failed() const noexcept { return failed_; }

 private:
  friend class Object<WatchedIO, IIO>;
  ~WatchedIO() = default;

  // The flag is sticky: later successful calls do not clear it. VerifyFile can therefore ask after
  // a whole format processor has run whether the file was at fault at some point.
  result_t Note(result_t r) noexcept {
    if (Failed(r)) failed_ = true;
    return r;
  }

  InterfacePtr<IIO> io_;
  bool failed_ = false;
};

// What the provider's own signature processor works with; its verdicts
// fill the state's chains.
struct Judgement {
  // data takes the addresses of params and results and reads params while it is constructed, so
  // both must be declared before it. That read happens before the body sets kVerifyFlags, so a
  // flag that must show in data.flags has to be in params earlier. The state must outlive the
  // processor, which is given a pointer to its chains.
  Judgement(IServiceLocator* locator, TrustState& state) : data(&params, &results), processor(locator) {
    params.verificationFlags = kVerifyFlags;
    processor.KeepChains(&state.kept);
  }
  VerificationParams2 params;
  VerificationResults2 results;
  VerificationData data;
  authenticode::SignatureProcessor processor;
};

// SignedData.signerInfos[0] of a ContentInfo, whole; empty when the bytes
// hold none.
ByteView FirstSignerInfo(ByteView signature) {
  // A ContentInfo is a SEQUENCE of a type identifier and an explicitly tagged [0] that wraps the
  // SignedData. Next() steps over the identifier, and two GetChildren calls then go through the
  // tag and into the SignedData's own fields.
  asn1::Asn1Reader content(signature), fields, explicitly, signed_data, infos;
  if (!content.IsValid() || content.GetChildren(fields) != 0 || fields.Next() != 0 || !fields.IsValid() ||
      fields.GetChildren(explicitly) != 0 || !explicitly.IsValid() || explicitly.GetChildren(signed_data) != 0) {
    return {};
  }
  ByteView last;
  // signerInfos is the last field of SignedData, while the certificates and revocation lists
  // before it are optional. Walking to the end finds it without counting: it is the fourth field
  // without them and the sixth with both... counted from the version.
  for (; signed_data.IsValid(); signed_data.Next()) last = signed_data.element();
  asn1::Asn1Reader set(last);
  if (!set.IsValid() || set.GetChildren(infos) != 0 || !infos.IsValid()) return {};
  return infos.element();
}

// The signer's SignerInfo as the platform decodes it; null when it cannot.
std::unique_ptr<std::uint64_t[]> DecodeSignerInfo(ByteView signature) {
  const ByteView info = FirstSignerInfo(signature);
  std::uint32_t size = 0;
  constexpr std::uint32_t encoding = platform::kX509AsnEncoding | platform::kPkcs7AsnEncoding;
  // The first call passes no buffer and only asks for the size; the second one decodes.
  if (info.empty() || !platform::CryptDecodeObject(encoding, platform::kPkcs7SignerInfo, info.data(),
                                                   static_cast<std::uint32_t>(info.size()), 0, nullptr, &size) ||
      size == 0) {
    return nullptr;
  }
  // Whole 64-bit words keep the buffer aligned for the pointers in the decoded structure. The size
  // is rounded up: 100 bytes take (100 + 7) / 8 = 13 words, or 104 bytes.
  std::unique_ptr<std::uint64_t[]> buffer(new (std::nothrow) std::uint64_t[(size + 7) / 8]);
  if (!buffer || !platform::CryptDecodeObject(encoding, platform::kPkcs7SignerInfo, info.data(),
                                              static_cast<std::uint32_t>(info.size()), 0, buffer.get(), &size)) {
    return nullptr;
  }
  return buffer;
}

// Builds the provider view over the kept chains. It appends to the certificate vectors, so it may
// run only once per state, and only after the processor has filled state.kept.
void FillProviderData(TrustState& state) {
  auto certs = [](const std::vector<const platform::CertContext*>& chain, std::vector<CryptProviderCert>& out,
                  CryptProviderSgnr& signer) {
    for (const platform::CertContext* context : chain) out.push_back({context});
    // The pointer is taken after the last push_back, because growing the vector would move its
    // elements and leave an earlier pointer dangling.
    signer.csCertChain = static_cast<std::uint32_t>(out.size());
    signer.pasCertChain = out.data();
  };
  certs(state.kept.signerChain, state.signerCerts, state.signer);
  state.signerInfo = DecodeSignerInfo({state.kept.signature.data(), state.kept.signature.size()});
  // Stays null when decoding failed; the signer and its chain are still reported, so readers must
  // check psSigner.
  state.signer.psSigner = reinterpret_cast<const platform::CmsgSignerInfo*>(state.signerInfo.get());
  if (!state.kept.timestampChain.empty()) {
    certs(state.kept.timestampChain, state.counterSignerCerts, state.counterSigner);
    state.signer.csCounterSigners = 1;
    state.signer.pasCounterSigners = &state.counterSigner;
  }
  // One signer is reported even when its chain is empty, so a reader must look at csCertChain
  // before using the first certificate.
  state.provider.csSigners = 1;
  state.provider.pasSigners = &state.signer;
}

// The verdict of a signature judged by the processor, its digest already
// compared.
std::int32_t ChainResult(const TrustState& state) {
  // Without a judged signer the status field says nothing, so a fixed code replaces it.
  return static_cast<std::int32_t>(state.kept.judged ? state.kept.status : authenticode::trust_codes::kNoSignerCert);
}

// The file is a bare marker followed by the signature, so no file digest is compared here and the
// verdict is the chain's alone. The caller has already checked that size is at least 4.
std::int32_t VerifyPackageSignature(WatchedIO& io, std::uint64_t size, authenticode::SignatureProcessor& processor,
                                    VerificationData& data, TrustState& state) {
  if (size > kPackageSignatureLimit) return trust_results::kDecode;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::uint32_t done = 0;
  // The caller has read the marker, so the stream must be rewound before the whole file is read. A
  // short read is a failure too.
  if (Failed(io.Seek(static_cast<std::uint32_t>(SeekOrigin::kBegin), 0, nullptr)) ||
      Failed(io.Read(bytes.data(), static_cast<std::uint32_t>(size), &done)) || done != size) {
    return trust_results::kFail;
  }
  // Skips the four marker bytes. A file holding just the marker passes an empty view.
  if (Failed(processor.VerifySignedData({bytes.data() + 4, bytes.size() - 4}, data))) return trust_results::kDecode;
  FillProviderData(state);
  return ChainResult(state);
}

// Every return after the processor has run may leave chains in state.kept, but the provider view
// is filled only on the paths that reach a digest or chain verdict.
std::int32_t VerifyFile(IServiceLocator* locator, const char16_t* path, TrustState& state) {
  InterfacePtr<FileIO> file = InterfacePtr<FileIO>::Adopt(new (std::nothrow) FileIO());
  if (!file) return trust_results::kFail;
  if (Failed(file->handle().Create(path ? std::u16string_view(path) : std::u16string_view(),
                                   file_flags::ReadAccess | file_flags::ShareRead, file_flags::OpenExisting,
                                   file_flags::Normal))) {
    return trust_results::kFileError;
  }
  InterfacePtr<WatchedIO> io = InterfacePtr<WatchedIO>::Adopt(new (std::nothrow) WatchedIO(file.get()));
  if (!io) return trust_results::kFail;
  std::uint64_t size = 0;
  std::uint8_t head[4] = {};
  std::uint32_t done = 0;
  // A failure this early counts as a file that cannot be read; later read failures give kFail. A
  // file shorter than four bytes is no failure here and goes on to format detection.
  if (Failed(io->GetSize(&size)) || Failed(io->Read(head, 4, &done))) return trust_results::kFileError;

  Judgement judgement(locator, state);
  VerificationData& data = judgement.data;
  authenticode::SignatureProcessor& processor = judgement.processor;
  // The top byte is widened to unsigned before the shift, since shifting a byte of 0x80 or more by
  // 24 would overflow a signed int. Checking size as well keeps the later size - 4 from wrapping.
  if (done == 4 && size >= 4 &&
      (head[0] | head[1] << 8 | head[2] << 16 | static_cast<std::uint32_t>(head[3]) << 24) == kPackageMarker) {
    return VerifyPackageSignature(*io, size, processor, data, state);
  }
  const StreamFormat format = DetectStreamFormat(io.get());
  if (format == StreamFormat::kUnknown) {
    // An unrecognised format and a file that could not be read while probing look alike to the
    // detector's caller; the watched stream tells them apart.
    return io->failed() ? trust_results::kFail : trust_results::kSubjectFormUnknown;
  }
  HashHolder holder;
  if (Failed(holder.Init(locator))) return trust_results::kFail;
  // The format processor sees only this reader, which ties the stream to the holder; the digest
  // fetched from the holder below comes from that run.
  RangeReader reader(io.get(), &holder, RangeReader::Mode::kPlain);
  result_t r = 0;
  try {
    switch (format) {
      case StreamFormat::kPe: r = PeProcessor(processor).CalculateHashAndVerifyEmbeddedSignature(reader, data); break;
      case StreamFormat::kCab: r = CabProcessor(processor).CalculateHashAndVerifyEmbeddedSignature(reader, data); break;
      default: r = MsiProcessor(processor).CalculateHashAndVerifyEmbeddedSignature(reader, data); break;
    }
  } catch (const std::bad_alloc&) {
    return trust_results::kFail;
  } catch (const std::exception&) {
    // The signature reader refuses a text it cannot widen by throwing.
    return (data.flags & data_flags::kEmbeddedSignatureFound) != 0 ? trust_results::kDecode : trust_results::kFail;
  }
  const bool found = (data.flags & data_flags::kEmbeddedSignatureFound) != 0;
  const std::uint32_t hashType = data.fields.contentHash.type;
  // The order decides the code: a read failure explains other errors and goes first, then a digest
  // type without a calculator. Only what remains is blamed on the signature, or on the format when
  // no signature was found.
  if (Failed(r)) {
    if (io->failed()) return trust_results::kFail;
    // A digest the holder has no calculator for.
    if (r == kUnknownHash && hashType != hash_types::kNone && CalculatorOfHashType(hashType) == 0) return trust_results::kFail;
    return found ? trust_results::kDecode : trust_results::kSubjectFormUnknown;
  }
  if (!found) return static_cast<std::int32_t>(authenticode::trust_codes::kNoSignature);
  const clsid_t calculator = CalculatorOfHashType(hashType);
  if (calculator == 0) return trust_results::kFail;
  HashValue computed;
  if (Failed(holder.Get(calculator, &computed))) return trust_results::kFail;
  // Both ranges are given with their ends, so differing lengths also count as a mismatch: a
  // 20-byte digest never equals a 32-byte one.
  if (!std::equal(computed.bytes.begin(), computed.bytes.end(), data.fields.contentHash.value.begin(),
                  data.fields.contentHash.value.end())) {
    ZUN_TRACE_NOTICE(processor.tracer()) << kCryptTag << "the file's digest is not the signed one";
    // The state is filled on a mismatch too, so the caller can still show who signed the file.
    FillProviderData(state);
    return static_cast<std::int32_t>(authenticode::trust_codes::kBadDigest);
  }
  FillProviderData(state);
  return ChainResult(state);
}

std::int32_t VerifyCatalogMember(IServiceLocator* locator, const WinTrustCatalogInfo& info, std::uint32_t provFlags,
                                 TrustState& state) {
  std::vector<std::uint8_t> bytes;
  if (!ReadCatalogBytes(info.pcwszCatalogFilePath, bytes)) return trust_results::kFileError;
  CatalogContent catalog;
  if (Failed(ReadCatalog({bytes.data(), bytes.size()}, catalog))) return trust_results::kDecode;
  const std::u16string tag = NormalizeCatalogTag(info.pcwszMemberTag ? info.pcwszMemberTag : u"");
  const auto member = std::find_if(catalog.members.begin(), catalog.members.end(),
                                   [&](const CatalogMember& m) { return m.tag == tag; });
  // An empty tag is turned away even if a catalog entry has an empty tag as well.
  if (tag.empty() || member == catalog.members.end()) {
    return static_cast<std::int32_t>(authenticode::trust_codes::kNoSignature);
  }

  Judgement judgement(locator, state);
  VerificationData& data = judgement.data;
  authenticode::SignatureProcessor& processor = judgement.processor;
  // The catalog's signature is processed before the member is hashed, but its verdict is returned
  // only at the end. A member file that cannot be opened or a differing digest thus hides a bad
  // chain.
  if (Failed(processor.VerifySignedTrustList({bytes.data(), bytes.size()}, catalog.trustList, data))) {
    return trust_results::kDecode;
  }
  FillProviderData(state);

  std::vector<std::uint8_t> digest;
  const bool hashOnly = (provFlags & kHashOnlyFlag) != 0;
  // An open handle wins over a path, and either wins over a supplied hash. With kHashOnlyFlag both
  // are ignored, so a missing hash then gives kInvalidParameter.
  if (!hashOnly && (info.hMemberFile != nullptr || info.pcwszMemberFilePath != nullptr)) {
    InterfacePtr<FileIO> file = InterfacePtr<FileIO>::Adopt(new (std::nothrow) FileIO());
    if (!file) return trust_results::kFail;
    FileHandle* handle = info.hMemberFile;
    if (handle == nullptr) {
      if (Failed(file->handle().Create(info.pcwszMemberFilePath, file_flags::ReadAccess | file_flags::ShareRead,
                                       file_flags::OpenExisting, file_flags::Normal))) {
        return trust_results::kFileError;
      }
    } else {
      file->handle() = std::move(*handle);  // borrowed, given back below
    }
    const result_t r = CatalogHashOfStream(locator, file.get(), member->digestType, digest);
    // Given back before the result is looked at, so that a failed hash does not cost the caller
    // its handle.
    if (handle != nullptr) *handle = std::move(file->handle());
    if (Failed(r)) return trust_results::kFail;
  } else if (info.pbCalculatedFileHash != nullptr) {
    digest.assign(info.pbCalculatedFileHash, info.pbCalculatedFileHash + info.cbCalculatedFileHash);
  } else {
    return trust_results::kInvalidParameter;
  }
  if (digest != member->digest) {
    ZUN_TRACE_NOTICE(processor.tracer()) << kCryptTag << "the member's digest is not the catalog's";
    return static_cast<std::int32_t>(authenticode::trust_codes::kBadDigest);
  }
  return ChainResult(state);
}

}  // namespace

std::int32_t WinVerifyTrust(IServiceLocator* locator, const Guid& action, WinTrustData* data) noexcept {
  // The action is checked first, for a close call as well, so closing needs the same action id as
  // verifying.
  if (!IsEqualGuid(action, kActionGenericVerifyV2)) return trust_results::kActionUnknown;
  if (data == nullptr || data->cbStruct < 48) return trust_results::kInvalidParameter;
  if (data->dwStateAction == kStateActionClose) {
    // Close is handled before the choice checks and so needs no file or catalog structure.
    // Clearing the pointer makes a second close harmless.
    delete data->hWVTStateData;
    data->hWVTStateData = nullptr;
    return 0;
  }
  // The null test must precede the read of cbStruct. A structure smaller than the current one is
  // refused, as its later fields could lie outside the caller's memory.
  const bool file = data->dwUnionChoice == kChoiceFile && data->pFile != nullptr &&
                    data->pFile->cbStruct >= sizeof(WinTrustFileInfo);
  const bool catalog = data->dwUnionChoice == kChoiceCatalog && data->pCatalog != nullptr &&
                       data->pCatalog->cbStruct >= sizeof(WinTrustCatalogInfo);
  if (data->dwStateAction != kStateActionVerify || (!file && !catalog)) return trust_results::kInvalidParameter;
  // Overwrites whatever was there, so a state from an earlier verify must be closed before the
  // structure is used again. After an exception the field stays null and there is nothing to
  // close.
  data->hWVTStateData = nullptr;
  try {
    auto state = std::make_unique<TrustState>();
    const std::int32_t result = file ? VerifyFile(locator, data->pFile->pcwszFilePath, *state)
                                     : VerifyCatalogMember(locator, *data->pCatalog, data->dwProvFlags, *state);
    // Ownership passes to the caller whatever the result is; until this line an exception frees
    // the state.
    data->hWVTStateData = state.release();
    return result;
  } catch (const std::bad_alloc&) {
    return trust_results::kFail;
  } catch (const std::exception&) {
    // No tracer behind the locator, or a failure the processors throw.
    return trust_results::kFail;
  }
}

CryptProviderData* WTHelperProvDataFromStateData(TrustState* state) noexcept {
  return state != nullptr ? &state->provider : nullptr;
}

// The returned pointer leads into the state and dies with it on close. Counts are checked before
// indexing: with one signer, index 0 is valid and index 1 gives null.
CryptProviderSgnr* WTHelperGetProvSignerFromChain(CryptProviderData* data, std::uint32_t signerIndex,
                                                  bool counterSigner, std::uint32_t counterSignerIndex) noexcept {
  if (data == nullptr || signerIndex >= data->csSigners) return nullptr;
  CryptProviderSgnr* signer = &data->pasSigners[signerIndex];
  if (!counterSigner) return signer;
  return counterSignerIndex < signer->csCounterSigners ? &signer->pasCounterSigners[counterSignerIndex] : nullptr;
}

}  // namespace zun::filesystem_services::trust_provider
