#include "tools/compound_file/compound_file_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zun::tools {
namespace {

constexpr std::uint32_t kSector = CompoundLayout::kSectorSize;
constexpr std::uint32_t kEnd = 0xFFFFFFFE;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kNone = 0xFFFFFFFF;

struct Flat {
  const CompoundNode* node;
  std::uint32_t left = kNone, right = kNone, child = kNone;
  std::uint32_t start = kEnd;
  std::uint64_t size = 0;
};

void Flatten(const CompoundNode& node, std::vector<Flat>& out) {
  const std::uint32_t self = static_cast<std::uint32_t>(out.size() - 1);
  std::uint32_t previous = kNone;
  for (const CompoundNode& child : node.children) {
    out.push_back({&child});
    const std::uint32_t id = static_cast<std::uint32_t>(out.size() - 1);
    if (previous == kNone) out[self].child = id; else out[previous].right = id;
    previous = id;
    Flatten(child, out);
  }
}

std::uint32_t Sectors(std::uint64_t bytes, std::uint32_t unit) {
  return static_cast<std::uint32_t>((bytes + unit - 1) / unit);
}

}  // namespace

void PutLe32(std::vector<std::uint8_t>& bytes, std::uint64_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}
void PutLe16(std::vector<std::uint8_t>& bytes, std::uint64_t offset, std::uint16_t value) {
  for (int i = 0; i < 2; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> WriteCompoundFile(const CompoundNode& root, CompoundLayout* layout) {
  std::vector<Flat> flat{{&root}};
  Flatten(root, flat);
  // Mini stream and big streams.
  std::uint64_t mini_bytes = 0;
  std::uint32_t big_sectors = 0;
  for (Flat& f : flat) {
    if (f.node->storage || &f == &flat[0]) continue;
    f.size = f.node->data.size();
    if (f.size == 0) continue;
    if (f.size < 4096) mini_bytes += Sectors(f.size, 64) * 64ull; else big_sectors += Sectors(f.size, kSector);
  }
  const std::uint32_t dir_sectors = Sectors(flat.size() * 128ull, kSector);
  const std::uint32_t mini_sectors = Sectors(mini_bytes, 64);
  const std::uint32_t minifat_sectors = Sectors(mini_sectors * 4ull, kSector);
  const std::uint32_t ministream_sectors = Sectors(mini_bytes, kSector);
  const std::uint32_t data = dir_sectors + minifat_sectors + ministream_sectors + big_sectors;
  std::uint32_t fat = 1, difat = 0;
  for (;;) {
    const std::uint32_t need_difat = fat > 109 ? Sectors((fat - 109) * 4ull, kSector - 4) : 0;
    const std::uint32_t need_fat = Sectors((data + fat + need_difat) * 4ull, kSector);
    if (need_fat <= fat && need_difat == difat) break;
    fat = std::max(fat, need_fat);
    difat = need_difat;
  }
  const std::uint32_t total = fat + difat + data;
  std::vector<std::uint32_t> table(static_cast<std::size_t>(fat) * 128, kFree);
  std::uint32_t next = 0;
  std::vector<std::uint32_t> fat_list, difat_list;
  for (std::uint32_t i = 0; i < fat; ++i) { table[next] = kFatSect; fat_list.push_back(next++); }
  for (std::uint32_t i = 0; i < difat; ++i) { table[next] = kDifSect; difat_list.push_back(next++); }
  auto run = [&](std::uint32_t count) {
    const std::uint32_t first = count ? next : kEnd;
    for (std::uint32_t i = 0; i < count; ++i, ++next) table[next] = i + 1 < count ? next + 1 : kEnd;
    return first;
  };
  const std::uint32_t dir_start = run(dir_sectors);
  const std::uint32_t minifat_start = run(minifat_sectors);
  const std::uint32_t ministream_start = run(ministream_sectors);
  std::vector<std::uint8_t> out((static_cast<std::size_t>(total) + 1) * kSector, 0);
  std::vector<std::uint32_t> minifat(static_cast<std::size_t>(minifat_sectors) * 128, kFree);
  std::uint32_t mini_next = 0;
  for (std::size_t i = 1; i < flat.size(); ++i) {
    Flat& f = flat[i];
    if (f.size == 0) continue;
    const auto& bytes = f.node->data;
    if (f.size < 4096) {
      const std::uint32_t count = Sectors(f.size, 64);
      f.start = mini_next;
      for (std::uint32_t k = 0; k < count; ++k, ++mini_next) minifat[mini_next] = k + 1 < count ? mini_next + 1 : kEnd;
      const std::uint64_t at = CompoundLayout::SectorOffset(ministream_start) + 64ull * f.start;
      std::memcpy(out.data() + at, bytes.data(), bytes.size());
    } else {
      f.start = run(Sectors(f.size, kSector));
      std::memcpy(out.data() + CompoundLayout::SectorOffset(f.start), bytes.data(), bytes.size());
    }
  }
  flat[0].start = mini_bytes ? ministream_start : kEnd;
  flat[0].size = mini_bytes;
  // Header.
  const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(out.data(), signature, 8);
  PutLe16(out, 24, 0x3E);
  PutLe16(out, 26, 3);
  PutLe16(out, 28, 0xFFFE);
  PutLe16(out, 30, 9);
  PutLe16(out, 32, 6);
  PutLe32(out, 44, fat);
  PutLe32(out, 48, dir_start);
  PutLe32(out, 56, 4096);
  PutLe32(out, 60, minifat_sectors ? minifat_start : kEnd);
  PutLe32(out, 64, minifat_sectors);
  PutLe32(out, 68, difat ? difat_list[0] : kEnd);
  PutLe32(out, 72, difat);
  for (std::uint32_t i = 0; i < 109; ++i) PutLe32(out, 76 + 4 * i, i < fat ? fat_list[i] : kFree);
  for (std::uint32_t d = 0; d < difat; ++d) {
    const std::uint64_t at = CompoundLayout::SectorOffset(difat_list[d]);
    for (std::uint32_t i = 0; i < 127; ++i) {
      const std::uint32_t k = 109 + d * 127 + i;
      PutLe32(out, at + 4 * i, k < fat ? fat_list[k] : kFree);
    }
    PutLe32(out, at + 508, d + 1 < difat ? difat_list[d + 1] : kEnd);
  }
  for (std::uint32_t i = 0; i < fat; ++i) {
    for (std::uint32_t j = 0; j < 128; ++j) {
      PutLe32(out, CompoundLayout::SectorOffset(fat_list[i]) + 4 * j, table[i * 128 + j]);
    }
  }
  for (std::uint32_t i = 0; i < minifat_sectors * 128; ++i) {
    PutLe32(out, CompoundLayout::SectorOffset(minifat_start + i / 128) + 4 * (i % 128), minifat[i]);
  }
  for (std::size_t id = 0; id < flat.size(); ++id) {
    const Flat& f = flat[id];
    const std::uint64_t at = CompoundLayout::SectorOffset(dir_start) + 128 * id;
    const std::u16string name = id == 0 ? u"Root Entry" : f.node->name;
    if (name.size() > 31) throw std::invalid_argument("compound file: name longer than 31");
    for (std::size_t c = 0; c < name.size(); ++c) PutLe16(out, at + 2 * c, name[c]);
    PutLe16(out, at + 64, static_cast<std::uint16_t>((name.size() + 1) * 2));
    out[at + 66] = id == 0 ? 5 : (f.node->storage ? 1 : 2);
    out[at + 67] = 1;
    PutLe32(out, at + 68, f.left);
    PutLe32(out, at + 72, f.right);
    PutLe32(out, at + 76, f.child);
    std::memcpy(out.data() + at + 80, &f.node->clsid, 16);
    PutLe32(out, at + 116, f.node->storage && id != 0 ? 0 : f.start);
    PutLe32(out, at + 120, static_cast<std::uint32_t>(f.size));
  }
  // Unused directory slots stay empty entries.
  for (std::size_t id = flat.size(); id < dir_sectors * 4ull; ++id) {
    const std::uint64_t at = CompoundLayout::SectorOffset(dir_start) + 128 * id;
    PutLe32(out, at + 68, kNone);
    PutLe32(out, at + 72, kNone);
    PutLe32(out, at + 76, kNone);
  }
  if (layout) {
    layout->fat_sectors = fat_list;
    layout->directory_sector = dir_start;
    layout->start_sectors.clear();
    for (const Flat& f : flat) layout->start_sectors.push_back(f.start);
  }
  return out;
}

}  // namespace zun::tools
