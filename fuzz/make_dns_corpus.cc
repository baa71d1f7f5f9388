// Writes the seed corpus of the DNS fuzz targets into two directories: well
// formed responses to the svc.test query (with the type byte first), and
// host names in UTF-16 little-endian.
#include <cstdio>
#include <string>
#include <vector>

#include "network_services/source/dns/dns_client/tests/dns_packet_support.h"

namespace {

// Three responses are assembled with the test packet writer and saved behind a type byte, and four
// host names are saved as bare UTF-16 bytes. Both sets go through Write, which skips a file that
// cannot be opened.
void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// The low byte goes first whatever the machine's byte order: U+00FC becomes FC 00.
std::vector<std::uint8_t> Utf16(const std::u16string& text) {
  std::vector<std::uint8_t> out;
  for (char16_t c : text) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zun::network_services::dns;
  using testing::PacketWriter;
  using testing::ResponseTo;
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_dns_corpus ANSWER_DIR HOST_NAME_DIR\n");
    return 2;
  }
  const std::string answers = argv[1], names = argv[2];
  PacketWriter cname = ResponseTo(0x1234, kTypeA, 2);
  // Offset 12 is just past the DNS header, where the question's name starts. The data spells
  // "alias" and then points there, giving alias.svc.test, the owner of the address record that
  // follows.
  cname.Pointer(12).Record(kTypeCname, 300, {5, 'a', 'l', 'i', 'a', 's', 0xC0, 12});
  cname.NameThenPointer("alias", 12).Record(kTypeA, 60, {127, 0, 0, 7});
  PacketWriter both = ResponseTo(0x1234, kTypeAaaa, 2);
  // The question asks for AAAA, so this A record does not answer it and only the next one does.
  both.Pointer(12).Record(kTypeA, 300, {127, 0, 0, 9});
  both.Pointer(12).Record(kTypeAaaa, 60, {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  PacketWriter error = ResponseTo(0x1234, kTypeA, 0, 3);
  const struct {
    const char* name;
    std::uint8_t type_byte;
    const PacketWriter* packet;
  } kAnswers[] = {{"cname", 0, &cname}, {"a-aaaa", 1, &both}, {"rcode3", 0, &error}};
  for (const auto& a : kAnswers) {
    // The low bit of this byte selects the query type in the fuzzer, so it must agree with the
    // type the packet was built for.
    std::vector<std::uint8_t> bytes = {a.type_byte};
    bytes.insert(bytes.end(), a.packet->bytes().begin(), a.packet->bytes().end());
    Write(answers + "/" + a.name, bytes);
  }
  const std::u16string kNames[] = {u"xn--bcher-kva.example", u"XN--e28h.xn--ep7c.test",
                                   u"b\u00FCcher.xn--ihqwcrb4cv8a8dqg056pqjye", u"a..b."};
  for (std::size_t i = 0; i < std::size(kNames); ++i)
    Write(names + "/name-" + std::to_string(i), Utf16(kNames[i]));
  return 0;
}
