#include "zun/source/system/cache/tests/source_model.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "zun/source/system/cache/tests/cache_test_support.h"

namespace zun::cache_testing {
namespace {

std::uint64_t Uniform(std::mt19937_64& random, std::uint64_t low, std::uint64_t high) {
  return std::uniform_int_distribution<std::uint64_t>(low, high)(random);
}

}  // namespace

ModelSource::ModelSource(MemoryCacheManagerImpl& manager, std::filesystem::path path,
                         const std::vector<std::uint8_t>& initial, const CachedSourceParams& params)
    : path_(std::move(path)), name_(path_.filename().string()), params_(params), shadow_(initial) {
  WriteWholeFile(path_, initial);
  file_ = TestFileIO::Open(path_);
  EXPECT_TRUE(file_);
  EXPECT_EQ(manager.CreateCachedSource(&params_, file_.get(), source_.Out()), results::kOk);
  impl_ = static_cast<CachedSourceImpl*>(source_.get());
}

bool ModelSource::Step(std::mt19937_64& random) {
  const auto dice = Uniform(random, 0, 99);
  if (dice < 42) return Read(random);
  if (dice < 84) return Write(random);
  if (dice < 90) {
    EXPECT_EQ(source_->Flush(), results::kOk) << name_;
    return true;
  }
  if (dice < 95) {
    // Growing only: everything beyond the size is zeros, so the grown part
    // reads as zeros.
    const std::uint64_t size = std::min<std::uint64_t>(
        kModelMaxSize, shadow_.size() + Uniform(random, 0, 2 * sector_size()));
    EXPECT_EQ(source_->SetSize(size), results::kOk);
    shadow_.resize(size, 0);
    return true;
  }
  std::uint64_t size = 0;
  EXPECT_EQ(source_->GetSize(&size), results::kOk);
  EXPECT_EQ(size, shadow_.size()) << name_;
  return size == shadow_.size();
}

bool ModelSource::Read(std::mt19937_64& random) {
  const std::uint64_t position = Uniform(random, 0, shadow_.size() + sector_size());
  const std::size_t length = Uniform(random, 0, 3 * sector_size());
  result_t r;
  const auto read = ReadBytes(source_.get(), position, length, &r);
  const std::size_t expected =
      position >= shadow_.size() ? 0 : std::min<std::size_t>(length, shadow_.size() - position);
  if (whole() && r == results::kOutOfMemory) {
    // Whole sectors only: the bytes before the sector without a block.
    EXPECT_LT(read.size(), expected) << name_;
  } else {
    EXPECT_EQ(r, results::kOk) << name_;
    EXPECT_EQ(read.size(), expected) << name_ << " at " << position;
  }
  const bool same =
      read.size() <= expected &&
      std::equal(read.begin(), read.end(), shadow_.begin() + static_cast<long>(position));
  EXPECT_TRUE(same) << name_ << ": read of " << length << " at " << position;
  return same && (r == results::kOk || whole());
}

bool ModelSource::Write(std::mt19937_64& random) {
  const std::uint64_t room = kModelMaxSize - sector_size();
  const std::uint64_t position =
      Uniform(random, 0, std::min<std::uint64_t>(room, shadow_.size() + 2 * sector_size()));
  std::size_t length = Uniform(random, 1, 3 * sector_size());
  // In whole-sector mode a failed write leaves no trace of how far it got,
  // so those writes stay within one sector.
  if (whole()) length = std::min<std::size_t>(length, sector_size() - position % sector_size());
  length = std::min<std::size_t>(length, kModelMaxSize - position);
  const auto bytes = RandomBytes(random, length);
  const result_t r = WriteBytes(source_.get(), position, bytes);
  if (shadow_.size() < position) shadow_.resize(position, 0);
  if (whole() && r == results::kOutOfMemory) return true;
  EXPECT_EQ(r, results::kOk) << name_;
  if (shadow_.size() < position + length) shadow_.resize(position + length, 0);
  std::copy(bytes.begin(), bytes.end(), shadow_.begin() + static_cast<long>(position));
  return r == results::kOk;
}

void ModelSource::CloseAndCheck() {
  EXPECT_EQ(source_->Flush(), results::kOk) << name_;
  impl_ = nullptr;
  source_.reset();
  file_.reset();
  // The stream is never cut: bytes beyond the data are zeros (whole
  // sectors), and the data beyond the file's end is zeros nobody wrote.
  const auto file = ReadWholeFile(path_);
  const std::size_t common = std::min(file.size(), shadow_.size());
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + static_cast<long>(common), shadow_.begin()))
      << name_;
  EXPECT_TRUE(std::all_of(file.begin() + static_cast<long>(common), file.end(), [](std::uint8_t b) {
    return b == 0;
  })) << name_;
  EXPECT_TRUE(std::all_of(shadow_.begin() + static_cast<long>(common), shadow_.end(),
                          [](std::uint8_t b) { return b == 0; }))
      << name_;
}

}  // namespace zun::cache_testing
