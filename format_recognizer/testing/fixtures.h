// Files of known formats made at test time by the tools that write them
// (ImageMagick, groff, gzip, bzip2, 7-Zip, dpkg-deb, flac, oggenc, clang),
// with the format id and certainty the recognizer gives each.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zun::format_recognizer::testing {

struct Fixture {
  std::string name;
  std::filesystem::path path;
  std::uint32_t format;
  std::uint8_t certainty;
};

inline std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes the fixtures in `dir` (which exists); `problems` lists the commands
// that failed (a missing tool among them).
inline std::vector<Fixture> MakeFixtures(const std::filesystem::path& dir,
                                         std::vector<std::string>& problems) {
  const std::string d = "'" + dir.string() + "'";
  auto run = [&](const std::string& command) {
    const std::string line = "cd " + d + " && (" + command + ") >/dev/null 2>&1 </dev/null";
    if (std::system(line.c_str()) != 0) problems.push_back(command);
  };
  // Sound and text to encode; /usr/bin first, where a stand-in may shadow a tool.
  {
    std::ofstream pcm(dir / "tone.pcm", std::ios::binary);
    for (int i = 0; i < 8000; ++i) {
      const short sample = static_cast<short>((i * 37) % 2000 - 1000);
      pcm.write(reinterpret_cast<const char*>(&sample), sizeof sample);
    }
    std::ofstream(dir / "text.txt") << "Recognized formats\n";
    std::ofstream(dir / "unit.c") << "int f(void) { return 1; }\n";
  }
  const std::string raw =
      "--force-raw-format --endian=little --sign=signed --channels=1 --bps=16 --sample-rate=8000";
  std::vector<Fixture> fixtures;
  auto add = [&](const char* name, std::uint32_t format, std::uint8_t certainty) {
    fixtures.push_back({name, dir / name, format, certainty});
  };
  for (const char* image : {"t.png", "t.gif", "t.bmp", "t.tiff", "t.jpg", "t.psd"})
    run(std::string("/usr/bin/convert -size 16x16 gradient:red-blue ") + image);
  add("t.png", 0x9547BD90, 2);
  add("t.gif", 0xB468AE34, 2);
  add("t.bmp", 0x221B1C8A, 1);
  add("t.tiff", 0x157F4F8A, 2);
  add("t.jpg", 0xEA64948C, 1);
  add("t.psd", 0x198F67E3, 1);
  run("/usr/bin/groff -Tps text.txt > t.ps");
  add("t.ps", 0xAB9CD07C, 2);
  run("/usr/bin/groff -Tpdf text.txt > t.pdf");
  add("t.pdf", 0x95AB6FCE, 2);
  run("gzip -c text.txt > t.gz");
  add("t.gz", 0xD9F2E9A1, 2);
  run("bzip2 -c text.txt > t.bz2");
  add("t.bz2", 0x733D50EA, 1);
  run("/usr/bin/7zz a -bd -bso0 t.7z text.txt");
  add("t.7z", 0x4D022403, 2);
  run("mkdir -p pkg/DEBIAN && printf 'Package: t\\nVersion: 1\\nArchitecture: all\\n"
      "Maintainer: t <t@t>\\nDescription: t\\n' > pkg/DEBIAN/control && dpkg-deb -b pkg t.deb");
  add("t.deb", 0x605CF3D5, 2);
  run("/usr/bin/flac -s " + raw + " -o t.flac tone.pcm");
  add("t.flac", 0x5EA9479F, 2);
  // An Ogg stream whose first packet is not Vorbis: only "OggS" is proven.
  run("/usr/bin/flac -s --ogg " + raw + " -o t.oga tone.pcm");
  add("t.oga", 0x7D92A64C, 1);
  run("/usr/bin/oggenc -Q -r -B 16 -C 1 -R 8000 -o t.ogg tone.pcm");
  add("t.ogg", 0x7D92A64C, 2);
  run("clang --target=x86_64-apple-macos -c unit.c -o t.macho.o");
  add("t.macho.o", 0x51D5C2E0, 2);
  std::filesystem::copy_file("/proc/self/exe", dir / "t.elf");
  add("t.elf", 0xB731E6B2, 2);
  return fixtures;
}

}  // namespace zun::format_recognizer::testing
