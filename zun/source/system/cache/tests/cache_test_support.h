// Test support: a manager over the test locator, cached sources over real
// temporary files, and byte-level helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "zun/rtl/testing/test_services.h"
#include "zun/source/system/cache/cached_source.h"
#include "zun/source/system/cache/memory_cache_manager.h"
#include "zun/source/system/cache/source_state.h"
#include "zun/source/system/cache/tests/file_stream_support.h"

namespace zun::cache_testing {

// Keeps the low 8 bits of each number drawn, so a generator with the same seed and the same
// earlier draws gives the same bytes.
inline std::vector<std::uint8_t> RandomBytes(std::mt19937_64& random, std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// Reads `n` bytes at `position`; `*result` gets the answer.
inline std::vector<std::uint8_t> ReadBytes(ICachedSource* source, std::uint64_t position,
                                           std::size_t n, result_t* result = nullptr) {
  std::vector<std::uint8_t> bytes(n);
  CacheByteRange range{bytes.data(), bytes.data() + n};
  const result_t r = source->Read(position, &range);
  if (result) *result = r;
  // The end of the range is read back after the call and cuts the vector to it: if 100 bytes were
  // asked for and the end is left 40 past the start, 40 are returned. Tests can thus check a short
  // read by the size.
  bytes.resize(static_cast<std::size_t>(range.end - bytes.data()));
  return bytes;
}

inline result_t WriteBytes(ICachedSource* source, std::uint64_t position,
                           const std::vector<std::uint8_t>& bytes) {
  return source->Write(position, {bytes.data(), bytes.data() + bytes.size()});
}

inline std::size_t CountLines(const testing::TestTracer& tracer, const std::string& part) {
  std::size_t n = 0;
  // Counts lines, not occurrences: a line holding the part twice adds 1.
  for (const auto& line : tracer.lines()) n += line.text.find(part) != std::string::npos;
  return n;
}

// A cached source over a file of its own.
struct OpenSource {
  InterfacePtr<ICachedSource> source;
  // Points to the same object as the source pointer and owns nothing, so it is valid only while
  // that pointer holds the source.
  CachedSourceImpl* impl = nullptr;
  InterfacePtr<TestFileIO> file;
  std::filesystem::path path;

  ICachedSource* operator->() const { return source.get(); }
  // Closes the source (flushing unless it was opened not to).
  void Close() {
    // The source goes first, while the file is still held here for its last writes.
    source.reset();
    impl = nullptr;
    file.reset();
  }
};

// Gives each test its own locator, manager and directory, and checks at the end that nothing is
// left behind. A test must drop its sources before it ends, or the checks in TearDown fail.
class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CreateObject(&locator_, &manager_), results::kOk); }
  void TearDown() override {
    EXPECT_EQ(manager_->source_count(), 0u);
    EXPECT_EQ(manager_->allocated(), 0u);
    EXPECT_EQ(manager_->private_allocated(), 0u);
    // The reference from SetUp is given up between the two groups of checks: the manager's totals
    // can only be read before, and the locator should have nothing outstanding after.
    manager_->Release();
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
  }

  // A failed assertion here leaves only this helper; the test itself goes on.
  void SetLimits(std::uint32_t low, std::uint32_t high, std::uint64_t interval = 0) {
    const MemoryCacheSettings settings{low, high, interval};
    ASSERT_EQ(manager_->SetSettings(&settings), results::kOk);
  }

  // A source over the file `name` of the temporary directory, which first
  // gets `content`.
  OpenSource Open(const std::string& name, const std::vector<std::uint8_t>& content,
                  std::uint32_t sector_size, std::uint32_t private_blocks = 0,
                  std::uint32_t flags = 0) {
    OpenSource s;
    s.path = dir_ / name;
    // The content must be in place before the file is opened and the source is created over it.
    WriteWholeFile(s.path, content);
    s.file = TestFileIO::Open(s.path);
    // Expectations rather than assertions, since a fatal assertion cannot be used in a function
    // that returns a value. After a failure the test still continues with what it got.
    EXPECT_TRUE(s.file);
    const CachedSourceParams params{sector_size, private_blocks, flags};
    EXPECT_EQ(manager_->CreateCachedSource(&params, s.file.get(), s.source.Out()), results::kOk);
    s.impl = static_cast<CachedSourceImpl*>(s.source.get());
    return s;
  }

  testing::TestLocator locator_;
  MemoryCacheManagerImpl* manager_ = nullptr;
  TempDir dir_;
};

}  // namespace zun::cache_testing
