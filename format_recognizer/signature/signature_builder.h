// Compiles a list of signatures into the scanner's graph at compile time:
// a trie over (bytes skipped, byte expected) steps from two start offsets,
// whose shared beginnings share nodes. A trie node with many branches
// becomes a byte table, with two a byte pair; a run of single branches
// becomes one sequence compare; a signature that ends where a longer one
// goes on leaves a result node in the middle of the path.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "format_recognizer/core/agent.h"
#include "format_recognizer/signature/signature_data.h"

namespace zun::format_recognizer::signature_scanner {

// Bytes expected at an offset of the data, as hexadecimal pairs ("7F 45").
struct Condition {
  std::uint16_t offset = 0;
  std::string_view hex;
};

struct Signature {
  std::uint32_t formatId;
  std::uint32_t subformat;
  std::uint8_t confidence;
  // Insert stops at the first empty entry, so conditions must fill the array from the front.
  std::array<Condition, 3> conditions;  // ascending offsets; empty hex ends the list
};

namespace builder {

// The index of an offset here is also the number of its root node in the trie and its place in the
// fork run. The run needs one more record for its end, so kMaxForks = 4 leaves room for three
// offsets.
inline constexpr std::uint64_t kStartOffsets[] = {0, 4};

// Fails the build: called only in constant evaluation.
inline void Fail(const char*) {}
// Fail is not constexpr, so reaching it makes the expression no longer a constant one and the
// compiler stops there. The loop wrapper makes the macro a single statement, usable after an
// unbraced if.
#define ZUN_SIGNATURE_REQUIRE(condition, why) \
  do {                                        \
    if (!(condition)) ::zun::format_recognizer::signature_scanner::builder::Fail(why); \
  } while (false)

constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes of one condition.
struct Bytes {
  std::uint8_t at[32] = {};
  std::size_t size = 0;
};
// "7F 45" gives 7 * 16 + 15 = 127, skips the space, then gives 4 * 16 + 5 = 69. Spaces between
// pairs are optional, but one inside a pair fails the build.
constexpr Bytes Parse(std::string_view hex) {
  Bytes bytes;
  for (std::size_t i = 0; i < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    // The length test comes first, so a lone last digit is refused before the character after it
    // is read.
    ZUN_SIGNATURE_REQUIRE(i + 1 < hex.size() && HexDigit(hex[i]) >= 0 && HexDigit(hex[i + 1]) >= 0,
                          "a byte is two hexadecimal digits");
    ZUN_SIGNATURE_REQUIRE(bytes.size < sizeof bytes.at, "condition too long");
    bytes.at[bytes.size++] = static_cast<std::uint8_t>(HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1]));
    i += 2;
  }
  return bytes;
}

// Where the signature's last expected byte ends.
constexpr std::uint32_t EndOf(const Signature& s) {
  // Conditions ascend, so the last non-empty one decides: two bytes at offset 4 end at 6.
  std::uint32_t end = 0;
  for (const Condition& c : s.conditions)
    if (!c.hex.empty()) end = c.offset + static_cast<std::uint32_t>(Parse(c.hex).size);
  return end;
}

inline constexpr std::size_t kMaxTrie = 1024;
inline constexpr std::size_t kMaxResultsPerNode = 4;

// One step of a path: pass over skip bytes, then expect byte. Children form a linked list of
// indices into Trie::nodes, with -1 as its end. The roots are starting points only, and their skip
// and byte are not used.
struct TrieNode {
  std::uint8_t skip = 0;
  std::uint8_t byte = 0;
  int firstChild = -1;
  int nextSibling = -1;
  std::size_t resultCount = 0;
  std::uint32_t formats[kMaxResultsPerNode] = {};
  std::uint8_t confidences[kMaxResultsPerNode] = {};
};

struct Trie {
  TrieNode nodes[kMaxTrie];
  std::size_t count = std::size(kStartOffsets);  // one root per start offset

