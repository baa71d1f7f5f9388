// Helpers of the JSON model's tests.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data_storage/json/json_parser.h"
#include "data_storage/json/json_sink.h"
#include "data_storage/json/json_value.h"
#include "data_storage/json/json_writer.h"

namespace zun::json::testing {

// Counts references and blocks, and refuses every allocation once `budget`
// of them have been served (a negative budget never refuses).
class BudgetAllocator final : public IAllocator {
 public:
  explicit BudgetAllocator(long budget = -1) : budget_(budget) {}
  BudgetAllocator(const BudgetAllocator&) = delete;
  BudgetAllocator& operator=(const BudgetAllocator&) = delete;

  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override { return --refs_; }
  result_t QueryInterface(iid_t, void** out) override {
    *out = nullptr;
    return results::kNoInterface;
  }
  void* Alloc(std::size_t size) override {
    if (budget_ == 0) return nullptr;
    if (budget_ > 0) --budget_;
    ++live_;
    ++served_;
    return std::malloc(size ? size : 1);
  }
  void* Realloc(void*, std::size_t) override { return nullptr; }
  void Free(void* p) override {
    if (p) --live_;
    std::free(p);
  }

  long live_blocks() const { return live_; }
  long served() const { return served_; }
  std::uint32_t refs() const { return refs_; }

 private:
  long budget_;
  long live_ = 0;
  long served_ = 0;
  std::atomic<std::uint32_t> refs_{0};
};

// Takes at most `room` characters in all.
class ShortSink final : public JsonSink {
 public:
  explicit ShortSink(std::size_t room) : room_(room) {}
  std::string text;

 private:
  std::size_t Take(const char* p, std::size_t n) noexcept override {
    const std::size_t taken = n < room_ ? n : room_;
    text.append(p, taken);
    room_ -= taken;
    return taken;
  }
  std::size_t TakeCopies(std::size_t n, char c) noexcept override {
    const std::size_t taken = n < room_ ? n : room_;
    text.append(taken, c);
    room_ -= taken;
    return taken;
  }
  std::size_t room_;
};

inline constexpr JsonWriteOptions kCompact{-1, -1, 0};

// The text of `value`; the write must succeed.
inline std::string Written(const JsonValue* value, const JsonWriteOptions& options = {}) {
  string_t out;
  JsonStringSink sink(out);
  EXPECT_EQ(WriteJson(value, sink, options), 0);
  return std::string(out.view());
}

// The document of `text`; the parse must succeed.
inline JsonValueHolder Parsed(std::string_view text, IAllocator* allocator = nullptr) {
  JsonSlot top = nullptr;
  EXPECT_EQ(ParseJson(text, allocator, &top), 0) << text;
  return JsonValueHolder(top);
}

}  // namespace zun::json::testing
