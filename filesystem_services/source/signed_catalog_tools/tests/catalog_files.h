// The catalogs of the tests, made once per process in a directory of their
// own (mode 0755, the files 0644, so that another user may read them):
//
//   plain.cat    the unsigned trust list of the trust fixture's pe.exe
//   image.cat    plain.cat signed by osslsigncode with the fixture's signer
//   other.cat    a signed catalog listing another SHA-1 only
//   odd.exe      pe.exe and three more bytes; odd.cat its signed catalog
//   garbage.cat  300 bytes of no catalog
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"

namespace zun::filesystem_services::signed_catalog_tools {

struct CatalogFiles {
  bool ok = false;  // every file was made
  testing::TempDir dir;
  std::vector<std::uint8_t> digest;  // pe.exe's Authenticode SHA-1, as the generator computes it
};

// Needs the signing tools (check MissingSigningTools first).
const CatalogFiles& GetCatalogFiles();

std::string Quote(const std::string& text);

}  // namespace zun::filesystem_services::signed_catalog_tools
