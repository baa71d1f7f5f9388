/*
 * Makes throwaway certificates and keys by running openssl through the shell, then loads them as
 * DER into a TestPki. The PkiDirectory constructor makes the identities in order, stops at the
 * first failure and records the outcome in ok; its destructor deletes the directory. Pki keeps one
 * such object per key kind in a local static, so the references it returns hold until exit.
 */
#include "network_services/testing/test_pki/test_pki.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace zun::testing {
namespace {

// A file that cannot be opened reads as empty bytes, which Make takes as a failure.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class PkiDirectory {
 public:
  explicit PkiDirectory(KeyKind kind) : kind_(kind) {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/zun_tls_XXXXXX";
    // mkdtemp replaces the XXXXXX in place, hence the mutable string. If it fails, dir stays
    // empty, so no command runs and the destructor deletes nothing.
    if (::mkdtemp(pattern.data())) pki_.dir = pattern;
    // "ca" has to come first: the leaves are signed with its ca.pem and ca.key.
    const bool made = !pki_.dir.empty() && Make(&pki_.authority, "ca", "Test Authority", nullptr) &&
                      Make(&pki_.server, "server", "127.0.0.1", "ca") &&
                      Make(&pki_.client, "client", "Test Client", "ca") &&
                      Make(&pki_.other_authority, "other", "Other Authority", nullptr) &&
                      Make(&pki_.server_at_loopback, "at_loopback", "loopback", "ca",
                           "IP:127.0.0.1") &&
                      Make(&pki_.server_elsewhere, "elsewhere", "elsewhere", "ca", "IP:127.0.0.2");
    pki_.ok = made;
    if (!made) std::fprintf(stderr, "openssl could not make the test certificates in %s\n", pki_.dir.c_str());
  }
  ~PkiDirectory() {
    // With an error_code, a failed removal is reported there instead of thrown out of the
    // destructor.
    std::error_code ignored;
    if (!pki_.dir.empty()) std::filesystem::remove_all(pki_.dir, ignored);
  }
  const TestPki& pki() const { return pki_; }

 private:
  // `issuer` null: self-signed. `alt_name` (say "IP:127.0.0.1") becomes the
  // leaf's subjectAltName.
  bool Make(Identity* id, const std::string& name, const std::string& subject, const char* issuer,
            const char* alt_name = nullptr) {
    const std::string base = pki_.dir + "/" + name;
    const std::string newkey = kind_ == KeyKind::kRsa2048
                                   ? "-newkey rsa:2048"
                                   : "-newkey ec -pkeyopt ec_paramgen_curve:P-256";
    id->cert_pem = base + ".pem";
    id->key_pem = base + ".key";
    const std::string quiet = " 2>/dev/null";
    bool ok;
    if (!issuer) {
      ok = Run("openssl req -x509 " + newkey + " -nodes -days 2 -subj '/CN=" + subject +
               "' -keyout " + id->key_pem + " -out " + id->cert_pem + quiet);
    } else {
      const std::string ca = pki_.dir + "/" + issuer;
      std::string extensions;
      if (alt_name) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before openssl reads it.
        std::ofstream(base + ".ext") << "subjectAltName=" << alt_name << "\n";
        extensions = " -extfile " + base + ".ext";
      }
      // A leaf takes two commands: one makes the key and a signing request, the next has the
      // issuer sign that request.
      ok = Run("openssl req " + newkey + " -nodes -subj '/CN=" + subject + "' -keyout " +
               id->key_pem + " -out " + base + ".csr" + quiet) &&
           Run("openssl x509 -req -days 2 -in " + base + ".csr -CA " + ca + ".pem -CAkey " + ca +
               ".key -set_serial 0x" + std::to_string(1000 + name.size()) + extensions + " -out " +
               id->cert_pem + quiet);
    }
    ok = ok && Run("openssl x509 -in " + id->cert_pem + " -outform DER -out " + base + ".der" + quiet) &&
         Run("openssl pkey -in " + id->key_pem + " -outform DER -out " + base + ".key.der" + quiet);
    if (!ok) return false;
    id->certificate = ReadAll(base + ".der");
    id->key = ReadAll(base + ".key.der");
    return !id->certificate.empty() && !id->key.empty();
  }

  KeyKind kind_;
  TestPki pki_;
};

}  // namespace

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

const TestPki& Pki(KeyKind kind) {
  // A request for the EC set passes this line too, so it makes the RSA set as well.
  static PkiDirectory rsa(KeyKind::kRsa2048);
  if (kind == KeyKind::kRsa2048) return rsa.pki();
  static PkiDirectory ec(KeyKind::kEcP256);
  return ec.pki();
}

}  // namespace zun::testing
