// What the seed tools share: one seed file, a mode byte that the target reads
// first and the bytes behind it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zun::fuzz {

inline void WriteSeed(const std::string& path, std::uint8_t mode,
                      const std::vector<std::uint8_t>& bytes) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fputc(mode, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

}  // namespace zun::fuzz
