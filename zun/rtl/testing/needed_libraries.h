// The NEEDED entries of a shared object's dynamic section, as readelf
// prints them: what a test reads to see which libraries a binary links.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace zun::testing {

inline std::string NeededLibraries(const std::string& path) {
  FILE* pipe = popen(("readelf -d '" + path + "'").c_str(), "r");
  EXPECT_NE(pipe, nullptr) << path;
  if (!pipe) return {};
  std::string needed;
  char line[512];
  while (std::fgets(line, sizeof line, pipe))
    if (std::strstr(line, "(NEEDED)")) needed += line;
  EXPECT_EQ(pclose(pipe), 0) << path;
  return needed;
}

}  // namespace zun::testing
