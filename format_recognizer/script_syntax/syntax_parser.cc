#include "format_recognizer/script_syntax/syntax_parser.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "zun/rtl/trace_formatter.h"

namespace zun::format_recognizer::syntax_parser {
namespace {

constexpr const char* kFunction =
    "format_recognizer::syntax_parser::SyntaxParserWrapper::ParseData";

result_t Fail(ITracer* tracer, const char* message) noexcept {
  ZUN_TRACE_ERROR(tracer) << kFunction << ": " << (message ? message : "(null)")
                          << ", res=" << static_cast<std::int32_t>(results::kUnspecified);
  return results::kUnspecified;
}

// Destroys the scanner on every way out, an exception's too.
class ScannerInstance {
 public:
  ScannerInstance(const LexerTable& table, ScannerHandle handle) : table_(table), handle_(handle) {}
  ~ScannerInstance() { table_.destroy(handle_); }
  ScannerInstance(const ScannerInstance&) = delete;
  ScannerInstance& operator=(const ScannerInstance&) = delete;

 private:
  const LexerTable& table_;
  ScannerHandle handle_;
};

}  // namespace

result_t SyntaxParserWrapper::ParseData(SyntaxCounters* counters, std::int32_t n,
                                        const LexerTable& table,
                                        const std::uint8_t* data) noexcept {
  if (n <= 0) return results::kOk;
  ITracer* tracer = table.tracer.get();
  try {
    ScannerHandle scanner = nullptr;
    if (table.init(&scanner) != 0) return Fail(tracer, "Cannot initialize lexer");
    ScannerInstance instance(table, scanner);
    // flex takes a NUL byte for the end of its buffer and, inside a token,
    // scans the token again from its start: a comment or string full of NULs
    // costs the square of its length. Every rule of the three scanners treats
    // NUL as it treats 0x01, so the scanners are given 0x01 instead.
    const char* text = reinterpret_cast<const char*>(data);
    std::string without_nul;
    if (std::memchr(text, 0, static_cast<std::size_t>(n))) {
      without_nul.assign(text, static_cast<std::size_t>(n));
      std::replace(without_nul.begin(), without_nul.end(), '\0', '\x01');
      text = without_nul.data();
    }
    if (!table.scanBytes(text, n, scanner))
      return Fail(tracer, "Cannot set buffer to lexer");
    table.setLineNumber(0, scanner);
    // A script the grammar rejects or abandons still leaves its counts.
    (void)table.parse(scanner, counters);
    counters->lines = static_cast<std::uint32_t>(table.getLineNumber(scanner));
    return results::kOk;
  } catch (const std::exception& e) {
    return Fail(tracer, e.what());
  } catch (...) {
    return Fail(tracer, nullptr);
  }
}

}  // namespace zun::format_recognizer::syntax_parser
