/*
 * Computes the digest of a compound file by walking its storage tree: stream contents go to the
 * hash holder in sorted name order, and each storage that has elements adds its 16-byte class id
 * after them. At the root the signature stream is kept out of the walk. Unless the flags turn it
 * off, that stream is read and verified first, because the hash type it names selects the
 * calculator before any data is added. A root without a signature can make HashStorage return 1,
 * on which the entry point hashes the raw file from offset zero instead.
 */
#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/format_processors/format_processors.h"
#include "filesystem_services/source/file_signature_verifier/format_processors/io_lock_bytes.h"
#include "filesystem_services/source/file_signature_verifier/format_processors/processor_check.h"
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "platform/structured_storage/storage.h"
#include "zun/rtl/win32_result.h"

namespace zun::filesystem_services {
namespace {

using platform::IEnumSTATSTG;
using platform::IStorage;
using platform::IStream;
using platform::STATSTG;

constexpr char kSourceFile[] = "format_processors/msi_processor";
// The name starts with the control character U+0005. The literal is in two pieces because D is a
// hex digit and would otherwise be taken into the escape.
constexpr char16_t kSignatureStream[] = u"\x05" u"DigitalSignature";
constexpr std::uint32_t kMode = platform::kStgmShareExclusive | platform::kStgmRead;
constexpr result_t kUnspecified = static_cast<result_t>(0x8000004b);
constexpr result_t kAlreadyExists = static_cast<result_t>(0x80010105);
constexpr result_t kInvalidSignature = static_cast<result_t>(0x8000005a);
// Storages below the root; the compound-file reader refuses deeper files.
constexpr std::uint32_t kMaxDepth = platform::CompoundFile::kMaxNestingDepth;

// Releases the held interface at scope exit, so the many early returns need no cleanup. The
// address of `p` is passed as an out parameter; fill it once, since a second write would drop the
// first reference. Do not copy it, or the same reference is released twice.
template <class T>
struct Released {
  T* p = nullptr;
  ~Released() {
    if (p) p->Release();
  }
};

struct StorageElement {
  std::u16string name;
  std::uint32_t type;
};

// Binary order of the names' little-endian UTF-16 bytes, then the type.
bool Before(const StorageElement& a, const StorageElement& b) {
  const std::size_t n = std::min(a.name.size(), b.name.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The low byte is compared first, which differs from comparing code units: U+0100 is 00 01 and
    // sorts before U+00FF, which is FF 00.
    const std::uint8_t al = a.name[i] & 0xFF, bl = b.name[i] & 0xFF;
    if (al != bl) return al < bl;
    const std::uint8_t ah = a.name[i] >> 8, bh = b.name[i] >> 8;
    if (ah != bh) return ah < bh;
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  // With equal names the type decides, so a stream and a storage of the same name can both be
  // listed; an entry equal in name and type counts as a duplicate.
  return a.type < b.type;
}

// Compares without regard to ASCII case: 'd' (0x64) minus 32 is 'D' (0x44). Other characters must
// match exactly. The size test comes first so that both strings can share one index.
bool IsSignatureName(const std::u16string& name) {
  const std::u16string wanted(kSignatureStream);
  if (name.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
    if (fold(name[i]) != fold(wanted[i])) return false;
  }
  return true;
}

// Fills `elements` in the order of Before, inserting each entry at its lower bound. At the top
// level the signature's name is reported through the flag and left out of the list; in deeper
// storages an element of that name is ordinary content and gets hashed.
result_t GetSortedElements(IStorage* storage, std::vector<StorageElement>& elements,
                           bool& embeddedSignatureFound, bool topLevelStorage) {
  Released<IEnumSTATSTG> enumerator;
  if (storage->EnumElements(0, nullptr, 0, &enumerator.p) != 0) return kUnspecified;
  for (;;) {
    STATSTG batch[20];
    std::uint32_t fetched = 0;
    const platform::hresult_t hr = enumerator.p->Next(20, batch, &fetched);
    if (hr < 0) return kUnspecified;
    if (fetched == 0) return 0;
    result_t failure = 0;
    for (std::uint32_t i = 0; i < fetched; ++i) {
      StorageElement element{batch[i].pwcsName ? std::u16string(batch[i].pwcsName) : std::u16string(),
                             batch[i].type};
      platform::CoTaskMemFree(batch[i].pwcsName);
      // The names of the batch are owned by this loop. After a failure it runs on just to free the
      // rest of them, and the result is returned once the batch is done.
      if (failure != 0) continue;
      const auto at = std::lower_bound(elements.begin(), elements.end(), element, Before);
      // lower_bound gives the first entry that is not before the new one. If the new one is not
      // before it either, the two are equal, and the storage is refused because the hash order
      // would be ambiguous.
      if (at != elements.end() && !Before(element, *at)) {
        failure = kAlreadyExists;
        continue;
      }
      if (topLevelStorage && IsSignatureName(element.name)) {
        embeddedSignatureFound = true;
        continue;
      }
      elements.insert(at, std::move(element));
    }
    if (failure != 0) return failure;
    // A positive result means the enumerator gave fewer than the 20 asked for and is at its end.
    // With 25 entries the first call gives 20 and 0, the second gives 5 and ends here; with
    // exactly 20 a further call fetches none.
    if (hr != 0) return 0;
  }
}

}  // namespace

// Keeps references only, so the signature processor, the holder and the data must outlive it. One
// instance serves the whole recursion, which is how nested storages feed the same holder.
class MsiHasher {
 public:
  MsiHasher(authenticode::SignatureProcessor& signatures, HashHolder& holder, VerificationData& data)
      : signatures_(signatures), hashHolder(holder), data_(data) {}

