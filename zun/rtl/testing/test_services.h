// Test doubles of the services every object needs: a counting allocator, a
// tracer that keeps the lines it is given, and a locator serving both. Header
// only, for the tests of every component.
#pragma once

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "zun/rtl/iobject.h"
#include "zun/rtl/trace.h"

namespace zun::testing {

// Counts references itself so tests can check that objects hand back what
// they took; lives on the test's stack.
template <class I>
class StackObject : public I {
 public:
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override { return --refs_; }
  result_t QueryInterface(iid_t iid, void** out) override {
    if (iid != 0 && iid != I::kIid) {
      *out = nullptr;
      return results::kNoInterface;
    }
    *out = static_cast<I*>(this);
    AddRef();
    return results::kOk;
  }
  std::uint32_t refs() const { return refs_; }

 private:
  std::atomic<std::uint32_t> refs_{0};
};

class TestAllocator final : public StackObject<IAllocator> {
 public:
  void* Alloc(std::size_t size) override {
    if (fail_ || FailsThisOne()) return nullptr;
    ++allocations_;
    return std::malloc(size ? size : 1);
  }
  void* Realloc(void* p, std::size_t size) override {
    if (p && size == 0) {
      Free(p);
      return nullptr;
    }
    if (fail_ || (!p && FailsThisOne())) return nullptr;
    if (!p) ++allocations_;
    return std::realloc(p, size);
  }
  void Free(void* p) override {
    if (p) ++frees_;
    std::free(p);
  }
  void set_fail(bool fail) { fail_ = fail; }
  // Fails the n-th new block from now on (1 is the next one), once; 0 fails none.
  void fail_at(int n) {
    attempts_ = 0;
    fail_at_ = n;
  }
  int live_blocks() const { return allocations_ - frees_; }
  // Blocks handed out so far.
  int allocations() const { return allocations_; }

 private:
  bool FailsThisOne() { return fail_at_ != 0 && ++attempts_ == fail_at_; }

  std::atomic<bool> fail_{false};
  std::atomic<int> fail_at_{0};
  std::atomic<int> attempts_{0};
  std::atomic<int> allocations_{0};
  std::atomic<int> frees_{0};
};

// Keeps every committed line with its level; filters by `max_level`.
class TestTracer final : public StackObject<ITracer> {
 public:
  struct Line {
    std::uint32_t level;
    std::string text;
  };

  result_t BeginRecord(std::uint32_t level, char** buffer, std::uint32_t size) override {
    if (!buffer) return results::kInvalidArgument;
    ++begins_;
    if (!*buffer && level > max_level_) return results::kNotMatched;
    if (fail_enlarge_ && *buffer) {
      std::free(*buffer - 8);
      *buffer = nullptr;
      return results::kOutOfMemory;
    }
    char* block = static_cast<char*>(std::realloc(*buffer ? *buffer - 8 : nullptr, size + 8));
    if (!*buffer) std::memcpy(block, &level, 4);
    std::memcpy(block + 4, &size, 4);
    *buffer = block + 8;
    return results::kOk;
  }
  result_t CommitRecord(char* buffer, std::uint32_t length) override {
    std::uint32_t level, size;
    std::memcpy(&level, buffer - 8, 4);
    std::memcpy(&size, buffer - 4, 4);
    {
      std::lock_guard guard(lock_);
      lines_.push_back({level, std::string(buffer, length)});
      last_capacity_ = size;
    }
    std::free(buffer - 8);
    return results::kOk;
  }

  std::vector<Line> lines() const {
    std::lock_guard guard(lock_);
    return lines_;
  }
  std::string last() const {
    std::lock_guard guard(lock_);
    return lines_.empty() ? std::string() : lines_.back().text;
  }
  // Whether a line holds `text`.
  bool Holds(std::string_view text) const {
    std::lock_guard guard(lock_);
    for (const Line& line : lines_)
      if (line.text.find(text) != std::string::npos) return true;
    return false;
  }
  // Every line as "LEVEL TEXT\n", for failure messages.
  std::string Dump() const {
    std::lock_guard guard(lock_);
    std::string all;
    for (const Line& line : lines_) all += std::to_string(line.level) + " " + line.text + "\n";
    return all;
  }
  // Forgets the lines kept so far.
  void Clear() {
    std::lock_guard guard(lock_);
    lines_.clear();
  }
  std::uint32_t last_capacity() const { return last_capacity_; }
  int begins() const { return begins_; }
  void set_max_level(std::uint32_t level) { max_level_ = level; }
  void set_fail_enlarge(bool fail) { fail_enlarge_ = fail; }

 private:
  mutable std::mutex lock_;
  std::vector<Line> lines_;
  std::uint32_t max_level_ = 1000;
  std::uint32_t last_capacity_ = 0;
  bool fail_enlarge_ = false;
  std::atomic<int> begins_{0};
};

// Serves the allocator and the tracer (either can be withheld); other ids
// go to `more` when it is set.
class TestLocator final : public StackObject<IServiceLocator> {
 public:
  result_t GetInterface(iid_t iid, std::uint32_t reserved, void** out) override {
    if (iid == IAllocator::kIid && serve_allocator) return allocator.QueryInterface(iid, out);
    if (iid == ITracer::kIid && serve_tracer) return tracer.QueryInterface(iid, out);
    if (more) return more->GetInterface(iid, reserved, out);
    *out = nullptr;
    return results::kNoInterface;
  }
  // References still held on the locator and its services.
  std::uint32_t outstanding() const { return refs() + allocator.refs() + tracer.refs(); }

  TestAllocator allocator;
  TestTracer tracer;
  bool serve_allocator = true;
  bool serve_tracer = true;
  IServiceLocator* more = nullptr;  // not held
};

}  // namespace zun::testing
