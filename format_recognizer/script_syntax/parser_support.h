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
#include <new>
#include <utility>

#include "format_recognizer/script_syntax/syntax_parser.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YYSTACK_USE_ALLOCA 0

namespace zun::format_recognizer::syntax_parser {

// The scanner's exception of this thread's parse. Trivially destructible on
// purpose: a thread-local with a destructor would register it with every
// thread that parsed, to run after the module may have been unloaded.
struct PendingFailure {
  std::exception_ptr* error = nullptr;
  bool out_of_memory = false;  // the exception could not be kept
};

inline PendingFailure& PendingScannerFailure() noexcept {
  thread_local PendingFailure failure;
  return failure;
}

template <class Value>
int GuardedLex(int (*lex)(Value*, void*), Value* value, void* scanner) noexcept {
  try {
    return lex(value, scanner);
  } catch (...) {
    PendingFailure& pending = PendingScannerFailure();
    if (!pending.error && !pending.out_of_memory) {
      pending.error = new (std::nothrow) std::exception_ptr(std::current_exception());
      pending.out_of_memory = !pending.error;
    }
    return 0;
  }
}

// After a parse: the scanner's exception, if it threw.
inline void ThrowPendingScannerFailure() {
  PendingFailure& pending = PendingScannerFailure();
  if (std::exchange(pending.out_of_memory, false)) throw std::bad_alloc();
  if (std::exception_ptr* error = std::exchange(pending.error, nullptr)) {
    std::exception_ptr failure = std::move(*error);
    delete error;
    std::rethrow_exception(failure);
  }
}

}  // namespace zun::format_recognizer::syntax_parser
