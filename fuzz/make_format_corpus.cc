// Writes the format processors' seeds: the signing fixture's signed and
// unsigned images (when the signing tools are there), a database with a
// signature stream and nested storages, and a cabinet header with a
// signature, each for its processor with and without the signature judged.
#include <cstdio>
#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"
#include "fuzz/seed_file.h"
#include "tools/compound_file/compound_file_writer.h"

int main(int argc, char** argv) {
  using zun::tools::CompoundNode;
  namespace fixture = zun::filesystem_services::testing;
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_format_corpus DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  struct Seed {
    std::uint8_t kind;  // 0 PE, 1 cabinet, 2 database
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Seed> seeds;
  if (fixture::MissingSigningTools().empty()) {
    const auto& trust = fixture::GetTrustFixture();
    for (const char* name : {"good.exe", "good-ts.exe", "pe.exe"}) seeds.push_back({0, trust.Read(name)});
  }
  seeds.push_back({2, zun::tools::WriteCompoundFile(CompoundNode::Storage(
                          u"", {CompoundNode::Stream(u"\x05" u"DigitalSignature", std::vector<std::uint8_t>(64, 0x30)),
                                CompoundNode::Stream(u"a", std::vector<std::uint8_t>(5000, 1)),
                                CompoundNode::Storage(u"s", {CompoundNode::Stream(u"b", {2})})}))});
  // MSCF, cbCabinet 80, flags 4 (reserve), cbCFHeader 20, signature info at
  // 80 of 16 bytes.
  std::vector<std::uint8_t> cab(96, 0);
  const std::uint8_t head[] = {'M', 'S', 'C', 'F', 0, 0, 0, 0, 80, 0, 0, 0};
  std::copy(std::begin(head), std::end(head), cab.begin());
  cab[30] = 4;
  cab[36] = 20;
  cab[42] = 16;
  cab[44] = 80;
  cab[48] = 16;
  seeds.push_back({1, cab});
  int n = 0;
  for (const Seed& seed : seeds) {
    for (std::uint8_t judged : {0, 4}) {
      zun::fuzz::WriteSeed(dir + "/seed" + std::to_string(n++), static_cast<std::uint8_t>(seed.kind + judged), seed.bytes);
    }
  }
  return 0;
}
