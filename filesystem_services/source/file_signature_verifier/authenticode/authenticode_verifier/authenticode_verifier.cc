/*
 * Decides whether a file or stream is covered by a trusted signature. The by-name road asks for
 * the embedded signature and then the catalogs; the by-stream road picks a processor by format,
 * collects digests and leaves the verdict to CompareSignatureHashes, while a stream of unknown
 * format is copied to disk and joins the by-name road. State travels in VerificationData: the
 * parameter flags steer, data.flags tells which digests exist, and results->flags holds the
 * reasons behind the verdict. Those result flags are saved around catalog lookups, so a fruitless
 * lookup does not wipe out what the embedded check found.
 */
#include "filesystem_services/source/file_signature_verifier/authenticode/authenticode_verifier/authenticode_verifier.h"

#include <algorithm>
#include <string>

#include "filesystem_services/source/file_signature_verifier/authenticode/embedded_signature/embedded_signature.h"
#include "filesystem_services/source/file_signature_verifier/format_processors/format_processors.h"
#include "filesystem_services/source/file_signature_verifier/format_processors/processor_check.h"
#include "filesystem_services/source/file_signature_verifier/hashing/combined_hash.h"
#include "filesystem_services/source/file_signature_verifier/hashing/hash_holder.h"
#include "filesystem_services/source/file_signature_verifier/hashing/range_reader.h"
#include "platform/errors/last_error.h"
#include "platform/file/file.h"
#include "platform/fs/file_operations.h"
#include "zun/rtl/file_io.h"
#include "zun/rtl/platform_path.h"
#include "zun/rtl/win32_result.h"

