// Arbitrary bytes into the catalog reader: a signed catalog's trust list and
// its members. The reader must answer every input with a result code, read
// nothing outside the input and point the trust list's view inside it.
#include <cstdint>
#include <cstdlib>

#include "filesystem_services/source/file_signature_verifier/trust_provider/catalog_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zun::filesystem_services::trust_provider;
  CatalogContent catalog;
  const zun::result_t r = ReadCatalog({data, size}, catalog);
  if (zun::Failed(r)) return 0;
  const auto view = catalog.trustList;
  if (!view.empty() && (view.data() < data || view.data() + view.size() > data + size)) std::abort();
  for (const CatalogMember& member : catalog.members) {
    if (member.tag.empty() || member.tag.size() * 2 > size || member.digest.size() > size) std::abort();
    // A tag as the reader keeps it keeps its form.
    if (NormalizeCatalogTag(member.tag) != member.tag) std::abort();
  }
  return 0;
}
