/*
 * Keeps a directory of .cat files and finds one that lists a given digest. Adding a catalog parses
 * it and renames a copy into the directory under its category's name. A lookup lists the directory
 * afresh and takes the digests from a process-wide cache, keyed by path and checked against size
 * and modification time. An admin handle carries the directory and the tracer, a catalog context
 * just a path; the caller releases both. CatalogHashOfStream computes the digest of a file by its
 * format, for use in such a lookup.
 */
#include "filesystem_services/source/file_signature_verifier/trust_provider/catalog_database.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/format_processors/format_processors.h"
#include "filesystem_services/source/file_signature_verifier/hashing/hash_holder.h"
#include "filesystem_services/source/file_signature_verifier/hashing/range_reader.h"
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "filesystem_services/source/file_signature_verifier/trust_provider/catalog_reader.h"
#include "platform/errors/last_error.h"
#include "platform/file/file_replace.h"
#include "platform/trust/trust_settings.h"
#include "zun/rtl/fs/file_io.h"
#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/rtl/utf8.h"

namespace zun::filesystem_services::trust_provider {

// The directory is read from the platform once, when the handle is acquired; the tracer stays
// empty when no locator was given.
struct CatalogAdmin {
  InterfacePtr<ITracer> tracer;
  std::string directory;
};

// Holds its own copy of the path and no link to the admin handle, so it stays usable after that
// handle is released.
struct CatalogContext {
  std::u16string path;
};

namespace {

constexpr std::uint32_t kInvalidParameter = 87;
constexpr std::uint32_t kInsufficientBuffer = 122;
// A catalog lists the files of a package; nothing real comes near this.
constexpr std::size_t kCatalogLimit = 64u << 20;

// What one catalog file held when it was read.
struct CachedCatalog {
  std::int64_t size = -1;
  std::int64_t mtimeSec = 0;
  std::int64_t mtimeNsec = 0;
  // False for a file that was read but did not parse. Such an entry is cached too, so a malformed
  // catalog is not parsed again until it changes.
  bool readable = false;
  std::vector<std::vector<std::uint8_t>> digests;
};

std::mutex& CacheLock() {
  // Guards the map only. The entries are const and shared, so a caller goes on using one after the
  // lock is dropped, even if the map has replaced or erased it.
  static std::mutex lock;
  return lock;
}
// Destroyed with the module when it is unloaded, which happens only once no
// object of it is alive (no lookup runs then).
std::map<std::string, std::shared_ptr<const CachedCatalog>>& Cache() {
  // An ordered map, because ForgetRemoved walks the paths of one directory as a contiguous run of
  // keys.
  static std::map<std::string, std::shared_ptr<const CachedCatalog>> cache;
  return cache;
}

// The whole file, at most kCatalogLimit bytes; false with the last error set.
bool ReadWhole(int fd, std::vector<std::uint8_t>& bytes) {
  struct stat st {};
  // Asks about the open descriptor and not the path, so the type and size checked belong to the
  // file that is then read.
  if (fstat(fd, &st) != 0) return platform::SetLastErrorFromErrno(errno), false;
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kCatalogLimit) {
    return platform::FailWith(kInvalidParameter);
  }
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return platform::SetLastErrorFromErrno(errno), false;
    // The file became shorter after fstat; the resize below cuts the buffer to what was really
    // read. Bytes appended meanwhile are not read.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return true;
}

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return platform::SetLastErrorFromErrno(errno), false;
  const bool ok = ReadWhole(fd, bytes);
  // Kept across close, so that the caller sees the error of the read and not one left by the
  // cleanup.
  const std::uint32_t error = platform::GetLastError();
  close(fd);
  platform::SetLastError(error);
  return ok;
}

