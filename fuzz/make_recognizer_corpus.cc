// Writes the recognizer fuzzer's seeds into the folder it is given: each
// signature of the signature agent (the bytes between its conditions
// filled) and the head of this program's own ELF file, each on every road.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "format_recognizer/signature/signatures.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  using namespace zun::format_recognizer::signature_scanner;
  std::vector<std::vector<unsigned char>> heads;
  for (const Signature& s : kSignatures) {
    std::vector<unsigned char> bytes;
    for (const Condition& c : s.conditions) {
      if (c.hex.empty()) break;
      bytes.resize(c.offset, 0x20);
      const builder::Bytes b = builder::Parse(c.hex);
      bytes.insert(bytes.end(), b.at, b.at + b.size);
    }
    heads.push_back(bytes);
  }
  std::ifstream self("/proc/self/exe", std::ios::binary);
  std::vector<unsigned char> elf(4096);
  self.read(reinterpret_cast<char*>(elf.data()), elf.size());
  elf.resize(self.gcount());
  heads.push_back(elf);
  int n = 0;
  for (const auto& head : heads) {
    // Road, agent 12 (the signature agent) and the mode, portion size.
    for (unsigned char road = 0; road < 4; ++road) {
      std::ofstream out(std::string(argv[1]) + "/seed" + std::to_string(n++), std::ios::binary);
      const unsigned char prefix[] = {road, static_cast<unsigned char>(road == 1 ? 8 : 12),
                                      static_cast<unsigned char>(road * 3 + 1)};
      out.write(reinterpret_cast<const char*>(prefix), sizeof prefix);
      out.write(reinterpret_cast<const char*>(head.data()), head.size());
    }
  }
  return 0;
}
