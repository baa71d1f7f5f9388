/*
 * Loads certificates and CRLs from directories of PEM files and converts ASN.1 integers and times
 * to the platform's forms. Both loaders go through ReadPemFiles, which lists the directory, reads
 * each file into memory and lets the given PEM reader take objects until it yields none.
 * LocationStamp uses the same listing but looks at file status instead of content, so comparing
 * two stamps shows whether a location should be read again.
 */
#include "platform/trust/openssl_objects.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/time/file_time.h"

namespace zun::platform::trust_detail {
namespace {

using openssl::Crypto;

// The regular files directly inside `directory`, in name order; none when it
// is empty or cannot be listed.
std::vector<std::string> FilesOf(const std::string& directory) {
  std::vector<std::string> files;
  if (directory.empty()) return files;
  std::error_code error;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    // An entry whose type cannot be read is passed over; increment() sets `error` anew before the
    // loop tests it.
    if (it->is_regular_file(error)) files.push_back(it->path().string());
  }
  // Directory order is unspecified; without sorting, an unchanged directory could give differing
  // stamps.
  std::sort(files.begin(), files.end());
  return files;
}

// The identity, size and times of the file at `path` (followed through
// links), or a mark that there is none.
void AppendStatus(const std::string& path, std::string& out) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    out.append("-\n");
    return;
  }
  // The inode shows a file renamed over the old one, and the change time shows a rewrite whose
  // modification time was set back.
  for (const auto value : {static_cast<long long>(status.st_dev), static_cast<long long>(status.st_ino),
                           static_cast<long long>(status.st_size),
                           static_cast<long long>(status.st_mtim.tv_sec),
                           static_cast<long long>(status.st_mtim.tv_nsec),
                           static_cast<long long>(status.st_ctim.tv_sec),
                           static_cast<long long>(status.st_ctim.tv_nsec)}) {
    out.append(std::to_string(value)).push_back(' ');
  }
  out.push_back('\n');
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every object `read` takes out of the PEM text of each file.
template <class Ptr, class Read>
std::vector<Ptr> ReadPemFiles(const std::string& directory, Read read) {
  std::vector<Ptr> objects;
  for (const std::string& path : FilesOf(directory)) {
    const std::string text = FileText(path);
    // An unreadable file arrives as empty text. The upper limit keeps the cast to int exact.
    if (text.empty() || text.size() > INT32_MAX) continue;
    // The BIO reads `text` in place without a copy, so `text` is declared first and outlives it.
    BioPtr bio(Crypto().BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (!bio) continue;
    while (auto* object = read(bio.get())) objects.emplace_back(object);
    Crypto().ERR_clear_error();  // the end of the text reads as an error
  }
  return objects;
}

}  // namespace

// 300 is encoded as 02 02 01 2C and returned as 2C 01. A sign octet is kept: 200 is 02 02 00 C8
// and gives C8 00.
std::vector<std::uint8_t> IntegerContentReversed(const ASN1_INTEGER* integer) {
  const int size = Crypto().i2d_ASN1_INTEGER(integer, nullptr);
  if (size < 2) return {};
  std::vector<std::uint8_t> der(static_cast<std::size_t>(size));
  unsigned char* out = der.data();
  if (Crypto().i2d_ASN1_INTEGER(integer, &out) != size || der[0] != 0x02) return {};
  std::size_t at = 1;
  std::size_t length = der[at++];
  // In the long form the low seven bits count the length octets that follow: 81 C8 means a length
  // of 200.
  if (length & 0x80) {
    const std::size_t octets = length & 0x7F;
    if (octets == 0 || octets > sizeof(std::size_t) || der.size() - at < octets) return {};
    length = 0;
    for (std::size_t i = 0; i < octets; ++i) length = (length << 8) | der[at++];
  }
  if (der.size() - at != length) return {};
  // `at` now counts the tag and length octets, and the reversed range stops before them.
  return std::vector<std::uint8_t>(der.rbegin(), der.rend() - static_cast<std::ptrdiff_t>(at));
}

std::uint64_t FileTimeOf(const ASN1_TIME* time) noexcept {
  std::tm tm{};
  // OpenSSL would read a null time as the current time, hence the check before the call.
  if (time == nullptr || Crypto().ASN1_TIME_to_tm(time, &tm) != 1) return 0;
  // The fields are in UTC; timegm takes them so, where mktime would apply the local zone.
  return FileTimeFromUnixTime(::timegm(&tm), 0);
}

std::vector<X509Ptr> ReadCertificateFiles(const std::string& directory) {
  return ReadPemFiles<X509Ptr>(directory, [](BIO* bio) {
    return Crypto().PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  });
}

std::string LocationStamp(const std::string& path, bool withFiles) {
  std::string stamp;
  if (path.empty()) return stamp;
  AppendStatus(path, stamp);
  if (withFiles) {
    // A file rewritten in place leaves the directory's times as they were.
    for (const std::string& file : FilesOf(path)) {
      stamp.append(file).push_back('\n');
      AppendStatus(file, stamp);
    }
  }
  return stamp;
}

std::vector<CrlPtr> ReadCrlFiles(const std::string& directory) {
  return ReadPemFiles<CrlPtr>(directory, [](BIO* bio) {
    return Crypto().PEM_read_bio_X509_CRL(bio, nullptr, nullptr, nullptr);
  });
}

}  // namespace zun::platform::trust_detail