// The catalog at `path` as the cache holds it, read again when its size or
// time changed; null when it cannot be opened.
std::shared_ptr<const CachedCatalog> Lookup(const std::string& path) {
  struct stat st {};
  // Anything but a regular file reached through the path counts as absent; the enumeration just
  // moves on to the next name.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  {
    // Held for the search alone. Reading and parsing run without the lock, so two threads may load
    // the same catalog at once, and the later one's entry stays.
    std::lock_guard<std::mutex> hold(CacheLock());
    auto it = Cache().find(path);
    if (it != Cache().end() && it->second->size == st.st_size && it->second->mtimeSec == st.st_mtim.tv_sec &&
        it->second->mtimeNsec == st.st_mtim.tv_nsec) {
      return it->second;
    }
  }
  auto entry = std::make_shared<CachedCatalog>();
  // The stamp comes from the stat made before the read. If the file changes in between, the new
  // content is stored under the old stamp and the next lookup reads it again; a stamp taken
  // afterwards could hide the change.
  entry->size = st.st_size;
  entry->mtimeSec = st.st_mtim.tv_sec;
  entry->mtimeNsec = st.st_mtim.tv_nsec;
  std::vector<std::uint8_t> bytes;
  // A failed read leaves no entry behind, so the next lookup tries the file again.
  if (!ReadFileBytes(path, bytes)) return nullptr;
  CatalogContent content;
  if (Succeeded(ReadCatalog({bytes.data(), bytes.size()}, content))) {
    entry->readable = true;
    for (CatalogMember& member : content.members) {
      // Empty digests are dropped, since a lookup with a size of 0 would match them.
      if (!member.digest.empty()) entry->digests.push_back(std::move(member.digest));
    }
  }
  std::lock_guard<std::mutex> hold(CacheLock());
  Cache()[path] = entry;
  return entry;
}

// Drops what the cache holds of catalogs no longer in `directory`, so it
// holds no more than the directories hold.
void ForgetRemoved(const std::string& directory, const std::vector<std::string>& names) {
  // The slash keeps a neighbour out: with the directory /x/cat, the key /x/cat2/a.cat does not
  // match the prefix /x/cat/.
  const std::string prefix = directory + "/";
  std::lock_guard<std::mutex> hold(CacheLock());
  auto& cache = Cache();
  for (auto it = cache.lower_bound(prefix); it != cache.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
    const std::string_view name = std::string_view(it->first).substr(prefix.size());
    // `names` has to be sorted in byte order, as the binary search needs; the enumeration sorts it
    // before the call.
    if (!std::binary_search(names.begin(), names.end(), name)) {
      it = cache.erase(it);
    } else {
      ++it;
    }
  }
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The catalog file of `category`; false (87) for a category that names none.
bool CatalogName(const CatalogAdmin* admin, const char16_t* category, std::string& name) {
  // IsCatalogCategory admits no slash and no leading dot, so the name is always a single, visible
  // entry of the catalog directory.
  if (admin == nullptr || category == nullptr || !IsCatalogCategory(category)) {
    return platform::FailWith(kInvalidParameter);
  }
  name = Utf16ToUtf8(category);
  // "pkg" and "pkg.cat" name the same file, pkg.cat. The comparison is by case, so "pkg.CAT"
  // becomes pkg.CAT.cat.
  if (!EndsWith(name, ".cat")) name += ".cat";
  return true;
}

// Writes `bytes` to a temporary file beside `path`, flushes it and renames
// it in place; the temporary file is gone on every way out.
bool WriteInPlace(const std::string& directory, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = directory + "/" + name;
  // Hidden from lookups while it is written.
  std::string temporary = directory + "/." + name + ".XXXXXX";
  // Fills in the X's of `temporary`. The file lies in the target's own directory because a rename
  // works only within one file system.
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return platform::SetLastErrorFromErrno(errno), false;
  // mkostemp creates the file for its owner alone; 0644 lets other users' processes read the
  // catalog, whatever the umask is.
  bool ok = fchmod(fd, 0644) == 0;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing ends the loop as a failure instead of spinning.
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // Flushed before the rename, so that the final name is not given to content that may not have
  // reached the disk.
  ok = ok && fsync(fd) == 0;
  // Taken before close, which may change errno.
  std::uint32_t error = ok ? 0 : platform::SetLastErrorFromErrno(errno);
  // close stands first in the expression so that it runs after an earlier failure too. The next
  // line takes its error only when nothing went wrong before it.
  ok = close(fd) == 0 && ok;
  if (error == 0 && !ok) error = platform::SetLastErrorFromErrno(errno);
  if (ok) {
    ok = platform::ReplaceFileByRename(temporary.c_str(), path.c_str());
    if (!ok) error = platform::GetLastError();
  }
  if (!ok) {
    unlink(temporary.c_str());
    // Set after unlink, so that the reported error is the one that stopped the write.
    platform::SetLastError(error);
  }
  return ok;
}

}  // namespace

