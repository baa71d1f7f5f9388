// A framework allocator for tests: counts references, blocks and bytes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>

#include "zun/rtl/iobject.h"

namespace zun::testing {

// The reference count is for inspection and does not control lifetime: Release deletes nothing, so
// the test owns the object and must keep it alive longer than its users. The count starts at 0,
// hence 0 at the end means that every reference was returned.
class CountingAllocator : public IAllocator {
 public:
  CountingAllocator() = default;
  CountingAllocator(const CountingAllocator&) = delete;
  CountingAllocator& operator=(const CountingAllocator&) = delete;

  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override { return --refs_; }
  result_t QueryInterface(iid_t iid, void** out) override {
    if (iid == 0 || iid == IAllocator::kIid) {
      AddRef();
      *out = this;
      return results::kOk;
    }
    *out = nullptr;
    return results::kNoInterface;
  }
  void* Alloc(std::size_t size) override {
    // Returns before anything is recorded, so a refused request leaves the counters and the last
    // size unchanged.
    if (fail_) return nullptr;
    void* p = std::malloc(size);
    blocks_[p] = size;
    last_size_ = size;
    ++allocs_;
    return p;
  }
  void* Realloc(void*, std::size_t) override { return nullptr; }  // cannot resize: a new block
  void Free(void* p) override {
    // Null or a pointer that is not recorded here is not counted as a free.
    if (blocks_.erase(p) == 1) ++frees_;
    std::free(p);
  }

  std::uint32_t refs() const { return refs_; }
  int allocs() const { return allocs_; }
  int frees() const { return frees_; }
  std::size_t live_blocks() const { return blocks_.size(); }
  // Bytes asked for by the latest allocation.
  std::size_t last_size() const { return last_size_; }
  // Matches the start address of a live block; a pointer into its middle is not found.
  bool owns(const void* p) const { return blocks_.count(const_cast<void*>(p)) == 1; }
  void set_fail(bool fail) { fail_ = fail; }

 private:
  std::uint32_t refs_ = 0;
  int allocs_ = 0;
  int frees_ = 0;
  std::size_t last_size_ = 0;
  bool fail_ = false;
  std::map<void*, std::size_t> blocks_;
};

}  // namespace zun::testing
