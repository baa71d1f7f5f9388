// Writes the version information fuzz target's seeds: NE and PE32 images
// with a version resource, each read whole (first byte 0) and in short
// reads (first byte 7).
#include <cstdio>
#include <string>

#include "fuzz/seed_file.h"
#include "tools/version_image/version_image.h"

using zun::tools::Bytes;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_version_corpus DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const Bytes images[] = {zun::tools::NeImage(zun::tools::NeBlock()),
                          zun::tools::PeVersionImage(zun::tools::PeBlock())};
  int n = 0;
  for (const Bytes& image : images) {
    for (std::uint8_t mode : {0, 7}) zun::fuzz::WriteSeed(dir + "/seed" + std::to_string(n++), mode, image);
  }
  return 0;
}