  // Returns a failure, 0 when finished, or 1, which only the top-level call can give: nothing has
  // been hashed and the caller has to hash the plain file.
  result_t HashStorage(IStorage* storage, bool topLevelStorage, std::uint32_t depth);

 private:
  result_t ReadSignature(IStorage* storage, std::vector<std::uint8_t>& signature);

  authenticode::SignatureProcessor& signatures_;
  HashHolder& hashHolder;
  VerificationData& data_;
};

result_t MsiHasher::ReadSignature(IStorage* storage, std::vector<std::uint8_t>& signature) {
  IServiceLocator* locator = signatures_.locator();
  Released<IStream> stream;
  const platform::hresult_t opened = storage->OpenStream(kSignatureStream, nullptr, kMode, 0, &stream.p);
  // An open that succeeds but gives no stream has no failing code of its own, so one is supplied;
  // passing on the non-negative code could be read as success.
  if (opened < 0 || stream.p == nullptr) {
    return TraceError(locator, ResultFromHresult(opened < 0 ? opened : static_cast<platform::hresult_t>(0x80004005)),
                      "cannot open digital signature stream - wrong format");
  }
  STATSTG stat;
  if (const platform::hresult_t hr = stream.p->Stat(&stat, platform::kStatFlagNoName); hr < 0) {
    return TraceError(locator, ResultFromHresult(hr), "cannot get stream size - wrong format");
  }
  if (stat.cbSize == 0) {
    return TraceError(locator, kInvalidSignature, "digital signature stream has zero size - wrong format");
  }
  // Read takes a 32-bit count. Without this limit a size of 0x100000010 would be cut to 16 in the
  // cast below.
  if (stat.cbSize >= 0x100000000ull) {
    return TraceError(locator, kUnspecified, "cannot read digital signature stream - wrong format");
  }
  // The size comes from the file, so a failed allocation is answered with a result instead of an
  // exception leaving the processor.
  try {
    signature.resize(static_cast<std::size_t>(stat.cbSize));
  } catch (const std::bad_alloc&) {
    return results::kOutOfMemory;
  }
  std::uint32_t read = 0;
  const platform::hresult_t hr = stream.p->Read(signature.data(), static_cast<std::uint32_t>(stat.cbSize), &read);
  if (hr < 0) return TraceError(locator, ResultFromHresult(hr), "cannot read digital signature stream - wrong format");
  // A stream that yields less than its size holds no whole signature.
  if (read != stat.cbSize) {
    return TraceError(locator, kInvalidSignature, "cannot read digital signature stream - wrong format");
  }
  return 0;
}

result_t MsiHasher::HashStorage(IStorage* storage, bool topLevelStorage, std::uint32_t depth) {
  ITracer* tracer = signatures_.tracer();
  IServiceLocator* locator = signatures_.locator();
  // The root has depth 0, so kMaxDepth levels below it are accepted. The limit also bounds the
  // stack this recursion uses.
  if (depth > kMaxDepth) return TraceError(locator, kUnspecified, "storages nested too deep - wrong format");
  std::vector<StorageElement> elements;
  bool embeddedSignatureFound = false;
  ZUN_FORMAT_CHECK(GetSortedElements(storage, elements, embeddedSignatureFound, topLevelStorage),
                "GetSortedElements(storage, elements, embeddedSignatureFound, topLevelStorage)",
                "cannot get sorted element names from storage");
  if (embeddedSignatureFound) data_.flags |= data_flags::kEmbeddedSignatureFound;
  // A storage with no elements adds nothing to the hash, not even its class id.
  if (elements.empty()) return 0;
  if (topLevelStorage) {
    const std::uint32_t verificationFlags = data_.params->verificationFlags;
    const bool noHashes = (data_.flags & data_flags::kNoAuthenticodeHashes) != 0;
    if (!embeddedSignatureFound) {
      // With no signature, 0 ends the work when catalog lookup or hashing is turned off; otherwise
      // 1 asks the caller for the hash of the plain file.
      return (verificationFlags & verification_flags::kNoCatalogLookup) != 0 || noHashes ? 0 : 1;
    }
    // With this flag the signature stream is still left out of the digest, but it is not read, and
    // the holder is not narrowed to one hash.
    if ((verificationFlags & verification_flags::kNoEmbeddedSignature) != 0) {
      if (noHashes) return 0;
    } else {
      std::vector<std::uint8_t> signature;
      if (result_t r = ReadSignature(storage, signature); Failed(r)) return r;
      if (result_t r = signatures_.VerifySignedData({signature.data(), signature.size()}, data_); Failed(r)) {
        return r;
      }
      if (noHashes) return 0;
      // The type comes from the signature verified just above, and the holder must be narrowed
      // before the first Add below.
      ZUN_FORMAT_CHECK(hashHolder.SelectHashByFileHashType(data_.fields.contentHash.type),
                    "hashHolder.SelectHashByFileHashType(data.fields.contentHash.type)",
                    "unknown hash was used in signature");
    }
  }
  std::vector<std::uint8_t> buffer(4096);
  // Sorted order decides the digest, so the order in the file's directory does not matter. Names
  // and sizes are not hashed, only stream bytes and class ids.
  for (const StorageElement& element : elements) {
    if (element.type == platform::kStgTyStorage) {
      Released<IStorage> sub;
      const platform::hresult_t hr =
          storage->OpenStorage(element.name.c_str(), nullptr, kMode, nullptr, 0, &sub.p);
      if (hr < 0 || sub.p == nullptr) {
        return TraceError(locator, ResultFromHresult(hr < 0 ? hr : static_cast<platform::hresult_t>(0x80004005)),
                          "cannot open substorage - wrong format");
      }
      // A nested storage is hashed completely, its class id last, at the place where its name
      // sorts among its siblings.
      if (result_t r = HashStorage(sub.p, false, depth + 1); Failed(r)) return r;
    } else if (element.type == platform::kStgTyStream) {
      Released<IStream> stream;
      const platform::hresult_t hr = storage->OpenStream(element.name.c_str(), nullptr, kMode, 0, &stream.p);
      if (hr < 0 || stream.p == nullptr) {
        return TraceError(locator, ResultFromHresult(hr < 0 ? hr : static_cast<platform::hresult_t>(0x80004005)),
                          "cannot open stream - wrong format");
      }
      // Reads until no bytes come back, so short reads do no harm: a 5000-byte stream may come as
      // 4096, 904 and 0.
      for (;;) {
        std::uint32_t readSize = 0;
        const platform::hresult_t read = stream.p->Read(buffer.data(), 4096, &readSize);
        if (read < 0) return TraceError(locator, ResultFromHresult(read), "cannot read stream data - wrong format");
        if (readSize == 0) break;
        ZUN_FORMAT_CHECK(hashHolder.Add(buffer.data(), readSize, false), "hashHolder.Add(buffer, readSize)",
                      "cannot hash stream data");
      }
    }
  }
  STATSTG storageStat;
  // Asking for no name means there is no name string to free afterwards.
  if (const platform::hresult_t hr = storage->Stat(&storageStat, platform::kStatFlagNoName); hr < 0) {
    return TraceError(locator, ResultFromHresult(hr), "cannot get storage GUID - wrong format");
  }
  ZUN_FORMAT_CHECK(hashHolder.Add(reinterpret_cast<const std::uint8_t*>(&storageStat.clsid), 16, false),
                "hashHolder.Add(reinterpret_cast<uint8_t*>(&storageStat.clsid), sizeof(CLSID))",
                "cannot hash stream data");
  return 0;
}

result_t MsiProcessor::CalculateHashAndVerifyEmbeddedSignature(RangeReader& reader,
                                                               VerificationData& data) {
  ITracer* tracer = signatures_.tracer();
  // Must be declared before `root`: locals are destroyed in reverse order, so the storage is
  // released while the byte source it reads from still exists.
  IoLockBytes lockBytes(reader.GetSource());
  Released<IStorage> root;
  const platform::hresult_t opened =
      platform::StgOpenStorageOnILockBytes(&lockBytes, nullptr, kMode, nullptr, 0, &root.p);
  if (opened < 0) return ResultFromHresult(opened);
  // Cleared first, so that a flag left in `data` by earlier work does not count as a signature of
  // this file.
  data.flags &= ~data_flags::kEmbeddedSignatureFound;
  HashHolder* hashHolder = reader.GetHashHolder();
  MsiHasher hasher(signatures_, *hashHolder, data);
  const result_t r = hasher.HashStorage(root.p, true, 0);
  if (Failed(r)) return r;
  if (r == 1) {
    // Opening and listing the storage moved the stream's position, so it goes back to the start
    // before the plain hash.
    if (Failed(reader.GetSource()->Seek(static_cast<std::uint32_t>(SeekOrigin::kBegin), 0, nullptr))) {
      return static_cast<result_t>(0x80000040);
    }
    ZUN_FORMAT_CHECK(hashHolder->Add(reader.GetSource()), "hashHolder->Add(reader.GetSource())",
                  "cannot hash IO content");
  }
  return 0;
}

}  // namespace zun::filesystem_services