// Answers 0 for a hash type without a calculator here; CatalogHashOfStream turns that into an
// invalid argument.
clsid_t CalculatorOfHashType(std::uint32_t hashType) noexcept {
  switch (hashType) {
    case hash_types::kSha1: return CLSID_Sha1HashCalculator;
    case hash_types::kSha256: return CLSID_Sha256HashCalculator;
    case hash_types::kMd5: return CLSID_Md5HashCalculator;
    default: return 0;
  }
}

bool ReadCatalogBytes(const char16_t* path, std::vector<std::uint8_t>& bytes) {
  if (path == nullptr) return platform::FailWith(kInvalidParameter);
  return ReadFileBytes(Utf16ToUtf8(path), bytes);
}

bool IsCatalogCategory(std::u16string_view category) noexcept {
  // The enumeration passes over names that begin with a dot, so a catalog stored under one would
  // never be found.
  if (category.empty() || category.front() == u'.') return false;
  return std::all_of(category.begin(), category.end(), [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
           c == u'_' || c == u'-' || c == u'{' || c == u'}';
  });
}

bool CryptCATAdminAcquireContext(IServiceLocator* locator, CatalogAdmin** admin, const Guid* subsystem,
                                 std::uint32_t flags) noexcept {
  if (admin == nullptr) return platform::FailWith(kInvalidParameter);
  *admin = nullptr;
  // kDriverActionVerify is the one subsystem accepted; a null one is refused and not taken as a
  // default.
  if (subsystem == nullptr || !IsEqualGuid(*subsystem, kDriverActionVerify) || flags != 0) {
    return platform::FailWith(kInvalidParameter);
  }
  try {
    // Owned by the unique_ptr until everything has succeeded, so an exception on the way frees it
    // and leaves *admin null.
    auto context = std::make_unique<CatalogAdmin>();
    if (locator != nullptr) context->tracer = GetTracerForConstruction(locator);
    context->directory = platform::CatalogDirectory();
    *admin = context.release();
    return true;
  } catch (const std::bad_alloc&) {
    return platform::FailWith(8);  // not enough memory
  }
}

bool CryptCATAdminReleaseContext(CatalogAdmin* admin, std::uint32_t) noexcept {
  if (admin == nullptr) return platform::FailWith(kInvalidParameter);
  delete admin;
  return true;
}

CatalogContext* CryptCATAdminAddCatalog(CatalogAdmin* admin, const char16_t* catalogFile, const char16_t* category,
                                        std::uint32_t flags) noexcept {
  try {
    std::string name;
    // Has to come first: it also rejects a null `admin`, which is dereferenced further down.
    if (!CatalogName(admin, category, name)) return nullptr;
    if (catalogFile == nullptr || flags != 0) return platform::FailWith(kInvalidParameter), nullptr;
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(Utf16ToUtf8(catalogFile), bytes)) return nullptr;
    CatalogContent content;
    // The source must parse as a catalog and name at least one signer. This is settled before
    // anything is written, so a refused file leaves the directory as it was.
    if (Failed(ReadCatalog({bytes.data(), bytes.size()}, content)) || content.signerCount == 0) {
      return platform::FailWith(kInvalidParameter), nullptr;
    }
    // A catalog already stored under this category is replaced.
    if (!WriteInPlace(admin->directory, name, bytes)) return nullptr;
    std::u16string wide;
    Utf8ToUtf16(admin->directory + "/" + name, wide);
    return new CatalogContext{std::move(wide)};
  } catch (const std::bad_alloc&) {
    return platform::FailWith(8), nullptr;
  }
}

