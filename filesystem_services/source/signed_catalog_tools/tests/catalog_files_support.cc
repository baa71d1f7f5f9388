/*
 * Makes the unsigned and signed catalogs and the altered image by running the generator script and
 * osslsigncode on the trust fixture's image and signer key. GetCatalogFiles runs Make on its first
 * call and hands later callers the same result. A failed command leaves either ok false or digest
 * empty, so a caller checks both before using the files.
 */
#include "filesystem_services/source/signed_catalog_tools/tests/catalog_files.h"

#include <sys/stat.h>

namespace zun::filesystem_services::signed_catalog_tools {
namespace {

using testing::ReadFileBytes;
using testing::RunCommand;
using testing::WriteFileBytes;
using Octets = std::vector<std::uint8_t>;

// The generator's Authenticode SHA-1 of an image without a certificate table.
Octets Sha1OfImage(const std::string& image) {
  std::string hex;
  if (RunCommand("python3 " + Quote(ZUN_TRUST_LIST_TOOL) + " --print --pe " + Quote(image), &hex) != 0) return {};
  Octets digest;
  // Two hex digits make one octet and the newline ends the loop: "00a1\n" gives 0x00 and 0xa1.
  for (std::size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2) {
    digest.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return digest;
}

void Make(CatalogFiles& files) {
  const testing::SigningFixture& fixture = testing::GetTrustFixture();
  const std::string& dir = files.dir.path();
  ::chmod(dir.c_str(), 0755);
  const std::string sign = "osslsigncode sign -certs " + Quote(fixture.Path("signer-chain.pem")) + " -key " +
                           Quote(fixture.Path("signer.key")) + " -h sha256 -in ";
  // catalog NAME listing ARGUMENTS, signed
  auto catalog = [&](const std::string& name, const std::string& arguments) {
    const std::string plain = dir + "/" + name + "-plain.cat", out = dir + "/" + name + ".cat";
    return RunCommand("python3 " + Quote(ZUN_TRUST_LIST_TOOL) + " " + Quote(plain) + " " + arguments) == 0 &&
           RunCommand(sign + Quote(plain) + " -out " + Quote(out) + " >/dev/null") == 0 &&
           ::chmod(out.c_str(), 0644) == 0;
  };
  Octets odd = ReadFileBytes(fixture.Path("pe.exe"));
  odd.insert(odd.end(), {'o', 'd', 'd'});
  WriteFileBytes(dir + "/odd.exe", odd);
  WriteFileBytes(dir + "/garbage.cat", Octets(300, 0x30));
  // The order matters: odd.exe must be written before its catalog is made, and image-plain.cat
  // takes the name plain.cat only after osslsigncode has read it.
  files.ok = catalog("image", "--pe " + Quote(fixture.Path("pe.exe"))) &&
             catalog("other", "--sha1 00112233445566778899aabbccddeeff00112233") &&
             catalog("odd", "--pe " + Quote(dir + "/odd.exe")) &&
             ::rename((dir + "/image-plain.cat").c_str(), (dir + "/plain.cat").c_str()) == 0 &&
             ::chmod((dir + "/garbage.cat").c_str(), 0644) == 0;
  files.digest = Sha1OfImage(fixture.Path("pe.exe"));
}

}  // namespace

std::string Quote(const std::string& text) { return "'" + text + "'"; }

const CatalogFiles& GetCatalogFiles() {
  // Initialised once even when threads race to the first call, and never deleted, so the reference
  // stays valid until the process ends.
  static CatalogFiles* files = [] {
    auto* made = new CatalogFiles();
    Make(*made);
    return made;
  }();
  return *files;
}

}  // namespace zun::filesystem_services::signed_catalog_tools
