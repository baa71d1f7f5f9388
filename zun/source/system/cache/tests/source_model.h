// A model of a cached source for randomised tests: the source over a real
// file next to a shadow array of what its data must be.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "zun/source/system/cache/cached_source.h"
#include "zun/source/system/cache/memory_cache_manager.h"
#include "zun/source/system/cache/tests/file_stream_support.h"

namespace zun::cache_testing {

class ModelSource {
 public:
  // A source over `path`, which first gets `initial` as its contents.
  ModelSource(MemoryCacheManagerImpl& manager, std::filesystem::path path,
              const std::vector<std::uint8_t>& initial, const CachedSourceParams& params);

  // One random read, write, flush, size change or size check. Reads are
  // checked against the shadow. False, with a gtest failure recorded, when
  // the source disagrees with the model.
  bool Step(std::mt19937_64& random);
  // Flushes and closes the source, then checks the file against the shadow.
  void CloseAndCheck();

  CachedSourceImpl* impl() const noexcept { return impl_; }
  std::uint32_t sector_size() const noexcept { return params_.sector_size; }
  const std::string& name() const noexcept { return name_; }

 private:
  bool Read(std::mt19937_64& random);
  bool Write(std::mt19937_64& random);
  bool whole() const noexcept { return (params_.flags & kCachedSourceWholeSectors) != 0; }

  std::filesystem::path path_;
  std::string name_;
  CachedSourceParams params_;
  InterfacePtr<TestFileIO> file_;
  InterfacePtr<ICachedSource> source_;
  CachedSourceImpl* impl_ = nullptr;
  std::vector<std::uint8_t> shadow_;  // the data, up to the size
};

// Sources of the model never grow beyond this.
inline constexpr std::uint64_t kModelMaxSize = 48 * 1024;

}  // namespace zun::cache_testing