namespace zun::filesystem_services::authenticode {
namespace {

constexpr const char* kSourceFile = "authenticode/authenticode_verifier";
constexpr std::uint32_t kCopyBufferSize = 8192;
constexpr const char kTempPrefix[] = "ioc";

namespace vflags = verification_flags;
namespace rflags = result_flags;

bool HasExtendedMd5(const VerificationData& data) noexcept {
  // results2 may be null, and then the flag asks for nothing, since the MD5 has nowhere to go.
  return (data.params->verificationFlags & vflags::kWholeFileMd5) && data.results2;
}

// Nothing computed and nothing supplied.
bool NothingToCompare(const VerificationData& data) noexcept {
  // kNoAuthenticodeHashes alone means no digest at all. VerifySignatureByIo sets both flags when
  // it takes a supplied hash, and then there is something to compare although nothing was
  // computed.
  return (data.flags & data_flags::kNoAuthenticodeHashes) && !(data.flags & data_flags::kHashesSupplied);
}

// Both roads call this before judging, so flags and dates from an earlier use of the same data
// cannot be read as part of this verdict. hash and hashType are left as they are.
void ClearVerdictFields(VerificationData& data) noexcept {
  data.results->flags = 0;
  data.results->signingTime = 0;
  if (data.results2) {
    data.results2->validFrom = 0;
    data.results2->validTo = 0;
  }
}

// The whole-file MD5 of `fileName` into the extended results.
result_t AddWholeFileMd5(SignatureProcessor& processor, const wstring_t& fileName, VerificationData& data) {
  ITracer* const tracer = processor.tracer();
  InterfacePtr<IIO> fileIo;
  ZUN_FORMAT_CHECK(CreateIOFromFile(fileName, file_flags::ReadAccess | file_flags::ShareRead,
                                    file_flags::OpenExisting, file_flags::Normal, fileIo.Out()),
                   "CreateIOFromFile(fileName.c_str(), ...)", "cannot open file to calculate MD5");
  ContinuousHashHolder hashHolderMd5;
  ZUN_FORMAT_CHECK(hashHolderMd5.Init(processor.locator()), "hashHolderMd5.Init(GetServiceLocator())",
                   "cannot create hash calculators");
  RangeReader readerMd5(fileIo.get(), &hashHolderMd5, RangeReader::Mode::kContinuous);
  // No range has been read yet, so Finish sends the whole file, from its first byte to its last,
  // into the MD5.
  ZUN_FORMAT_CHECK(readerMd5.Finish(), "readerMd5.Finalize()", "cannot finalize reader");
  ZUN_FORMAT_CHECK(GetAdditonalHash(hashHolderMd5, data), "GetAdditonalHash(hashHolderMd5, data)",
                   "cannot get additional hash");
  return results::kOk;
}

// The three Authenticode digests of the holder into the data, unless none
// were computed.
result_t TakeDigests(ITracer* tracer, HashHolder& hashHolder, VerificationData& data) {
  if (data.flags & data_flags::kNoAuthenticodeHashes) return results::kOk;
  // All three are taken whatever the signature names: CompareSignatureHashes picks one by type
  // later, and its catalog lookup uses SHA-1 and SHA-256.
  ZUN_FORMAT_CHECK(hashHolder.Get(CLSID_Sha1HashCalculator, &data.sha1),
                   "hashHolder.Get(CLSID_Sha1HashCalculator, data.sha1)", "cannot get SHA-1 hash");
  ZUN_FORMAT_CHECK(hashHolder.Get(CLSID_Sha256HashCalculator, &data.sha256),
                   "hashHolder.Get(CLSID_Sha256HashCalculator, data.sha256)", "cannot get SHA-256 hash");
  ZUN_FORMAT_CHECK(hashHolder.Get(CLSID_Md5HashCalculator, &data.md5),
                   "hashHolder.Get(CLSID_Md5HashCalculator, data.md5)", "cannot get MD5 hash");
  return results::kOk;
}

// One format's road: the holder fed by a reader through the processor, the
// digests taken, and, with `continuous`, the rest of the stream into the
// whole-file MD5 of the same pass.
template <class Processor>
result_t RunFormat(SignatureProcessor& processor, IIO* stream, VerificationData& data, bool continuous) {
  ITracer* const tracer = processor.tracer();
  ContinuousHashHolder continuousHolder;
  HashHolder plainHolder;
  HashHolder& hashHolder = continuous ? static_cast<HashHolder&>(continuousHolder) : plainHolder;
  ZUN_FORMAT_CHECK(hashHolder.Init(processor.locator()), "hashHolder.Init(GetServiceLocator())",
                   "cannot create hash calculators");
  // The processor still has to run to judge the embedded signature, so only the Authenticode
  // hashing is switched off, before the reader is made.
  if (data.flags & data_flags::kNoAuthenticodeHashes) hashHolder.Select(HashHolder::kNoHash);
  RangeReader reader(stream, &hashHolder, continuous ? RangeReader::Mode::kContinuous : RangeReader::Mode::kPlain);
  Processor formatProcessor(processor);
  ZUN_FORMAT_CHECK(formatProcessor.CalculateHashAndVerifyEmbeddedSignature(reader, data),
                   "processor.CalculateHashAndVerifyEmbeddedSignature(reader, data)", "cannot calculate file hash");
  // Must come after the processor and before GetAdditonalHash: the processor need not have read
  // every byte, and the MD5 has to cover the rest too.
  if (continuous) ZUN_FORMAT_CHECK(reader.Finish(), "reader.Finalize()", "cannot finalize reader");
  if (result_t r = TakeDigests(tracer, hashHolder, data); Failed(r)) return r;
  if (continuous)
    ZUN_FORMAT_CHECK(GetAdditonalHash(hashHolder, data), "GetAdditonalHash(hashHolder, data)",
                     "cannot get additional hash");
  return results::kOk;
}

// The installer database's processor reads streams inside the compound
// file, so its whole-file MD5 takes a second pass.
result_t RunDatabase(SignatureProcessor& processor, IIO* stream, VerificationData& data, bool withMd5) {
  ITracer* const tracer = processor.tracer();
  if (result_t r = RunFormat<MsiProcessor>(processor, stream, data, false); Failed(r)) return r;
  if (!withMd5) return results::kOk;
  // The first pass may have moved the stream, and the MD5 must start at byte 0.
  ZUN_FORMAT_CHECK(stream->Seek(0, 0, nullptr), "io->Seek(0, SEEK_SET)", "cannot seek IO");
  ContinuousHashHolder hashHolderMd5;
  ZUN_FORMAT_CHECK(hashHolderMd5.Init(processor.locator()), "hashHolderMd5.Init(GetServiceLocator())",
                   "cannot create hash calculators");
  RangeReader readerMd5(stream, &hashHolderMd5, RangeReader::Mode::kContinuous);
  ZUN_FORMAT_CHECK(readerMd5.Finish(), "readerMd5.Finalize()", "cannot finalize reader");
  ZUN_FORMAT_CHECK(GetAdditonalHash(hashHolderMd5, data), "GetAdditonalHash(hashHolderMd5, data)",
                   "cannot get additional hash");
  return results::kOk;
}

// The temporary copy: its descriptor closed and its file deleted when the
// copy ends, whichever way (a failure to delete is not reported).
class TemporaryCopy {
 public:
  TemporaryCopy() = default;
  ~TemporaryCopy() {
    Close();
    if (!path_.empty()) platform::DeleteFile(path_.c_str());
  }
  TemporaryCopy(const TemporaryCopy&) = delete;
  TemporaryCopy& operator=(const TemporaryCopy&) = delete;

