// The parse driver of the script syntax agents: one language's scanner and
// parser, reached through a LexerTable, run over a byte range; what the run
// leaves behind is not a tree but the SyntaxCounters that the scanner's and
// the grammar's actions incremented on the way.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/result.h"
#include "zun/rtl/trace.h"

namespace zun::format_recognizer::syntax_parser {

struct SyntaxCounters {
  std::uint32_t lines;       // line feeds consumed by the rules that can match one
  std::uint32_t strongHits;  // constructs that are strong evidence for the language
  std::uint32_t mediumHits;
  std::uint32_t weakHits;
  std::uint32_t auxHits;  // per language (JavaScript: comments and strings)
  std::uint32_t errors;   // syntax errors absorbed and malformed tokens
  std::uint32_t foreign;  // a byte the language never holds ended the scan
};

// What a scanner throws where the generated code would end the process: an
// allocation that failed or an inconsistency of its own tables.
class ScannerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using ScannerHandle = void*;

struct LexerTable {
  int (*init)(ScannerHandle* scanner);                                 // 0, or 1 with errno set
  int (*destroy)(ScannerHandle scanner);                               // 0
  void* (*scanBytes)(const char* data, int n, ScannerHandle scanner);  // the buffer, or null
  int (*parse)(ScannerHandle scanner, SyntaxCounters* counters);       // 0, 1 aborted, 2 exhausted
  int (*getLineNumber)(ScannerHandle scanner);
  void (*setLineNumber)(int line, ScannerHandle scanner);
  InterfacePtr<ITracer> tracer;
};

// The operations of one language, without a tracer.
const LexerTable& VbsLexer() noexcept;
const LexerTable& EcmasLexer() noexcept;
const LexerTable& CmdLexer() noexcept;

class SyntaxParserWrapper {
 public:
  // Runs the language of `table` over n bytes at `data` into `counters`
  // (cleared by the caller); a parse that fails still leaves its counts.
  // 0, or kUnspecified when the scanner could not be made or failed.
  static result_t ParseData(SyntaxCounters* counters, std::int32_t n, const LexerTable& table,
                            const std::uint8_t* data) noexcept;
};

}  // namespace zun::format_recognizer::syntax_parser
