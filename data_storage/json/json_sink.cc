/*
 * Appends the writer's text to a string; a piece that is too long or whose append throws answers
 * 0, which the base class turns into its lasting failed mark.
 */
#include "data_storage/json/json_sink.h"

namespace zun::json {

void JsonStringSink::MakeRoom(std::size_t more) {
  if (more <= out_.capacity() - out_.size() || out_.size() < kByHalfFrom) return;
  // With 100000 characters held and 10 that do not fit, this asks for 150010; the cap still
  // suffices, as callers check the length first.
  const std::uint64_t wanted = std::uint64_t{out_.size()} + out_.size() / 2 + more;
  out_.reserve(static_cast<string_t::size_type>(
      wanted < string_t::kMaxSize ? wanted : std::uint64_t{string_t::kMaxSize}));
}

std::size_t JsonStringSink::Take(const char* text, std::size_t length) noexcept {
  if (length > string_t::kMaxSize - out_.size()) return 0;
  try {
    MakeRoom(length);
    out_.append(text, static_cast<string_t::size_type>(length));
    return length;
  } catch (...) {
    return 0;
  }
}

std::size_t JsonStringSink::TakeCopies(std::size_t count, char c) noexcept {
  if (count > string_t::kMaxSize - out_.size()) return 0;
  try {
    MakeRoom(count);
    out_.append(static_cast<string_t::size_type>(count), c);
    return count;
  } catch (...) {
    return 0;
  }
}

}  // namespace zun::json
