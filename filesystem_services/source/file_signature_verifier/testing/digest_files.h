// Digests for the verifier's tests from elsewhere than the code under test:
// OpenSSL's one-call digest (EVP_Digest) over bytes in memory, and the
// `openssl dgst` tool over files made at test time. Header only.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/testing/test_stream.h"
#include "platform/openssl/functions.h"
#include "zun/file_signature/hash_value.h"
#include "zun/rtl/file_io.h"

namespace zun::testing {

inline std::string HexOf(const std::uint8_t* bytes, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += "0123456789abcdef"[bytes[i] >> 4];
    text += "0123456789abcdef"[bytes[i] & 15];
  }
  return text;
}
template <class Container>
std::string HexOf(const Container& bytes) {
  return HexOf(bytes.data(), bytes.size());
}

struct DigestKind {
  clsid_t class_id;
  const char* dgst;  // the tool's name of it
};
inline constexpr DigestKind kDigestKinds[] = {
    {CLSID_Md5HashCalculator, "md5"},       {CLSID_Sha1HashCalculator, "sha1"},
    {CLSID_Sha224HashCalculator, "sha224"}, {CLSID_Sha256HashCalculator, "sha256"},
    {CLSID_Sha384HashCalculator, "sha384"}, {CLSID_Sha512HashCalculator, "sha512"},
};

// The digest of `bytes` by the algorithm of a calculator's class id, in hex.
inline std::string OneShotDigest(clsid_t class_id, const std::uint8_t* bytes, std::size_t count) {
  const auto& c = openssl::Crypto();
  const EVP_MD* md = class_id == CLSID_Md5HashCalculator      ? c.EVP_md5()
                     : class_id == CLSID_Sha1HashCalculator   ? c.EVP_sha1()
                     : class_id == CLSID_Sha224HashCalculator ? c.EVP_sha224()
                     : class_id == CLSID_Sha256HashCalculator ? c.EVP_sha256()
                     : class_id == CLSID_Sha384HashCalculator ? c.EVP_sha384()
                                                              : c.EVP_sha512();
  unsigned char digest[64];
  unsigned int length = 0;
  if (!c.EVP_Digest(bytes, count, digest, &length, md, nullptr)) return "EVP_Digest failed";
  return HexOf(digest, length);
}
template <class Container>
std::string OneShotDigest(clsid_t class_id, const Container& bytes) {
  return OneShotDigest(class_id, bytes.data(), bytes.size());
}

// A temporary directory of files with pattern content, removed at the end.
class DigestFiles {
 public:
  DigestFiles() {
    std::string templ = (std::filesystem::temp_directory_path() / "zun_digest_XXXXXX").string();
    if (::mkdtemp(templ.data())) dir_ = templ;
  }
  ~DigestFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  DigestFiles(const DigestFiles&) = delete;
  DigestFiles& operator=(const DigestFiles&) = delete;

  // A file of `size` pattern bytes; its path.
  std::string Make(std::size_t size) {
    const std::string path = dir_ + "/file_" + std::to_string(size);
    const auto bytes = PatternBytes(size, static_cast<std::uint32_t>(size));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // `openssl dgst -<name>` of the file, in hex.
  static std::string Dgst(const std::string& path, const char* name) {
    const std::string command = std::string("openssl dgst -r -") + name + " '" + path + "'";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char line[512];
      if (std::fgets(line, sizeof line, pipe)) out = line;
      pclose(pipe);
    }
    return out.substr(0, out.find(' '));
  }

  // The file as a framework stream (null when it does not open).
  static InterfacePtr<IIO> Open(const std::string& path) {
    InterfacePtr<IIO> stream;
    const std::u16string wide(path.begin(), path.end());
    CreateIOFromFile(wide, file_flags::ReadAccess | file_flags::ShareRead,
                     file_flags::OpenExisting, file_flags::Normal, stream.Out());
    return stream;
  }

  // The sizes the digests are checked over: the edges of the 1 MiB buffer,
  // and one large file.
  static constexpr std::size_t kSizes[] = {0, 1, 65536, 1 << 20, (1 << 20) + 1, 100 << 20};

 private:
  std::string dir_;
};

}  // namespace zun::testing
