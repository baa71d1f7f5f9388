// Writes compound files (version 3, 512-byte sectors): a tree of storages
// and streams, streams under 4096 bytes in the mini stream. Siblings are
// linked as a chain to the right, in the order given. The layout tells a
// test where each structure went, so that it can break one on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zun/rtl/guid.h"

namespace zun::tools {

struct CompoundNode {
  std::u16string name;
  bool storage = false;
  Guid clsid{};
  std::vector<std::uint8_t> data;  // streams
  std::vector<CompoundNode> children;

  static CompoundNode Stream(std::u16string name, std::vector<std::uint8_t> data) {
    CompoundNode node;
    node.name = std::move(name);
    node.data = std::move(data);
    return node;
  }
  static CompoundNode Storage(std::u16string name, std::vector<CompoundNode> children = {}) {
    CompoundNode node;
    node.name = std::move(name);
    node.storage = true;
    node.children = std::move(children);
    return node;
  }
};

struct CompoundLayout {
  static constexpr std::uint32_t kSectorSize = 512;
  std::vector<std::uint32_t> fat_sectors;
  std::uint32_t directory_sector = 0;  // the first; the directory is contiguous
  // By directory id: the root 0, then the nodes in pre-order.
  std::vector<std::uint32_t> start_sectors;

  static std::uint64_t SectorOffset(std::uint32_t sector) {
    return (static_cast<std::uint64_t>(sector) + 1) * kSectorSize;
  }
  std::uint64_t FatEntryOffset(std::uint32_t sector) const {
    return SectorOffset(fat_sectors[sector / 128]) + 4 * (sector % 128);
  }
  std::uint64_t EntryOffset(std::uint32_t id) const {
    return SectorOffset(directory_sector) + 128ull * id;
  }
};

// `root` is the root storage (its name is ignored: "Root Entry").
std::vector<std::uint8_t> WriteCompoundFile(const CompoundNode& root, CompoundLayout* layout = nullptr);

// Little-endian patches for crafted files.
void PutLe32(std::vector<std::uint8_t>& bytes, std::uint64_t offset, std::uint32_t value);
void PutLe16(std::vector<std::uint8_t>& bytes, std::uint64_t offset, std::uint16_t value);

}  // namespace zun::tools