  // Returns the child for this step, making it if needed. Both skip and byte must agree for a node
  // to be shared. A new child goes to the end of the list, so siblings keep the order of the
  // signatures.
  constexpr int Child(int parent, std::uint8_t skip, std::uint8_t byte) {
    int last = -1;
    for (int c = nodes[parent].firstChild; c != -1; c = nodes[c].nextSibling) {
      if (nodes[c].skip == skip && nodes[c].byte == byte) return c;
      last = c;
    }
    ZUN_SIGNATURE_REQUIRE(count < kMaxTrie, "trie too large");
    const int made = static_cast<int>(count++);
    nodes[made].skip = skip;
    nodes[made].byte = byte;
    if (last == -1)
      nodes[parent].firstChild = made;
    else
      nodes[last].nextSibling = made;
    return made;
  }

  // Traced for "AA BB" at 0 and "CC" at 6: the steps are (0, AA) and (0, BB), the cursor stands at
  // 2, and the last step is (6 - 2 = 4, CC).
  constexpr void Insert(const Signature& s) {
    const std::uint16_t first = s.conditions[0].offset;
    int start = -1;
    for (std::size_t i = 0; i < std::size(kStartOffsets); ++i)
      if (kStartOffsets[i] == first) start = static_cast<int>(i);
    ZUN_SIGNATURE_REQUIRE(start >= 0, "a signature begins at a start offset");
    int at = start;
    std::uint32_t cursor = first;
    for (const Condition& c : s.conditions) {
      if (c.hex.empty()) break;
      ZUN_SIGNATURE_REQUIRE(c.offset >= cursor, "conditions ascend and do not overlap");
      std::uint32_t skip = c.offset - cursor;
      const Bytes bytes = Parse(c.hex);
      for (std::size_t i = 0; i < bytes.size; ++i) {
        // The skip later shares one byte with the kSkipOnly flag, which is why it has to stay
        // small.
        ZUN_SIGNATURE_REQUIRE(skip < 0x80, "skip too long");
        at = Child(at, static_cast<std::uint8_t>(skip), bytes.at[i]);
        // Only the first byte of a condition carries the gap; the rest follow directly.
        skip = 0;
      }
      cursor = c.offset + static_cast<std::uint32_t>(bytes.size);
    }
    TrieNode& end = nodes[at];
    ZUN_SIGNATURE_REQUIRE(end.resultCount < kMaxResultsPerNode, "too many results on one match");
    // Signatures with the same bytes end at the same node and are kept side by side, in list
    // order.
    end.formats[end.resultCount] = s.formatId;
    end.confidences[end.resultCount] = s.confidence;
    ++end.resultCount;
  }
};

inline constexpr std::size_t kMaxResults = 128, kMaxForks = 4, kMaxTables = 16,
                             kMaxSequences = 160, kMaxPairs = 48, kMaxPatternBytes = 640;

// Each count is the next free slot of its array. Records are only appended, so an index handed out
// in a NodeRef stays valid while the graph grows.
struct Graph {
  NodeRef root = kNoNode;
  ResultRecord results[kMaxResults] = {};
  ForkRecord forks[kMaxForks] = {};
  ByteTable tables[kMaxTables] = {};
  SequenceRecord sequences[kMaxSequences] = {};
  BytePairRecord pairs[kMaxPairs] = {};
  std::uint8_t patterns[kMaxPatternBytes] = {};
  std::size_t resultCount = 0, forkCount = 0, tableCount = 0, sequenceCount = 0, pairCount = 0,
              patternBytes = 0;
};

// Turns the trie into records, depth first. It keeps a reference to the trie, which must outlive
// it.
class GraphBuilder {
 public:
  constexpr explicit GraphBuilder(const Trie& trie) : trie_(trie) {}

  constexpr Graph Build() {
    // The fork records must lie next to each other, since the root names only the first. They are
    // all reserved before the branches are built: for two offsets, records 0 and 1 hold the starts
    // and record 2, with kNoNode, ends the run.
    const std::size_t run = graph_.forkCount;
    for (std::size_t i = 0; i < std::size(kStartOffsets); ++i) {
      ZUN_SIGNATURE_REQUIRE(graph_.forkCount < kMaxForks, "fork run too long");
      // The node is filled in below; the start is fixed now.
      graph_.forks[graph_.forkCount++].start = kStartOffsets[i];
    }
    ZUN_SIGNATURE_REQUIRE(graph_.forkCount < kMaxForks, "fork run too long");
    graph_.forks[graph_.forkCount++].node = kNoNode;
    for (std::size_t i = 0; i < std::size(kStartOffsets); ++i)
      graph_.forks[run + i].node = Branches(static_cast<int>(i));
    graph_.root = MakeRef(kForkNode, static_cast<std::uint16_t>(run));
    return graph_;
  }