bool CryptCATAdminRemoveCatalog(CatalogAdmin* admin, const char16_t* category, std::uint32_t) noexcept {
  try {
    std::string name;
    if (!CatalogName(admin, category, name)) return false;
    // The cache is left alone here; the next enumeration of this directory drops the entry through
    // ForgetRemoved.
    if (unlink((admin->directory + "/" + name).c_str()) != 0) return platform::SetLastErrorFromErrno(errno), false;
    return true;
  } catch (const std::bad_alloc&) {
    return platform::FailWith(8);
  }
}

CatalogContext* CryptCATAdminEnumCatalogFromHash(CatalogAdmin* admin, const std::uint8_t* hash, std::uint32_t size,
                                                 std::uint32_t, CatalogContext** previous) noexcept {
  // The previous context is consumed before the other arguments are checked, so it is gone even
  // when the call then fails.
  if (previous != nullptr && *previous != nullptr) {
    CryptCATAdminReleaseCatalogContext(admin, *previous, 0);
    *previous = nullptr;
  }
  if (admin == nullptr || (hash == nullptr && size != 0)) return platform::FailWith(kInvalidParameter), nullptr;
  try {
    std::vector<std::string> names;
    // A directory that cannot be opened counts as empty: its cached entries are dropped and the
    // answer is "not found".
    if (DIR* dir = opendir(admin->directory.c_str())) {
      while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.empty() && name.front() != '.' && EndsWith(name, ".cat")) names.emplace_back(name);
      }
      closedir(dir);
    }
    // Serves ForgetRemoved's binary search and also fixes the result: if a.cat and b.cat both list
    // the digest, a.cat is answered, whatever order readdir gives.
    std::sort(names.begin(), names.end());
    ForgetRemoved(admin->directory, names);
    for (const std::string& name : names) {
      const std::string path = admin->directory + "/" + name;
      const std::shared_ptr<const CachedCatalog> catalog = Lookup(path);
      if (catalog == nullptr) continue;  // gone, or no regular file
      if (!catalog->readable) {
        ZUN_TRACE(admin->tracer.get(), 300) << kCryptTag << "catalog " << path.c_str() << " is malformed, skipped";
        continue;
      }
      const bool listed = std::any_of(catalog->digests.begin(), catalog->digests.end(), [&](const auto& digest) {
        // The size is compared first, so `hash` is not read past its `size` bytes. The algorithm
        // plays no part; only length and content decide.
        return digest.size() == size && std::equal(digest.begin(), digest.end(), hash);
      });
      if (!listed) continue;
      std::u16string wide;
      Utf8ToUtf16(path, wide);
      return new CatalogContext{std::move(wide)};
    }
    // A null result with last error 0 means that no catalog lists the digest; the failures above
    // set another code.
    platform::SetLastError(0);
    return nullptr;
  } catch (const std::bad_alloc&) {
    return platform::FailWith(8), nullptr;
  }
}

bool CryptCATAdminReleaseCatalogContext(CatalogAdmin*, CatalogContext* catalog, std::uint32_t) noexcept {
  if (catalog == nullptr) return platform::FailWith(kInvalidParameter);
  delete catalog;
  return true;
}

bool CryptCATCatalogInfoFromContext(CatalogContext* catalog, CatalogInfo* info, std::uint32_t) noexcept {
  // The caller sets cbStruct beforehand; a larger structure is accepted, a smaller one is not
  // written to.
  if (catalog == nullptr || info == nullptr || info->cbStruct < sizeof(CatalogInfo)) {
    return platform::FailWith(kInvalidParameter);
  }
  constexpr std::size_t room = sizeof info->wszCatalogFile / sizeof info->wszCatalogFile[0];
  // A path of exactly `room` units is refused as well, because the terminator needs the last
  // place.
  if (catalog->path.size() >= room) return platform::FailWith(kInsufficientBuffer);
  std::copy(catalog->path.begin(), catalog->path.end(), info->wszCatalogFile);
  info->wszCatalogFile[catalog->path.size()] = u'\0';
  return true;
}

