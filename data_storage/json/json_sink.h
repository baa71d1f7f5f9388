// JsonSink: where the JSON writer puts its text.
#pragma once

#include <cstddef>
#include <string_view>

#include "zun/rtl/string.h"

namespace zun::json {

// Each operation answers the number of characters taken. A sink that takes
// fewer than it was given marks itself failed and stays so; the writer
// checks that mark.
class JsonSink {
 public:
  JsonSink(const JsonSink&) = delete;
  JsonSink& operator=(const JsonSink&) = delete;
  virtual ~JsonSink() = default;

  std::size_t Put(char c) noexcept { return Count(1, Take(&c, 1)); }
  std::size_t PutCopies(std::size_t count, char c) noexcept {
    return Count(count, TakeCopies(count, c));
  }
  std::size_t Write(const char* text, std::size_t length) noexcept {
    return Count(length, Take(text, length));
  }
  std::size_t Write(std::string_view text) noexcept { return Write(text.data(), text.size()); }

  bool failed() const noexcept { return failed_; }

 protected:
  JsonSink() = default;

  virtual std::size_t Take(const char* text, std::size_t length) noexcept = 0;
  virtual std::size_t TakeCopies(std::size_t count, char c) noexcept = 0;

 private:
  std::size_t Count(std::size_t given, std::size_t taken) noexcept {
    if (taken < given) failed_ = true;
    return taken;
  }

  bool failed_ = false;
};

// Appends to a framework string; takes nothing once the string cannot grow
// (no memory, or the 32-bit size is reached).
class JsonStringSink final : public JsonSink {
 public:
  explicit JsonStringSink(string_t& out) noexcept : out_(out) {}

 private:
  // Past this size the string grows by half instead of twofold: a large
  // block grows in place where the heap can extend or remap it, so more
  // growths cost little, and the smaller block stays within the heap's
  // reach, whose pages a next document of the size finds already touched.
  static constexpr std::size_t kByHalfFrom = 64 * 1024;

  std::size_t Take(const char* text, std::size_t length) noexcept override;
  std::size_t TakeCopies(std::size_t count, char c) noexcept override;
  // Room for `more` characters; throws as the string does.
  void MakeRoom(std::size_t more);

  string_t& out_;
};

}  // namespace zun::json
