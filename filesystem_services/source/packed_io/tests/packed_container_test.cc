#include "filesystem_services/source/packed_io/packed_container.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

#include "tools/packed_encoder/packed_encoder.h"

// The largest block the test binary asked operator new for, so a test can
// see that a header's claim was refused before any buffer was sized to it.
static std::atomic<std::size_t> g_largest_new{0};

// The replacements pair with each other: malloc under new, free under delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  std::size_t seen = g_largest_new.load(std::memory_order_relaxed);
  while (size > seen && !g_largest_new.compare_exchange_weak(seen, size)) {
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace zun::filesystem_services::packed {
namespace {

using Bytes = std::vector<std::uint8_t>;
using tools::PackedBitWriter;

Bytes RandomBytes(std::size_t size, std::uint32_t seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng() % alphabet);
  return out;
}

void PutLe32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A container around an already scrambled unpacked form, made by hand.
Bytes Container(Bytes stream, std::uint32_t unpacked_size) {
  return tools::WrapStream(stream, unpacked_size);
}

int Read(Bytes container, PackedEntries& entries) {
  PackedEntry input{"in", std::move(container)};
  return ReadPackedContainer(input, entries);
}

TEST(PackedCrcTest, EqualsZlibCrc32AtEveryLengthAndAlignment) {
  const Bytes data = RandomBytes(4096 + 7, 1);
  for (std::size_t start : {0, 1, 3, 7}) {
    for (std::size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 1000, 4096}) {
      const auto expected = crc32(0, data.data() + start, static_cast<uInt>(length));
      EXPECT_EQ(ComputeCrc32(data.data() + start, length), expected) << start << "+" << length;
    }
  }
  EXPECT_EQ(ComputeCrc32(nullptr, 10), 0u);
}

TEST(PackedContainerTest, RandomEntriesRoundTrip) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    PackedEntries in;
    const int count = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < count; ++i) {
      const int alphabet = (i % 2) ? 256 : 3;  // incompressible and highly repetitive
      in.push_back({"file" + std::to_string(i), RandomBytes(rng() % 70000, seed * 10 + i, alphabet)});
    }
    PackedEntries out;
    ASSERT_EQ(Read(tools::MakeContainer(in), out), 0) << seed;
    ASSERT_EQ(out.size(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
      EXPECT_EQ(out[i].name, in[i].name);
      EXPECT_EQ(out[i].data, in[i].data);
    }
  }
}

TEST(PackedContainerTest, LongRunsUseEveryMatchForm) {
  Bytes data(300000, 'a');
  for (std::size_t i = 0; i < data.size(); i += 977) data[i] = static_cast<std::uint8_t>(i);
  PackedEntries out;
  ASSERT_EQ(Read(tools::MakeContainer(PackedEntries{{"runs", data}}), out), 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].data, data);
}

// Streams written bit by bit, checked against what they must decode to.
struct DecodeCase {
  const char* name;
  void (*write)(PackedBitWriter&);
  Bytes expected;  // empty with `fails`
  bool fails = false;
};