result_t CatalogHashOfStream(IServiceLocator* locator, IIO* stream, std::uint32_t hashType,
                             std::vector<std::uint8_t>& digest) {
  const clsid_t calculator = CalculatorOfHashType(hashType);
  if (stream == nullptr || calculator == 0) return results::kInvalidArgument;
  HashHolder holder;
  if (result_t r = holder.Init(locator); Failed(r)) return r;
  // The holder's order is Init, Select, the data, then Get for the same calculator.
  holder.Select(calculator);  // one digest is asked for
  // The caller may have left the stream anywhere; the format is detected and the data hashed from
  // the start.
  if (result_t r = stream->Seek(static_cast<std::uint32_t>(SeekOrigin::kBegin), 0, nullptr); Failed(r)) return r;
  const StreamFormat format = DetectStreamFormat(stream);
  if (format == StreamFormat::kUnknown) {
    // A file of no known format is hashed as plain bytes, while the formats below go through their
    // own processors.
    if (result_t r = holder.Add(stream); Failed(r)) return r;
  } else {
    // Only the digest is taken: an embedded signature is not judged (a
    // trusted one would narrow the holder to its own digest), and without
    // the catalog-lookup flag an unsigned file is hashed to its end.
    VerificationParams2 params;
    params.verificationFlags = verification_flags::kNoEmbeddedSignature | verification_flags::kNoRevocationCheck;
    VerificationResults2 results;
    // Takes the addresses of `params` and `results`, so both must outlive it.
    VerificationData data(&params, &results);
    authenticode::SignatureProcessor processor(locator);
    RangeReader reader(stream, &holder, RangeReader::Mode::kPlain);
    result_t r = 0;
    switch (format) {
      case StreamFormat::kPe: r = PeProcessor(processor).CalculateHashAndVerifyEmbeddedSignature(reader, data); break;
      case StreamFormat::kCab: r = CabProcessor(processor).CalculateHashAndVerifyEmbeddedSignature(reader, data); break;
      default: r = MsiProcessor(processor).CalculateHashAndVerifyEmbeddedSignature(reader, data); break;
    }
    if (Failed(r)) return r;
  }
  HashValue value;
  if (result_t r = holder.Get(calculator, &value); Failed(r)) return r;
  digest.assign(value.bytes.begin(), value.bytes.end());
  return results::kOk;
}

bool CryptCATAdminCalcHashFromFileHandle(IServiceLocator* locator, FileHandle* file, std::uint32_t* size,
                                         std::uint8_t* hash, std::uint32_t flags) noexcept {
  if (file == nullptr || !file->is_open() || size == nullptr || flags != 0) {
    return platform::FailWith(kInvalidParameter);
  }
  try {
    // The stream borrows the caller's file and gives it back.
    InterfacePtr<FileIO> io = InterfacePtr<FileIO>::Adopt(new FileIO());
    io->handle() = std::move(*file);
    std::vector<std::uint8_t> digest;
    const result_t r = CatalogHashOfStream(locator, io.get(), hash_types::kSha1, digest);
    *file = std::move(io->handle());
    // The handle is back with the caller by now, so a failed hash does not cost it the file.
    if (Failed(r)) return platform::FailWith(13);  // the data is invalid
    // A null `hash` is the way to ask for the size: the digest is still computed, *size becomes 20
    // for SHA-1, and the call fails with 122. The same happens when the buffer is too small.
    if (*size < digest.size() || hash == nullptr) {
      *size = static_cast<std::uint32_t>(digest.size());
      return platform::FailWith(kInsufficientBuffer);
    }
    std::copy(digest.begin(), digest.end(), hash);
    *size = static_cast<std::uint32_t>(digest.size());
    return true;
  } catch (const std::exception&) {
    return platform::FailWith(8);
  }
}

}  // namespace zun::filesystem_services::trust_provider
