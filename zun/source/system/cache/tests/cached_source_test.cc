/*
 * Drives cached sources from a single thread over real files in a temporary directory and checks
 * the bytes they return, the files they leave and the lines they trace. Each test sets the
 * manager's limits first, because these decide whether a sector gets a block in memory or a
 * request goes straight to the stream. Trace lines and stream call counts show which road was
 * taken, since both roads can return the same bytes. Changed sectors may live only in memory, so
 * files are compared after a Close or a Flush, unless the point is that nothing has been written
 * yet.
 */
#include "zun/source/system/cache/cached_source.h"

#include <gtest/gtest.h>

#include <sstream>

#include "zun/rtl/sync/tests/check_recorder.h"
#include "zun/source/system/cache/tests/cache_test_support.h"

namespace zun::cache_testing {
namespace {

constexpr std::uint32_t kSector = 4096;

using SourceTest = CacheTest;

// Limits under which a source works from memory, or only through its
// fallback (no block is ever granted).
struct Mode {
  const char* name;
  // With 0 no block fits, so each request goes to the stream. 1 << 20 has room for 256 sectors of
  // 4096 bytes, far more than the tests that loop over the modes touch.
  std::uint32_t high;
  const char* trace;  // a line the mode must leave
};
// The colon in ": load " matters: a "fallback load from" line does not contain it, so direct reads
// cannot pass for cached ones.
constexpr Mode kModes[] = {{"cached", 1 << 20, ": load "}, {"direct", 0, "fallback"}};

TEST_F(SourceTest, ReadStopsAtTheEndOfTheData) {
  std::mt19937_64 random(10);
  const auto bytes = RandomBytes(random, kSector);
  for (const Mode& mode : kModes) {
    SetLimits(0, mode.high);
    OpenSource s = Open(mode.name, bytes, kSector);
    result_t r;
    // The data ends at 4096, so of the 10 bytes asked for at 4090 only 6 exist. A short result is
    // still a success.
    const auto read = ReadBytes(s.source.get(), 4090, 10, &r);
    EXPECT_EQ(r, results::kOk) << mode.name;
    EXPECT_EQ(read, std::vector<std::uint8_t>(bytes.begin() + 4090, bytes.end())) << mode.name;
    // A start exactly at the end is no error either: it gives no bytes and kOk.
    EXPECT_TRUE(ReadBytes(s.source.get(), 4096, 10, &r).empty()) << mode.name;
    EXPECT_EQ(r, results::kOk);
    // This position is 2^64 - 5, and adding the 10 bytes wraps around to 5. An end computed that
    // way would seem to lie inside the data.
    EXPECT_TRUE(ReadBytes(s.source.get(), ~std::uint64_t{0} - 4, 10, &r).empty()) << mode.name;
    EXPECT_EQ(r, results::kOk);
    // Without this check a mode could take the other road and still return the right bytes.
    EXPECT_GT(CountLines(locator_.tracer, mode.trace), 0u) << mode.name;
  }
}

TEST_F(SourceTest, WriteBeyondTheEndLeavesZerosBefore) {
  for (const Mode& mode : kModes) {
    SetLimits(0, mode.high);
    OpenSource s = Open(mode.name, {}, kSector);
    // Position 10000 lies in the third sector (8192 to 12287) of an empty file, so two whole
    // sectors and the start of the third have no data behind them and must read as zeros.
    ASSERT_EQ(WriteBytes(s.source.get(), 10000, {0x77}), results::kOk) << mode.name;
    std::uint64_t size = 0;
    ASSERT_EQ(s->GetSize(&size), results::kOk);
    EXPECT_EQ(size, 10001u) << mode.name;
    std::vector<std::uint8_t> expected(10001, 0);
    expected[10000] = 0x77;
    // 20000 bytes are asked for, but the result must stop at the new size of 10001.
    EXPECT_EQ(ReadBytes(s.source.get(), 0, 20000), expected) << mode.name;
    s.Close();
    EXPECT_EQ(ReadWholeFile(s.path), expected) << mode.name;
  }
}

TEST_F(SourceTest, SourceWithoutBlocksReadsThroughItsStream) {
  // The hog keeps the only block as private; the others get none.
  SetLimits(0, kSector);
  std::mt19937_64 random(11);
  OpenSource hog = Open("hog", RandomBytes(random, kSector), kSector, 1);
  // The read makes the hog load its sector, so the block is taken before the other two sources ask
  // for one.
  ASSERT_EQ(ReadBytes(hog.source.get(), 0, 1).size(), 1u);
  const auto bytes = RandomBytes(random, 3 * kSector);
  OpenSource plain = Open("plain", bytes, kSector);
  OpenSource whole = Open("whole", bytes, kSector, 0, kCachedSourceWholeSectors);

  result_t r;
  // The range 100 to 8292 touches three sectors, in pieces of 3996, 4096 and 100 bytes.
  EXPECT_EQ(ReadBytes(plain.source.get(), 100, 2 * kSector, &r),
            std::vector<std::uint8_t>(bytes.begin() + 100, bytes.begin() + 100 + 2 * kSector));
  EXPECT_EQ(r, results::kOk);
  // The fallback stops at the sector's end: 4096 - 100 = 3996 bytes for the first piece.
  EXPECT_EQ(CountLines(locator_.tracer, "fallback load from 100, 3996 bytes"), 1u);
  EXPECT_TRUE(plain.impl->ResidentSectors().empty());

  // A source in whole-sector mode must not read part of a sector from the stream, so without a
  // block the request fails instead of falling back.
  EXPECT_TRUE(ReadBytes(whole.source.get(), 100, 10, &r).empty());
  EXPECT_EQ(r, results::kOutOfMemory);
  EXPECT_EQ(WriteBytes(whole.source.get(), 0, {1, 2, 3}), results::kOutOfMemory);
  whole.Close();
  // The refused write must not have reached the file in part.
  EXPECT_EQ(ReadWholeFile(whole.path), bytes);
}

TEST_F(SourceTest, ClosingWritesDirtySectorsUnlessAskedNotTo) {
  SetLimits(0, 1 << 20);
  std::mt19937_64 random(12);
  const auto bytes = RandomBytes(random, 2 * kSector);
  const std::vector<std::uint8_t> changed(300, 0xC3);
  for (std::uint32_t flags : {0u, kCachedSourceNoWriteBackOnClose}) {
    OpenSource s = Open("f" + std::to_string(flags), bytes, kSector, 0, flags);
    // The 300 bytes cover 3996 to 4295: the last 100 bytes of sector 0 and the first 200 of sector
    // 1, so closing has two dirty sectors to deal with.
    ASSERT_EQ(WriteBytes(s.source.get(), kSector - 100, changed), results::kOk);
    EXPECT_EQ(ReadWholeFile(s.path), bytes) << "written before closing";
    s.Close();
    auto expected = bytes;
    // With the flag set the change is meant to be lost, and the file keeps its first contents.
    if (flags == 0) std::copy(changed.begin(), changed.end(), expected.begin() + kSector - 100);
    EXPECT_EQ(ReadWholeFile(s.path), expected) << flags;
  }
}

TEST_F(SourceTest, DirtySectorBeyondTheSizeIsDroppedWhenSwappedOut) {
  SetLimits(0, kSector);  // one block: every new sector swaps the last out
  std::mt19937_64 random(13);
  const auto bytes = RandomBytes(random, 2 * kSector);
  OpenSource s = Open("s", bytes, kSector);
  ASSERT_EQ(WriteBytes(s.source.get(), kSector + 10, {9, 9, 9}), results::kOk);
  // The new end lies below sector 1, which starts at 4096 and is still dirty in the only block.
  ASSERT_EQ(s->SetSize(4000), results::kOk);
  ASSERT_EQ(ReadBytes(s.source.get(), 0, 10).size(), 10u);
  EXPECT_EQ(CountLines(locator_.tracer, ": swap 4096->0, dirty"), 1u);
  // Writing the dropped sector back would have made the stream longer than the size just set, so
  // no write at all may reach it.
  EXPECT_EQ(s.file->writes(), 0);
  EXPECT_EQ(s.impl->ResidentSectors(), (std::vector<std::uint64_t>{0}));
  std::uint64_t size = 0;
  s->GetSize(&size);
  EXPECT_EQ(size, 4000u);
  s.Close();
  // The smaller size is the source's own view here; the file keeps its 8192 bytes even after
  // closing.
  EXPECT_EQ(ReadWholeFile(s.path), bytes);
}

TEST_F(SourceTest, SwapTakesTheBlockNearestTheMiddle) {
  SetLimits(0, kSector);
  std::mt19937_64 random(14);
  const auto bytes = RandomBytes(random, 3 * kSector);
  OpenSource s = Open("s", bytes, kSector);
  ASSERT_EQ(ReadBytes(s.source.get(), 2 * kSector, 1).size(), 1u);
  // Table of three, only sector 2 resident: 1 and 0 are looked at, then 2.
  EXPECT_EQ(ReadBytes(s.source.get(), 0, kSector),
            std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + kSector));
  // The line names the old and the new position: the block of sector 2, at 8192, now holds sector
  // 0.
  EXPECT_EQ(CountLines(locator_.tracer, ": swap 8192->0"), 1u);
  EXPECT_EQ(s.impl->ResidentSectors(), (std::vector<std::uint64_t>{0}));
}

// The sectors a read covers whole and the cache lacks come in one stream
// read per run of them; a sector the read covers in part, or one already
// cached, ends the run. Every sector still traces its load.
TEST_F(SourceTest, MissingSectorsOfOneReadComeInOneStreamReadPerRun) {
  SetLimits(0, 1 << 20);
  std::mt19937_64 random(21);
  const auto bytes = RandomBytes(random, 16 * kSector);
  const auto part = [&](std::uint64_t from, std::uint64_t n) {
    return std::vector<std::uint8_t>(bytes.begin() + from, bytes.begin() + from + n);
  };
  struct Case {
    const char* name;
    std::uint64_t cached_first;  // a sector read alone first, or ~0
    std::uint64_t position, size;
    int reads;
  };
  // With sector 5 cached, the runs are 0 to 4 and 6 to 15, so two reads. The partial case covers
  // bytes 10 to 12297: sectors 0 and 3 only in part, each with a read of its own, and sectors 1
  // and 2 together in one, so three.
  const Case cases[] = {
      {"whole file", ~std::uint64_t{0}, 0, 16 * kSector, 1},
      {"around a cached sector", 5, 0, 16 * kSector, 2},
      {"partial ends", ~std::uint64_t{0}, 10, 3 * kSector, 3},
      {"one sector", ~std::uint64_t{0}, kSector, kSector, 1},
  };
  for (const Case& c : cases) {
    OpenSource s = Open(c.name, bytes, kSector);
    if (c.cached_first != ~std::uint64_t{0})
      ASSERT_EQ(ReadBytes(s.source.get(), c.cached_first * kSector, 1).size(), 1u);
    // Counted from here on, because the read of the cached sector has already used the stream, and
    // the tracer still holds the lines of the earlier cases.
    const int before = s.file->reads();
    const std::size_t loads = CountLines(locator_.tracer, ": load ");
    EXPECT_EQ(ReadBytes(s.source.get(), c.position, c.size), part(c.position, c.size)) << c.name;
    EXPECT_EQ(s.file->reads() - before, c.reads) << c.name;
    const std::uint64_t first = c.position / kSector;
    // The last sector touched, not one past it: (10 + 12288 - 1) / 4096 = 3 for the partial case,
    // which gives four loads from three reads.
    const std::uint64_t last = (c.position + c.size - 1) / kSector;
    EXPECT_EQ(CountLines(locator_.tracer, ": load ") - loads,
              last - first + 1 - (c.cached_first != ~std::uint64_t{0}))
        << c.name;
    // Served from the blocks now, which hold the same bytes.
    EXPECT_EQ(ReadBytes(s.source.get(), 0, 16 * kSector), bytes) << c.name;
    s.Close();
  }
}

// A file that ends within a sector: the whole sectors come in one read, the
// short last one in reads of its own (the second, empty, finds the end),
// padded as before.
TEST_F(SourceTest, RunStopsBeforeAShortLastSector) {
  SetLimits(0, 1 << 20);
  std::mt19937_64 random(22);
  const auto bytes = RandomBytes(random, 3 * kSector + 100);
  OpenSource s = Open("s", bytes, kSector);
  // 16384 bytes are asked for and 12388 exist, so the zeros that pad the last sector must not show
  // up in the result.
  EXPECT_EQ(ReadBytes(s.source.get(), 0, 4 * kSector), bytes);
  EXPECT_EQ(s.file->reads(), 3);
}

TEST_F(SourceTest, FailedLoadServesNothingAndGivesTheBlockBack) {
  SetLimits(0, 1 << 20);
  std::mt19937_64 random(15);
  const auto bytes = RandomBytes(random, 2 * kSector);
  OpenSource s = Open("s", bytes, kSector);
  s.file->set_fail_reads(true);
  result_t r;
  EXPECT_TRUE(ReadBytes(s.source.get(), 10, 100, &r).empty());
  EXPECT_EQ(r, kInjectedFailure);
  // A write into part of the sector needs its old contents as well.
  EXPECT_EQ(WriteBytes(s.source.get(), 10, {1}), kInjectedFailure);
  EXPECT_GT(CountLines(locator_.tracer, ": Cannot read sector from file. error=0x80000059"), 0u);
  // A sector whose load failed must not stay resident, or later reads would be served from a block
  // that was never filled. Its block must also stop counting against the limit.
  EXPECT_TRUE(s.impl->ResidentSectors().empty());
  EXPECT_EQ(manager_->allocated(), 0u);
  s.file->set_fail_reads(false);
  EXPECT_EQ(ReadBytes(s.source.get(), 10, 100),
            std::vector<std::uint8_t>(bytes.begin() + 10, bytes.begin() + 110));
  s.Close();
  // The failed write must not leave its byte behind in a dirty sector that closing would then
  // write.
  EXPECT_EQ(ReadWholeFile(s.path), bytes);
}

TEST_F(SourceTest, FailedWriteBackDuringSwapFallsBackAndKeepsTheData) {
  SetLimits(0, kSector);
  std::mt19937_64 random(16);
  auto bytes = RandomBytes(random, 2 * kSector);
  OpenSource s = Open("s", bytes, kSector);
  const std::vector<std::uint8_t> changed(50, 0xEE);
  ASSERT_EQ(WriteBytes(s.source.get(), 20, changed), results::kOk);
  s.file->set_fail_writes(true);
  result_t r;
  // Reading sector 1 needs the only block, which holds sector 0 with 50 changed bytes. Writing
  // those back fails, so the block stays where it is and the read goes through the stream.
  EXPECT_EQ(ReadBytes(s.source.get(), kSector, kSector, &r),
            std::vector<std::uint8_t>(bytes.begin() + kSector, bytes.end()));
  EXPECT_EQ(r, results::kOk);
  EXPECT_EQ(CountLines(locator_.tracer, "SaveSector"), 1u);
  EXPECT_EQ(CountLines(locator_.tracer, "fallback load from 4096"), 1u);
  // The block is the only place where the changed bytes exist, so it must outlive the failed swap.
  EXPECT_EQ(s.impl->ResidentSectors(), (std::vector<std::uint64_t>{0}));
  // A failed flush must leave the sector dirty; otherwise the next one would succeed without
  // writing anything.
  EXPECT_EQ(s->Flush(), kInjectedFailure);
  s.file->set_fail_writes(false);
  EXPECT_EQ(s->Flush(), results::kOk);
  std::copy(changed.begin(), changed.end(), bytes.begin() + 20);
  EXPECT_EQ(ReadWholeFile(s.path), bytes);
}

TEST_F(SourceTest, HugePositionsNeedNoHugeTable) {
  SetLimits(0, 1 << 20);
  // Without the flag, closing would write the sector at 2^50 into the real file.
  OpenSource s = Open("s", {}, kSector, 0, kCachedSourceNoWriteBackOnClose);
  result_t r;
  EXPECT_TRUE(ReadBytes(s.source.get(), std::uint64_t{1} << 62, 100, &r).empty());
  EXPECT_EQ(r, results::kOk);
  // At 4096 bytes a sector this is sector 2^38, so a table with an entry for each sector from zero
  // could not be held in memory.
  const std::uint64_t far = std::uint64_t{1} << 50;
  ASSERT_EQ(WriteBytes(s.source.get(), far, {0x42}), results::kOk);
  std::uint64_t size = 0;
  s->GetSize(&size);
  EXPECT_EQ(size, far + 1);
  // 2^50 starts a sector, so the read begins with the last byte of the sector before it. That
  // makes two resident sectors, and only two of the five bytes lie before the end.
  EXPECT_EQ(ReadBytes(s.source.get(), far - 1, 5), (std::vector<std::uint8_t>{0, 0x42}));
  EXPECT_EQ(s.impl->ResidentSectors().size(), 2u);
  // Ends that no stream can seek to are refused.
  const std::uint64_t last = (std::uint64_t{1} << 63) - 1;
  // One byte at 2^63 - 1 ends at 2^63, one more than the signed distance a stream's Seek accepts.
  EXPECT_EQ(WriteBytes(s.source.get(), last, {1}), results::kInvalidArgument);
  // Here position plus length wraps to 0, which must not be taken for a small, valid end.
  EXPECT_EQ(WriteBytes(s.source.get(), ~std::uint64_t{0}, {1}), results::kInvalidArgument);
}

TEST_F(SourceTest, TableThatCannotGrowEndsTheFallback) {
  SetLimits(0, kSector);
  std::mt19937_64 random(19);
  const auto bytes = RandomBytes(random, 3 * kSector);
  OpenSource s = Open("s", bytes, kSector);
  ASSERT_EQ(ReadBytes(s.source.get(), 0, 10).size(), 10u);
  // The table was made while only sector 0 was in use; reaching sector 1 needs a larger one, which
  // can no longer be allocated.
  locator_.allocator.set_fail(true);
  result_t r;
  EXPECT_TRUE(ReadBytes(s.source.get(), kSector, 10, &r).empty());
  EXPECT_EQ(r, results::kOutOfMemory);
  EXPECT_EQ(CountLines(locator_.tracer, ": Cannot resize m_sectors - bad allocation"), 1u);
  locator_.allocator.set_fail(false);
  // Sectors that get a block still work; without one there is no direct
  // road any more. The other source holds the only block.
  OpenSource hog = Open("hog", bytes, kSector, 1);
  ASSERT_EQ(ReadBytes(hog.source.get(), 0, 10).size(), 10u);
  // A plain source without a block would normally read this through its stream. After the failed
  // resize it reports kOutOfMemory, although the allocator works again.
  EXPECT_EQ(ReadBytes(s.source.get(), 2 * kSector, kSector, &r).size(), 0u);
  EXPECT_EQ(r, results::kOutOfMemory);
}

TEST_F(SourceTest, WholeSectorModeWritesFullSectorsAndPadsShortOnes) {
  SetLimits(0, 1 << 20);
  std::mt19937_64 random(17);
  const auto bytes = RandomBytes(random, 5000);
  OpenSource s = Open("s", bytes, kSector, 0, kCachedSourceWholeSectors);
  ASSERT_EQ(WriteBytes(s.source.get(), 4500, {0xAB}), results::kOk);
  // Sector 1 starts at 4096 and the file ends at 5000, so only 904 bytes of it can be read; the
  // rest is filled with zeros.
  EXPECT_EQ(CountLines(locator_.tracer, ": Cannot read full sector from file 4096!=904"), 1u);
  s.Close();
  auto expected = bytes;
  expected[4500] = 0xAB;
  // The sector is written back in full, so the file grows from 5000 to 8192 bytes.
  expected.resize(2 * kSector, 0);
  EXPECT_EQ(ReadWholeFile(s.path), expected);
}

TEST_F(SourceTest, SmallSectorsComeFromAlignedBlocks) {
  SetLimits(0, 1 << 20);
  std::mt19937_64 random(18);
  const auto bytes = RandomBytes(random, 10000);
  // 1536 and 4608 are multiples of 512 but no powers of two, so positions cannot be split by
  // shifts or masks alone.
  for (std::uint32_t sector : {512u, 1536u, 4608u, 8192u}) {
    OpenSource s = Open("s" + std::to_string(sector), bytes, sector);
    EXPECT_EQ(ReadBytes(s.source.get(), 0, 10000), bytes) << sector;
    std::vector<std::uint8_t> changed(3000, 0x11);
    // Bytes 777 to 3776 begin and end inside a sector for each of the sizes, so old contents must
    // survive on both sides of the change.
    ASSERT_EQ(WriteBytes(s.source.get(), 777, changed), results::kOk);
    s.Close();
    auto expected = bytes;
    std::copy(changed.begin(), changed.end(), expected.begin() + 777);
    EXPECT_EQ(ReadWholeFile(s.path), expected) << sector;
  }
}

TEST_F(SourceTest, BadArgumentsAreAnsweredNotFollowed) {
  SetLimits(0, 1 << 20);
  OpenSource s = Open("s", std::vector<std::uint8_t>(100, 1), kSector);
  std::uint8_t buffer[8];
  EXPECT_EQ(s->Read(0, nullptr), results::kInvalidArgument);
  // The end lies before the start, so a length taken as an unsigned difference would be huge.
  CacheByteRange backwards{buffer + 4, buffer};
  EXPECT_EQ(s->Read(0, &backwards), results::kInvalidArgument);
  EXPECT_EQ(s->Write(0, {buffer + 4, buffer}), results::kInvalidArgument);
  EXPECT_EQ(s->GetSize(nullptr), results::kInvalidArgument);
  CacheByteRange empty{buffer, buffer};
  // An empty range is a valid request, unlike a backwards one: it succeeds and leaves the end
  // where it was.
  EXPECT_EQ(s->Read(0, &empty), results::kOk);
  EXPECT_EQ(empty.end, buffer);
}

TEST_F(SourceTest, CreationRefusesBadParameters) {
  SetLimits(0, 1 << 20);
  auto file = TestFileIO::Open(dir_ / "f");
  InterfacePtr<ICachedSource> source;
  testing::CheckRecorder checks;
  // Zero holds no data, and the other two are not multiples of 512.
  for (std::uint32_t sector : {0u, 1000u, 4097u}) {
    const CachedSourceParams params{sector, 0, 0};
    EXPECT_EQ(manager_->CreateCachedSource(&params, file.get(), source.Out()),
              results::kInvalidArgument)
        << sector;
    EXPECT_FALSE(source);
  }
  EXPECT_EQ(checks.reports(), 1);  // one check site, reported once
  // The sector size is valid this time, so the missing stream is the only reason to refuse.
  const CachedSourceParams params{kSector, 0, 0};
  EXPECT_EQ(manager_->CreateCachedSource(&params, nullptr, source.Out()),
            results::kInvalidArgument);
  // No refused creation may leave a source registered with the manager.
  EXPECT_EQ(manager_->source_count(), 0u);
}

TEST_F(SourceTest, AnswersItsInterfaceOnly) {
  SetLimits(0, 1 << 20);
  OpenSource s = Open("s", {}, kSector);
  void* out = nullptr;
  ASSERT_EQ(s->QueryInterface(0, &out), results::kOk);
  EXPECT_EQ(out, static_cast<ICachedSource*>(s.source.get()));
  // Each successful query adds a reference, which has to be released here.
  s->Release();
  ASSERT_EQ(s->QueryInterface(ICachedSource::kIid, &out), results::kOk);
  s->Release();
  EXPECT_EQ(s->QueryInterface(IMemoryCacheManager::kIid, &out), results::kNoInterface);
  // The pointer still held the source from the query before, so null proves that the failed query
  // cleared it.
  EXPECT_EQ(out, nullptr);
}

TEST_F(SourceTest, TracesAccessesWithTheSourceAddress) {
  SetLimits(0, 1 << 20);
  OpenSource s = Open("s", std::vector<std::uint8_t>(5000, 1), kSector, 2);
  ReadBytes(s.source.get(), 7, 3);
  std::ostringstream prefix;
  // The traced address is that of the implementation object, written in hex after a literal 0x.
  prefix << "zun::CachedSourceImpl::Read@0x" << std::hex << reinterpret_cast<std::uintptr_t>(s.impl)
         << ": pos=7, size=3";
  EXPECT_EQ(CountLines(locator_.tracer, prefix.str()), 1u);
  EXPECT_EQ(CountLines(locator_.tracer, ": sector=4096, private=2, file size=5000"), 1u);
  EXPECT_EQ(CountLines(locator_.tracer, ", source count=1"), 1u);
}

}  // namespace
}  // namespace zun::cache_testing