TEST(PackedDecodeTest, HandWrittenStreams) {
  const DecodeCase cases[] = {
      {"end marker alone", [](PackedBitWriter& w) { w.End(); }, {}},
      {"short match of distance 1 and length 5 repeats the last byte",
       [](PackedBitWriter& w) { w.Literal('x'); w.ShortMatch(5, 1); w.End(); },
       Bytes(6, 'x')},
      {"a long match with n = 1 copies nothing",
       [](PackedBitWriter& w) { w.Literal('a'); w.Skip(); w.Literal('b'); w.End(); },
       {'a', 'b'}},
      {"long match in the length-byte form",
       [](PackedBitWriter& w) { w.Literal('a'); w.Literal('b'); w.LongMatch(4, 2, true); w.End(); },
       {'a', 'b', 'a', 'b', 'a', 'b'}},
      {"the control word after the sixteenth bit stands behind the data read so far",
       [](PackedBitWriter& w) { for (int i = 0; i < 40; ++i) w.Literal(static_cast<std::uint8_t>(i)); w.End(); },
       [] { Bytes b; for (int i = 0; i < 40; ++i) b.push_back(static_cast<std::uint8_t>(i)); return b; }()},
      {"a match before the start", [](PackedBitWriter& w) { w.Literal('a'); w.ShortMatch(2, 2); w.End(); },
       {}, true},
      {"no end marker", [](PackedBitWriter& w) { w.Literal('a'); }, {}, true},
  };
  for (const auto& c : cases) {
    PackedBitWriter w;
    c.write(w);
    const Bytes stream = w.Finish();
    Bytes out(64);
    const auto written = DecodePackedStream(stream, out);
    if (c.fails) {
      EXPECT_FALSE(written) << c.name;
      continue;
    }
    ASSERT_TRUE(written) << c.name;
    out.resize(*written);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(PackedDecodeTest, NeverWritesPastTheOutputNorReadsPastTheStream) {
  PackedBitWriter w;
  w.Literal('a');
  w.ShortMatch(5, 1);
  w.End();
  const Bytes stream = w.Finish();
  Bytes small(3);
  EXPECT_FALSE(DecodePackedStream(stream, small));
  for (std::size_t cut = 0; cut < stream.size(); ++cut) {
    Bytes out(64);
    EXPECT_FALSE(DecodePackedStream(std::span(stream.data(), cut), out)) << cut;
  }
}

// One entry "n" of "data", unscrambled bytes as they stand in the container.
Bytes OneEntry() {
  return tools::LayOutEntries(PackedEntries{{"n", {'d', 'a', 't', 'a'}}});
}

Bytes Scrambled(Bytes unpacked) {
  for (auto& b : unpacked) b ^= kScrambleByte;
  return unpacked;
}

struct ContainerCase {
  const char* name;
  Bytes container;
  int expected;
  std::size_t entries = 0;
};

TEST(PackedContainerTest, TheFormatsRules) {
  const Bytes good = tools::MakeContainer(OneEntry());
  auto with = [&](std::size_t at, std::uint32_t v) {
    Bytes c = good;
    PutLe32(c, at, v);
    return c;
  };
  Bytes short_by_one = [] {
    Bytes u = Scrambled(OneEntry());
    return Container(tools::PackStream(u), static_cast<std::uint32_t>(u.size() + 1));
  }();
  Bytes extra = good;
  extra.insert(extra.end(), {1, 2, 3});
  Bytes bad_crc = good;
  bad_crc.back() ^= 1;
  Bytes empty = Container(tools::PackStream({}), 0);
  Bytes sizes_one_short = [] {
    Bytes u = tools::LayOutEntries(PackedEntries{{"a", {1}}, {"b", {2, 3}}});
    u.pop_back();  // the second entry claims one byte more than there is
    return tools::MakeContainer(u);
  }();
  Bytes second_not_file = [] {
    Bytes u = tools::LayOutEntries(PackedEntries{{"a", {1}}, {"b", {2}}});
    u[14] = 'X';  // tag of the second entry (the first is 14 bytes)
    return tools::MakeContainer(u);
  }();
  Bytes trailing = [] {
    Bytes u = OneEntry();
    u.insert(u.end(), {0, 0, 0});  // too short for another entry header
    return tools::MakeContainer(u);
  }();
  const ContainerCase cases[] = {
      {"valid", good, 0, 1},
      {"bytes after the packed stream are ignored", extra, 0, 1},
      {"end marker alone, unpacked size 0", empty, 0, 0},
      {"shorter than the header", Bytes(good.begin(), good.begin() + 23), 1},
      {"wrong magic", with(0, 0x455A5154), 1},
      {"version 2", with(4, 2), 1},
      {"packed size past the input", with(16, static_cast<std::uint32_t>(good.size() - 23)), 1},
      {"checksum", bad_crc, 1},
      {"decodes to one byte fewer than the unpacked size", short_by_one, 1},
      {"entries one byte short of their sizes", sizes_one_short, 1, 1},
      {"second tag not FILE", second_not_file, 1, 1},
      {"bytes left after the last entry", trailing, 1, 1},
  };
  for (const auto& c : cases) {
    PackedEntries out;
    EXPECT_EQ(Read(c.container, out), c.expected) << c.name;
    EXPECT_EQ(out.size(), c.entries) << c.name;
  }
}

TEST(PackedContainerTest, InputIsCutToTheHeaderAndPackedStream) {
  Bytes c = tools::MakeContainer(OneEntry());
  const std::size_t whole = c.size();
  c.insert(c.end(), 10, 0);
  c[whole - 1] ^= 1;  // checksum fails after the cut
  PackedEntry input{"in", c};
  PackedEntries out;
  EXPECT_EQ(ReadPackedContainer(input, out), 1);
  EXPECT_EQ(input.data.size(), whole);
}

TEST(PackedContainerTest, AClaimOfFourGibibytesIsRefusedBeforeAllocating) {
  Bytes stream = RandomBytes(76, 5);
  Bytes c = Container(stream, 0xFFFFFFFFu);
  ASSERT_EQ(c.size(), 100u);
  g_largest_new = 0;
  PackedEntries out;
  EXPECT_EQ(Read(c, out), 1);
  EXPECT_LT(g_largest_new.load(), 4096u);
  // Within 256 MiB but more than the layout can expand 76 bytes to.
  EXPECT_EQ(Read(Container(stream, 79 * 76 + 1), out), 1);
  EXPECT_LT(g_largest_new.load(), 8192u);
}

TEST(PackedContainerTest, ReadPackedFileReadsTheWholeFile) {
  const std::string path = ::testing::TempDir() + "packed_file_test.sqz";
  const Bytes data = RandomBytes(100000, 9, 16);
  const Bytes c = tools::MakeContainer(PackedEntries{{"big", data}});
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(c.data(), 1, c.size(), f);
  std::fclose(f);
  PackedEntries out;
  ASSERT_EQ(ReadPackedFile(path, out), 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].data, data);
  EXPECT_EQ(ReadPackedFile(path + ".missing", out), 1);
  EXPECT_EQ(ReadPackedFile("", out), 1);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace zun::filesystem_services::packed
