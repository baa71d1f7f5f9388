// The recognizer's failures inside one operation: runtime errors with their
// source position, caught at the operation's boundary.
#pragma once

#include "zun/rtl/exception.h"

namespace zun::format_recognizer {

[[noreturn]] inline void ThrowRecognizerError(const char* file, int line, const char16_t* message) {
  throw RuntimeError(file, line, wstring_t(message));
}

// What a trace line says of a caught error: its message, or the exception's
// description when it carries no message (a result code's exception).
inline wstring_t ErrorText(const Exception& e) {
  if (!e.message().empty()) return e.message();
  wstring_t text;
  return e.GetDescription(text);
}

}  // namespace zun::format_recognizer

#define ZUN_RECOGNIZER_THROW(message) \
  ::zun::format_recognizer::ThrowRecognizerError(ZUN_SOURCE_FILE, __LINE__, message)