 private:
  // The results of trie node `n`, then its branches.
  constexpr NodeRef After(int n) {
    // Works backwards, because each record stores the reference to what follows it. With results A
    // and B, B is made first and points to the branches, then A points to B, so a walk meets A,
    // then B, then the longer signatures.
    NodeRef next = Branches(n);
    const TrieNode& node = trie_.nodes[n];
    for (std::size_t i = node.resultCount; i-- > 0;) {
      ZUN_SIGNATURE_REQUIRE(graph_.resultCount < kMaxResults, "too many results");
      const std::size_t index = graph_.resultCount++;
      graph_.results[index] = {node.formats[i], node.confidences[i], 0, next};
      next = MakeRef(kResultNode, static_cast<std::uint16_t>(index));
    }
    return next;
  }

  // Picks the record by the number of children: none gives kNoNode, one a sequence, two a byte
  // pair, three or more a byte table.
  constexpr NodeRef Branches(int n) {
    const int first = trie_.nodes[n].firstChild;
    if (first == -1) return kNoNode;
    const std::uint8_t skip = trie_.nodes[first].skip;
    std::size_t count = 0;
    for (int c = first; c != -1; c = trie_.nodes[c].nextSibling) {
      // A pair or table looks at one position of the data, so all siblings must lie at the same
      // distance. Two signatures that share a beginning and then go on after different gaps are
      // refused here.
      ZUN_SIGNATURE_REQUIRE(trie_.nodes[c].skip == skip, "branches of one node skip alike");
      ++count;
    }
    if (count == 1) return Run(first, skip);
    NodeRef dispatch;
    if (count == 2) {
      const int second = trie_.nodes[first].nextSibling;
      ZUN_SIGNATURE_REQUIRE(graph_.pairCount < kMaxPairs, "too many byte pairs");
      // The slot is taken before After runs, as the subtrees may add pairs of their own and must
      // not get the same index.
      const std::size_t index = graph_.pairCount++;
      const NodeRef a = After(first), b = After(second);
      graph_.pairs[index] = {trie_.nodes[first].byte, trie_.nodes[second].byte, a, b};
      dispatch = MakeRef(kBytePairNode, static_cast<std::uint16_t>(index));
    } else {
      ZUN_SIGNATURE_REQUIRE(graph_.tableCount < kMaxTables, "too many byte tables");
      const std::size_t index = graph_.tableCount++;
      // Bytes without a branch have to lead nowhere, so the whole table is set to kNoNode before
      // the children are entered.
      for (NodeRef& entry : graph_.tables[index].next) entry = kNoNode;
      for (int c = first; c != -1; c = trie_.nodes[c].nextSibling) {
        const NodeRef next = After(c);
        graph_.tables[index].next[trie_.nodes[c].byte] = next;
      }
      dispatch = MakeRef(kByteTableNode, static_cast<std::uint16_t>(index));
    }
    if (skip == 0) return dispatch;
    // Pair and table records have no room for a gap, so a sequence of length 0 in front of them
    // does the skipping.
    return Sequence(static_cast<std::uint8_t>(skip | kSkipOnly), 0, 0, dispatch);
  }

