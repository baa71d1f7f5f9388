// Included by the generated parsers (their prologue): the stacks start with
// 200 entries in the parser's frame and double on the heap up to 10000; a
// syntax error is recovered or ends the parse, never reported in text.
//
// A scanner's exception must not unwind through the parser, which would
// lose its heap stacks: the parser's calls of the scanner go through
// GuardedLex, which keeps the exception for the thread and ends the input;
// the language's parse operation throws it again once the parser is done.
#pragma once

#include <exception>
#include <utility>

#include "format_recognizer/script_syntax/syntax_parser.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YYSTACK_USE_ALLOCA 0

namespace zun::format_recognizer::syntax_parser {

inline std::exception_ptr& PendingScannerFailure() noexcept {
  thread_local std::exception_ptr failure;
  return failure;
}

template <class Value>
int GuardedLex(int (*lex)(Value*, void*), Value* value, void* scanner) noexcept {
  try {
    return lex(value, scanner);
  } catch (...) {
    PendingScannerFailure() = std::current_exception();
    return 0;
  }
}

// After a parse: the scanner's exception, if it threw.
inline void ThrowPendingScannerFailure() {
  if (std::exception_ptr failure = std::exchange(PendingScannerFailure(), nullptr))
    std::rethrow_exception(failure);
}

}  // namespace zun::format_recognizer::syntax_parser
