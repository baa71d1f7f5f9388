// A seeded pick of the regular files that the installed Debian packages
// list (/var/lib/dpkg/info/*.list, what `dpkg -L` prints), for the accuracy
// test and the benchmark: real files of many kinds, the same ones each run.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace zun::format_recognizer::testing {

inline std::vector<std::filesystem::path> PackageFiles(unsigned seed, std::size_t count) {
  std::vector<std::filesystem::path> listed;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/var/lib/dpkg/info", error)) {
    if (entry.path().extension() != ".list") continue;
    std::ifstream list(entry.path());
    for (std::string line; std::getline(list, line);) listed.emplace_back(line);
  }
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
  std::mt19937 random(seed);
  std::shuffle(listed.begin(), listed.end(), random);
  std::vector<std::filesystem::path> picked;
  for (const auto& path : listed) {
    if (picked.size() == count) break;
    // Regular, readable and not empty; symbolic links are left out.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) continue;
    if (std::filesystem::file_size(path, error) == 0 || error) continue;
    if (!std::ifstream(path, std::ios::binary)) continue;
    picked.push_back(path);
  }
  return picked;
}

}  // namespace zun::format_recognizer::testing
