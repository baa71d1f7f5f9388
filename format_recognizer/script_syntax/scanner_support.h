// Included by the generated scanners (their prologue): the fatal-error hook
// throws instead of ending the process, and the scanners' memory comes from
// a bounded allocator, so that a size no run can need fails as "out of
// memory" rather than being asked of the system.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "format_recognizer/script_syntax/syntax_parser.h"

#define YY_FATAL_ERROR(msg) throw ::zun::format_recognizer::syntax_parser::ScannerError(msg)

namespace zun::format_recognizer::syntax_parser {

// A run holds at most the copy of its input and one default-size buffer.
inline constexpr std::size_t kMaxScannerBlock = std::size_t{64} << 20;

inline void* ScannerAlloc(std::size_t size) noexcept {
  return size <= kMaxScannerBlock ? std::malloc(size) : nullptr;
}
inline void* ScannerRealloc(void* block, std::size_t size) noexcept {
  return size <= kMaxScannerBlock ? std::realloc(block, size) : nullptr;
}

}  // namespace zun::format_recognizer::syntax_parser

// The scanners' own allocation functions for `%option noyyalloc noyyrealloc
// noyyfree`; PREFIX is the scanner's prefix.
#define ZUN_SCANNER_MEMORY(PREFIX)                                               \
  void* PREFIX##alloc(yy_size_t size, yyscan_t) {                                \
    return ::zun::format_recognizer::syntax_parser::ScannerAlloc(size);          \
  }                                                                              \
  void* PREFIX##realloc(void* block, yy_size_t size, yyscan_t) {                 \
    return ::zun::format_recognizer::syntax_parser::ScannerRealloc(block, size); \
  }                                                                              \
  void PREFIX##free(void* block, yyscan_t) { std::free(block); }
