// The signature graph that the scanner walks: node references and the packed
// little-endian records of the five node kinds.
//
// A reference is 16 bits: bits 15..13 the kind, bits 12..0 the record's
// index in that kind's table; 0xFFFF names no node. The graph has no cycles
// and one fork node, its root, so every walk ends.
#pragma once

#include <cstdint>

namespace zun::format_recognizer::signature_scanner {

using NodeRef = std::uint16_t;
inline constexpr NodeRef kNoNode = 0xFFFF;

enum NodeKind : std::uint16_t {
  kResultNode = 0,     // 000
  kForkNode = 1,       // 001
  kByteTableNode = 2,  // 010
  kSequenceNode = 4,   // 100
  kBytePairNode = 6,   // 110
};

constexpr NodeRef MakeRef(NodeKind kind, std::uint16_t index) noexcept {
  return static_cast<NodeRef>((kind << 13) | (index & 0x1FFF));
}
constexpr std::uint16_t KindOf(NodeRef ref) noexcept { return ref >> 13; }
constexpr std::uint16_t IndexOf(NodeRef ref) noexcept { return ref & 0x1FFF; }

// A format reached; the walk goes on at `next` without consuming a byte.
struct ResultRecord {
  std::uint32_t formatId;
  std::uint8_t confidence;  // 0 to 100
  std::uint8_t reserved;
  NodeRef next;  // kNoNode ends the path
};
static_assert(sizeof(ResultRecord) == 8);

// One start of a run; the run ends at the first record whose node is kNoNode.
struct ForkRecord {
  std::uint64_t start;  // offset from the start of the data
  NodeRef node;
  std::uint8_t reserved[6];
};
static_assert(sizeof(ForkRecord) == 16);

// The next node by the value of the data byte; kNoNode: no match.
struct ByteTable {
  NodeRef next[256];
};
static_assert(sizeof(ByteTable) == 512);

inline constexpr std::uint8_t kSkipOnly = 0x80;

// Skips bits 6..0 bytes, then (unless kSkipOnly is set) compares `length`
// pattern bytes.
struct SequenceRecord {
  std::uint8_t skipAndFlag;
  std::uint8_t length;
  NodeRef next;  // never kNoNode
  std::uint32_t pattern;  // offset of the pattern in the data's pattern bytes
};
static_assert(sizeof(SequenceRecord) == 8);

struct BytePairRecord {
  std::uint8_t first;
  std::uint8_t second;
  NodeRef nextFirst;
  NodeRef nextSecond;
};
static_assert(sizeof(BytePairRecord) == 6);

struct SignatureData {
  NodeRef root;
  const ForkRecord* forks;
  const BytePairRecord* pairs;
  const ByteTable* tables;
  const SequenceRecord* sequences;
  const ResultRecord* results;
  const std::uint8_t* patterns;
};

}  // namespace zun::format_recognizer::signature_scanner