  // A run of single branches from `n` on, compared as one pattern.
  constexpr NodeRef Run(int n, std::uint8_t skip) {
    // The bytes of this pattern are all written before After can start another run, which keeps
    // them contiguous from this position.
    const std::size_t pattern = graph_.patternBytes;
    std::size_t length = 0;
    int at = n;
    for (;;) {
      ZUN_SIGNATURE_REQUIRE(graph_.patternBytes < kMaxPatternBytes, "too many pattern bytes");
      graph_.patterns[graph_.patternBytes++] = trie_.nodes[at].byte;
      ++length;
      const TrieNode& node = trie_.nodes[at];
      // A result must be delivered right here, so the compare can't run on past it.
      if (node.resultCount != 0 || node.firstChild == -1) break;
      const int child = node.firstChild;
      // A fork or a gap needs a record of its own, which Branches makes when After is called
      // below.
      if (trie_.nodes[child].nextSibling != -1 || trie_.nodes[child].skip != 0) break;
      at = child;
    }
    // The length is stored in one byte.
    ZUN_SIGNATURE_REQUIRE(length < 256, "pattern too long");
    const NodeRef next = After(at);
    // Insert puts a result at the end of each path, so a run that leads to nothing means a broken
    // trie.
    ZUN_SIGNATURE_REQUIRE(next != kNoNode, "a path ends in a result");
    return Sequence(skip, static_cast<std::uint8_t>(length), static_cast<std::uint32_t>(pattern),
                    next);
  }

  constexpr NodeRef Sequence(std::uint8_t skip_and_flag, std::uint8_t length,
                             std::uint32_t pattern, NodeRef next) {
    ZUN_SIGNATURE_REQUIRE(graph_.sequenceCount < kMaxSequences, "too many sequences");
    const std::size_t index = graph_.sequenceCount++;
    graph_.sequences[index] = {skip_and_flag, length, next, pattern};
    return MakeRef(kSequenceNode, static_cast<std::uint16_t>(index));
  }

  const Trie& trie_;
  Graph graph_;
};

template <std::size_t N>
constexpr Graph BuildGraph(const Signature (&signatures)[N]) {
  Trie trie;
  for (const Signature& s : signatures) trie.Insert(s);
  return GraphBuilder(trie).Build();
}

// The number of distinct (format, subformat) pairs.
template <std::size_t N>
constexpr std::size_t CountDescriptors(const Signature (&signatures)[N]) {
  // A pair is counted at its first appearance only, by looking back over the earlier signatures.
  std::size_t count = 0;
  for (std::size_t i = 0; i < N; ++i) {
    bool seen = false;
    for (std::size_t j = 0; j < i; ++j)
      seen = seen || (signatures[j].formatId == signatures[i].formatId &&
                      signatures[j].subformat == signatures[i].subformat);
    if (!seen) ++count;
  }
  return count;
}

// One descriptor per (format, subformat): the ends of its shortest and
// longest signature and its best confidence; ascending by format, then
// subformat.
template <std::size_t kCount, std::size_t N>
constexpr std::array<FormatDescriptor, kCount> BuildDescriptors(const Signature (&signatures)[N]) {
  // kCount should be the value of CountDescriptors. Smaller, and the write past the end stops
  // constant evaluation; larger, and zeroed entries stay at the end, as the sort covers only the
  // filled ones.
  std::array<FormatDescriptor, kCount> table{};
  std::size_t count = 0;
  for (const Signature& s : signatures) {
    // Two signatures of one pair that end at 4 and 12 with confidences 60 and 90 merge into
    // minimumSize 4, bytesWanted 12 and accuracy 90.
    const std::uint32_t end = EndOf(s);
    std::size_t i = 0;
    while (i < count && (table[i].formatId != s.formatId || table[i].subformat != s.subformat)) ++i;
    if (i == count) {
      table[count++] = {s.formatId, s.subformat, end, end, 0, s.confidence, 0};
      continue;
    }
    if (end < table[i].minimumSize) table[i].minimumSize = end;
    if (end > table[i].bytesWanted) table[i].bytesWanted = end;
    if (s.confidence > table[i].accuracy) table[i].accuracy = s.confidence;
  }
  // Insertion sort: the entries before i are already in order, so the inner loop can stop at the
  // first pair that is.
  for (std::size_t i = 1; i < count; ++i)
    for (std::size_t j = i; j > 0; --j) {
      const FormatDescriptor& a = table[j - 1];
      const FormatDescriptor& b = table[j];
      if (a.formatId < b.formatId || (a.formatId == b.formatId && a.subformat <= b.subformat))
        break;
      const FormatDescriptor swap = table[j - 1];
      table[j - 1] = table[j];
      table[j] = swap;
    }
  return table;
}

}  // namespace builder
}  // namespace zun::format_recognizer::signature_scanner