  result_t Create() noexcept {
    file_ = platform::CreateTemporaryFile(nullptr, kTempPrefix, &path_);
    if (file_ != platform::kInvalidFile) return results::kOk;
    // If the last error converts to a success code, kUnexpected is returned, so a failed creation
    // cannot look like success.
    const result_t r = ResultFromWin32Error(platform::GetLastError());
    return Failed(r) ? r : results::kUnexpected;
  }
  // kOk does not promise that everything was written, so the caller must compare written with
  // size.
  result_t Write(const void* bytes, std::uint32_t size, std::uint32_t* written) noexcept {
    if (platform::WriteFile(file_, bytes, size, written)) return results::kOk;
    const result_t r = ResultFromWin32Error(platform::GetLastError());
    return Failed(r) ? r : results::kUnexpected;
  }
  void Close() noexcept {
    if (file_ != platform::kInvalidFile) platform::CloseFile(file_);
    // Resetting makes a second call do nothing: VerifyByIoViaCopy closes early and the destructor
    // closes again.
    file_ = platform::kInvalidFile;
  }
  const std::string& path() const noexcept { return path_; }

 private:
  platform::FileDescriptor file_ = platform::kInvalidFile;
  std::string path_;
};

// The digest of the signature against its computed (or supplied) form.
result_t CompareOne(ITracer* tracer, IServiceLocator* locator, VerificationData& data, const HashValue& computed,
                    const char* sizeMessage, const char* mismatchMessage) {
  const ContentHash& named = data.fields.contentHash;
  // std::equal below walks the whole of the signature's digest and takes as many bytes from the
  // computed one, so the sizes must match first. A 20-byte SHA-1 against an absent digest of size
  // 0 ends here as a failure, with the result flags untouched.
  if (named.value.size() != computed.bytes.size())
    return TraceError(locator, results::kUnexpected, sizeMessage);
  data.results->flags |= rflags::kSigned;
  // A mismatch is reported through the flags, not the return value: kSigned stays, kTrusted goes,
  // kInvalid comes, and the method still returns kOk.
  if (!std::equal(named.value.begin(), named.value.end(), computed.bytes.begin())) {
    ZUN_TRACE(tracer, 300) << kCryptTag << mismatchMessage;
    data.results->flags = (data.results->flags & ~rflags::kTrusted) | rflags::kInvalid;
  }
  data.results->hashType = named.type;
  // The computed or supplied digest is what gets recorded, also after a mismatch, rather than the
  // one in the signature.
  data.results->hash.assign(computed.bytes.begin(), computed.bytes.end());
  return results::kOk;
}

}  // namespace

result_t VerifySignatureByFilename(SignatureProcessor& processor, const wstring_t& fileName,
                                   VerificationData& data) {
  ITracer* const tracer = processor.tracer();
  const std::uint32_t verificationFlags = data.params->verificationFlags;
  ClearVerdictFields(data);
  // Starting from kFalse makes the catalog step run when the embedded check is switched off; with
  // both switched off, the answer is kFalse with flags 0.
  result_t verdict = results::kFalse;
  if (!(verificationFlags & vflags::kNoEmbeddedSignature)) {
    ZUN_TRACE(tracer, 700) << kCryptTag << "verifying embedded signature by file name...";
    verdict = VerifyEmbeddedSignature(processor, fileName, data);
    if (Failed(verdict)) return verdict;
  }
  // Only kOk skips the catalogs: a file with a missing or untrusted embedded signature may still
  // be listed in one.
  if (verdict != results::kOk && !(verificationFlags & vflags::kNoCatalogLookup)) {
    const std::uint32_t remembered = data.results->flags;
    ZUN_TRACE(tracer, 700) << kCryptTag << "verifying signature via catalog by file name...";
    verdict = processor.VerifySignatureViaCatalog(fileName, data);
    // The catalog's flags count only if the lookup succeeded and found a signature. Otherwise the
    // embedded check's flags return, so the caller still sees why that signature was refused; the
    // verdict itself stays the catalog's.
    if (Failed(verdict) || !(data.results->flags & rflags::kSigned)) data.results->flags = remembered;
  }
  // The MD5 is added for trusted and untrusted files alike, and a failure to compute it replaces
  // the verdict.
  if (!Failed(verdict) && HasExtendedMd5(data)) {
    if (result_t r = AddWholeFileMd5(processor, fileName, data); Failed(r)) return r;
  }
  return verdict;
}

result_t VerifySignatureByIo(SignatureProcessor& processor, IIO* stream, VerificationData& data) {
  ITracer* const tracer = processor.tracer();
  if (TakeSuppliedHash(data) == results::kOk)
    data.flags |= data_flags::kNoAuthenticodeHashes | data_flags::kHashesSupplied;
  ClearVerdictFields(data);
  // The stream is left unread only when the embedded signature is not wanted and no digest has to
  // be computed; a null stream is accepted in that case alone.
  if (!((data.params->verificationFlags & vflags::kNoEmbeddedSignature) &&
        (data.flags & data_flags::kNoAuthenticodeHashes))) {
    if (!stream) return results::kInvalidArgument;
    if (Failed(stream->Seek(0, 0, nullptr))) return results::kUnexpected;
    const bool withMd5 = HasExtendedMd5(data);
    result_t r = results::kOk;
    switch (DetectStreamFormat(stream)) {
      case StreamFormat::kUnknown:
        // Returns at once: the by-name road gives the final verdict, so CompareSignatureHashes is
        // not run.
        return VerifyByIoViaCopy(processor, stream, data);
      case StreamFormat::kPe:
        ZUN_TRACE(tracer, 700) << kCryptTag << "verifying signature of PE by io...";
        r = RunFormat<PeProcessor>(processor, stream, data, withMd5);
        break;
      case StreamFormat::kCab:
        ZUN_TRACE(tracer, 700) << kCryptTag << "verifying signature of CAB by io...";
        r = RunFormat<CabProcessor>(processor, stream, data, withMd5);
        break;
      case StreamFormat::kMsi:
        ZUN_TRACE(tracer, 700) << kCryptTag << "verifying signature of MSI by io...";
        r = RunDatabase(processor, stream, data, withMd5);
        break;
    }
    if (Failed(r)) return r;
  }
  return CompareSignatureHashes(processor, data);
}

result_t VerifyByIoViaCopy(SignatureProcessor& processor, IIO* stream, VerificationData& data) {
  ITracer* const tracer = processor.tracer();
  ZUN_TRACE(tracer, 700) << kCryptTag << "verifying signature by io via copy...";
  // Unlike in VerifySignatureByIo, a failed seek is only traced, and copying starts wherever the
  // stream stands.
  if (Failed(stream->Seek(0, 0, nullptr))) {
    ZUN_TRACE(tracer, 500) << kCryptTag << "Warning: cannot seek IO, try to use as is";
  }
  std::uint64_t ioSize = 0;
  ZUN_FORMAT_CHECK(stream->GetSize(&ioSize), "io->GetSize(ioSize)", "cannot get IO size");
  if (ioSize == 0) {
    data.results->flags = 0;
    return results::kFalse;
  }
  TemporaryCopy tempFile;
  ZUN_FORMAT_CHECK(tempFile.Create(), "platform::CreateTemporaryFile(nullptr, \"ioc\", &tempFileName)",
                   "cannot create temp. file");
  const bool withMd5 = HasExtendedMd5(data);
  {
    ContinuousHashHolder hashHolderMd5;
    if (withMd5)
      ZUN_FORMAT_CHECK(hashHolderMd5.Init(processor.locator()), "hashHolderMd5.Init(GetServiceLocator())",
                       "cannot create hash calculators");
    Bytes buffer{StdAllocator<std::uint8_t>(nullptr)};
    buffer.resize(kCopyBufferSize);
    std::uint64_t remaining = ioSize;
    // For 20,000 bytes, full reads give 8192, 8192 and 3616. Each read asks for a whole buffer,
    // and one that yields 0 bytes ends the loop early.
    while (remaining > 0) {
      std::uint32_t readSize = 0;
      ZUN_FORMAT_CHECK(stream->Read(buffer.data(), kCopyBufferSize, &readSize),
                       "io->Read(buffer, CopyBufferSize, readSize)", "cannot read from IO");
      if (readSize == 0) break;
      if (withMd5)
        ZUN_FORMAT_CHECK(hashHolderMd5.AddToContinuousHashOnly(buffer.data(), readSize),
                         "hashHolderMd5.AddToContinuousHashOnly(buffer, readSize)",
                         "cannot add file data to MD5 hash");
      std::uint32_t writeSize = 0;
      ZUN_FORMAT_CHECK(tempFile.Write(buffer.data(), readSize, &writeSize),
                       "tempFile.Write(buffer, readSize, writeSize)", "cannot write data to temp file");
      if (writeSize != readSize)
        return TraceError(processor.locator(), results::kUnexpected, "cannot copy data from IO to temporary file");
      // min keeps the unsigned count from wrapping below 0 if the stream yields more than the size
      // it gave.
      remaining -= std::min<std::uint64_t>(remaining, readSize);
    }
    if (withMd5)
      ZUN_FORMAT_CHECK(GetAdditonalHash(hashHolderMd5, data), "GetAdditonalHash(hashHolderMd5, data)",
                       "cannot get additional hash");
  }
  // Closed before the file is used again by name. The file itself stays until tempFile is
  // destroyed, which is after VerifySignatureByFilename has returned.
  tempFile.Close();
  wstring_t name;
  ZUN_FORMAT_CHECK(FromPlatformName(tempFile.path(), name), "FromPlatformName(tempFileName)",
                   "cannot get temp file name");
  return VerifySignatureByFilename(processor, name, data);
}

result_t CompareSignatureHashes(SignatureProcessor& processor, VerificationData& data) {
  ITracer* const tracer = processor.tracer();
  IServiceLocator* const locator = processor.locator();
  VerificationResults& results = *data.results;
  // Only an embedded signature that was found and is trusted is compared here. Anything else falls
  // through to the catalog part.
  if ((data.flags & data_flags::kEmbeddedSignatureFound) && (results.flags & rflags::kTrusted)) {
    if (NothingToCompare(data)) {
      ZUN_TRACE(tracer, 700) << kCryptTag << "hash comparison is skipped";
    } else {
      result_t r = results::kOk;
      switch (data.fields.contentHash.type) {
        case hash_types::kSha1:
          r = CompareOne(tracer, locator, data, data.sha1, "one of SHA-1 hashes has wrong size",
                         "signature hash SHA-1 doesn`t match");
          break;
        case hash_types::kSha256:
          r = CompareOne(tracer, locator, data, data.sha256, "one of SHA-256 hashes has wrong size",
                         "signature hash SHA-256 doesn`t match");
          break;
        case hash_types::kMd5:
          r = CompareOne(tracer, locator, data, data.md5, "one of MD5 hashes has wrong size",
                         "signature hash MD5 doesn`t match");
          break;
        default:
          // No digest of this kind is computed or can be supplied: the file
          // is not shown to be what the signature covers.
          ZUN_TRACE(tracer, 300) << kCryptTag << "signature hash of type " << data.fields.contentHash.type
                                 << " cannot be compared";
          results.flags = (results.flags & ~rflags::kTrusted) | rflags::kSigned | rflags::kInvalid;
          break;
      }
      // Only differing sizes fail in CompareOne; differing digests come through as kOk and are
      // judged by the flags below.
      if (Failed(r)) return r;
    }
    ZUN_TRACE(tracer, 700) << kCryptTag << "embedded signature verification result: " << results.flags;
    // A trusted signature whose digest did not match ends as kFalse here: the catalogs are not
    // asked about the file.
    return (results.flags & rflags::kTrusted) ? results::kOk : results::kFalse;
  }

  const std::uint32_t remembered = results.flags;
  if ((data.params->verificationFlags & vflags::kNoCatalogLookup) || NothingToCompare(data)) {
    ZUN_TRACE(tracer, 700) << kCryptTag << "untrusted: no embedded signature or it`s untrusted, param flags="
                           << data.params->verificationFlags;
    // With an embedded signature the flags stay, to tell why it is not trusted; without one there
    // is nothing to tell, so they become 0.
    if (!(data.flags & data_flags::kEmbeddedSignatureFound)) results.flags = 0;
    if (!NothingToCompare(data))
      if (result_t r = WriteCombinedHash(data); Failed(r)) return r;
    return results::kFalse;
  }
  ZUN_TRACE(tracer, 700) << kCryptTag << "checking file hash via catalog...";
  const wstring_t noCatalog;
  result_t verdict = results::kFalse;
  // SHA-1 is tried first and SHA-256 only if that did not give kOk, so a second lookup overwrites
  // the first verdict, even a failure. With no SHA-1 digest the lookup starts at SHA-256; with
  // neither, the verdict stays kFalse.
  if (!data.sha1.bytes.empty())
    verdict = processor.FindHashInCatalogs(nullptr, data.sha1.bytes.data(),
                                           static_cast<std::uint32_t>(data.sha1.bytes.size()), noCatalog, data);
  if (verdict != results::kOk && !data.sha256.bytes.empty())
    verdict = processor.FindHashInCatalogs(nullptr, data.sha256.bytes.data(),
                                           static_cast<std::uint32_t>(data.sha256.bytes.size()), noCatalog, data);
  ZUN_TRACE(tracer, 700) << kCryptTag << "signature via catalog verification result: " << results.flags;
  // A lookup that found no signature must not hide an embedded one: its flags come back, while the
  // verdict remains the catalog's.
  if (!(results.flags & rflags::kSigned) && (data.flags & data_flags::kEmbeddedSignatureFound)) {
    results.flags = remembered;
    ZUN_TRACE(tracer, 700) << kCryptTag << "return embedded signature verification result: " << remembered;
  }
  // This also runs when the lookup failed, and a failure to write the combined hash takes the
  // place of that verdict.
  if (verdict != results::kOk)
    if (result_t r = WriteCombinedHash(data); Failed(r)) return r;
  return verdict;
}

}  // namespace zun::filesystem_services::authenticode
