// Writes the compound-file fuzz target's seeds: small trees of storages and
// streams (mini and regular sectors, nesting).
#include <cstdio>
#include <string>

#include "tools/compound_file/compound_file_writer.h"

// Two trees built in memory are turned into bytes by the compound file writer and saved as seed0
// and seed1.
int main(int argc, char** argv) {
  using zun::tools::CompoundNode;
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_compound_file_corpus DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  // The format keeps streams shorter than 4096 bytes in mini sectors, so 300 and 5000 bytes fall
  // on either side of that limit.
  const CompoundNode trees[] = {
      CompoundNode::Storage(u"", {CompoundNode::Stream(u"a", {1, 2, 3})}),
      CompoundNode::Storage(u"", {CompoundNode::Stream(u"\x05" u"DigitalSignature", std::vector<std::uint8_t>(300, 7)),
                                  CompoundNode::Stream(u"big", std::vector<std::uint8_t>(5000, 9)),
                                  CompoundNode::Storage(u"s", {CompoundNode::Stream(u"x", {4}),
                                                               CompoundNode::Storage(u"t")})}),
  };
  int n = 0;
  for (const CompoundNode& tree : trees) {
    const auto bytes = zun::tools::WriteCompoundFile(tree);
    // The number advances even when the open fails, so a seed's name depends only on its position.
    if (FILE* f = std::fopen((dir + "/seed" + std::to_string(n++)).c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  return 0;
}
