// Writes the packed container fuzz target's seeds: containers of a few
// shapes (with the mode byte 0), and their packed streams behind the
// unpacked size (mode byte 1).
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/seed_file.h"
#include "tools/packed_encoder/packed_encoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace packed = zun::filesystem_services::packed;

using zun::fuzz::WriteSeed;

}  // namespace

// Each set of entries yields two seeds with the same number: a whole container, and the packed
// stream alone, made here by laying out, scrambling and packing the entries.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_packed_corpus DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  Bytes text;
  // A five-letter pattern whose letters move up by one every 97 bytes: index 97 gives 'c' + 1 =
  // 'd'. Long repeats are thus broken now and then.
  for (int i = 0; i < 600; ++i) text.push_back(static_cast<std::uint8_t>("abcab"[i % 5] + i / 97));
  const packed::PackedEntries shapes[] = {
      {},
      {{"one", {'x'}}},
      {{"text", text}},
      {{"a", Bytes(300, 'a')}, {"b", text}},
  };
  int n = 0;
  for (const auto& entries : shapes) {
    const Bytes unpacked = zun::tools::LayOutEntries(entries);
    WriteSeed(dir + "/container" + std::to_string(n), 0, zun::tools::MakeContainer(entries));
    Bytes scrambled = unpacked;
    // Scrambling comes before packing, so unpacking yields scrambled bytes.
    for (auto& b : scrambled) b ^= packed::kScrambleByte;
    Bytes stream = zun::tools::PackStream(scrambled);
    const auto size = static_cast<std::uint32_t>(unpacked.size());
    // The size before packing goes in front, low byte first: 600 would be 58 02 00 00.
    stream.insert(stream.begin(), {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                                   static_cast<std::uint8_t>(size >> 16),
                                   static_cast<std::uint8_t>(size >> 24)});
    WriteSeed(dir + "/stream" + std::to_string(n), 1, stream);
    ++n;
  }
  return 0;
}
