#include "data_storage/json/json_sink.h"

namespace zun::json {

std::size_t JsonStringSink::Take(const char* text, std::size_t length) noexcept {
  if (length > string_t::kMaxSize - out_.size()) return 0;
  try {
    out_.append(text, static_cast<string_t::size_type>(length));
    return length;
  } catch (...) {
    return 0;
  }
}

std::size_t JsonStringSink::TakeCopies(std::size_t count, char c) noexcept {
  if (count > string_t::kMaxSize - out_.size()) return 0;
  try {
    out_.append(static_cast<string_t::size_type>(count), c);
    return count;
  } catch (...) {
    return 0;
  }
}

}  // namespace zun::json
