// Trace statements: ZUN_TRACE(tracer, level) << "text" << value;
//
// The statement opens a record at `level`; only when the tracer lends a buffer
// (the level passes its filter and a channel is set) are the arguments
// formatted, straight into that buffer, and the line is committed at the end
// of the statement. A filtered statement costs one virtual call and formats
// nothing. The formatter never allocates on its own: the tracer's buffer grows
// through BeginRecord when a line is longer than 512 bytes.
#pragma once

#include <cstdint>
#include <exception>
#include <iomanip>
#include <ios>
#include <string_view>
#include <type_traits>

#include "zun/rtl/number_format.h"
#include "zun/rtl/string.h"
#include "zun/rtl/trace.h"

namespace zun {

class Exception;

// One trace statement's hold on the tracer and its lent buffer.
class TraceScope {
 public:
  static constexpr std::uint32_t kInitialSize = 512;

  // A null tracer gives a scope that writes nothing. The scope holds a
  // reference on the tracer while it holds a buffer. The filter comes first
  // and inline: a statement that the tracer does not want costs its one
  // virtual call and takes no reference.
  TraceScope(ITracer* tracer, std::uint32_t level) noexcept {
    if (tracer && Succeeded(tracer->BeginRecord(level, &buffer_, kInitialSize)) && buffer_) {
      Hold(tracer);
    } else {
      buffer_ = nullptr;
    }
  }
  ~TraceScope() {
    if (tracer_) Finish();
  }
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;

  explicit operator bool() const noexcept { return buffer_ != nullptr; }

 private:
  friend class TraceFormatter;
  void Hold(ITracer* tracer) noexcept;
  void Finish() noexcept;

  ITracer* tracer_ = nullptr;
  char* buffer_ = nullptr;
};

// Hexadecimal with "0x" and no leading zeros, whatever the format flags say.
struct TraceHex {
  std::uint64_t value;
};
inline TraceHex Hex(std::uint64_t v) noexcept { return {v}; }
inline TraceHex Hex(const void* p) noexcept { return {reinterpret_cast<std::uintptr_t>(p)}; }

// A stream-like builder over a scope's buffer. It commits in its destructor.
class TraceFormatter {
 public:
  // Standard stream flag values, as in FormatState, and the floating ones.
  static constexpr std::uint32_t kSkipWs = FormatState::kSkipWs, kShowBase = FormatState::kShowBase,
                                 kLeft = FormatState::kLeft, kRight = FormatState::kRight,
                                 kInternal = FormatState::kInternal, kDec = FormatState::kDec,
                                 kOct = FormatState::kOct, kHex = FormatState::kHex,
                                 kScientific = 0x1000, kFixed = 0x2000;

  explicit TraceFormatter(TraceScope& scope) noexcept;
  ~TraceFormatter() { Commit(); }
  TraceFormatter(const TraceFormatter&) = delete;
  TraceFormatter& operator=(const TraceFormatter&) = delete;

  TraceFormatter& operator<<(const char* text) noexcept;
  TraceFormatter& operator<<(std::string_view text) noexcept;
  TraceFormatter& operator<<(const string_t& text) noexcept { return *this << text.view(); }
  // Wide text is narrowed to the process's multi-byte encoding.
  TraceFormatter& operator<<(std::u16string_view text) noexcept;
  TraceFormatter& operator<<(const wstring_t& text) noexcept { return *this << text.view(); }
  TraceFormatter& operator<<(const char16_t* text) noexcept {
    return *this << std::u16string_view(text ? text : u"(null)");
  }
  TraceFormatter& operator<<(char c) noexcept { return *this << std::string_view(&c, 1); }
  TraceFormatter& operator<<(bool b) noexcept { return *this << (b ? "true" : "false"); }
  TraceFormatter& operator<<(std::int32_t v) noexcept;
  TraceFormatter& operator<<(std::uint32_t v) noexcept { return InsertUnsigned(v, Base(), {}); }
  TraceFormatter& operator<<(std::int64_t v) noexcept;
  TraceFormatter& operator<<(std::uint64_t v) noexcept { return InsertUnsigned(v, Base(), {}); }
  TraceFormatter& operator<<(long long v) noexcept { return *this << std::int64_t(v); }
  TraceFormatter& operator<<(unsigned long long v) noexcept { return *this << std::uint64_t(v); }
  TraceFormatter& operator<<(double v) noexcept;
  TraceFormatter& operator<<(const void* p) noexcept { return *this << Hex(p); }
  TraceFormatter& operator<<(TraceHex h) noexcept { return InsertUnsigned(h.value, 16, "0x"); }
  TraceFormatter& operator<<(const Exception& e) noexcept;
  TraceFormatter& operator<<(const std::exception& e) noexcept;

  // Manipulators: hex, oct, dec, showbase, left, right, internal, fixed,
  // scientific; any other one is ignored.
  TraceFormatter& operator<<(std::ios_base& (*manip)(std::ios_base&)) noexcept;
  TraceFormatter& operator<<(decltype(std::setw(0)) w) noexcept;
  TraceFormatter& operator<<(decltype(std::setprecision(0)) p) noexcept;
  TraceFormatter& operator<<(decltype(std::setfill('x')) f) noexcept;

  // Digits from "0123456789abcdef"; without a prefix, showbase gives "0x"
  // for base 16 and "0" for base 8.
  TraceFormatter& InsertUnsigned(std::uint64_t value, unsigned base,
                                 std::string_view prefix) noexcept;

  std::uint32_t flags() const noexcept { return flags_; }
  std::uint32_t length() const noexcept { return length_; }

  // Sends the line (when there is one) and gives the buffer back to the tracer.
  void Commit() noexcept;

 private:
  unsigned Base() const noexcept { return (flags_ & kOct) ? 8 : (flags_ & kHex) ? 16 : 10; }
  template <class Signed>
  TraceFormatter& InsertSigned(Signed v) noexcept;
  // Writes prefix and body with width, fill and alignment, then resets width.
  void InsertPadded(std::string_view prefix, std::string_view body) noexcept;
  // Room for n more bytes; false when the piece must be dropped.
  bool Reserve(std::uint32_t n) noexcept;
  void Put(std::string_view text) noexcept;
  void PutFill(std::uint32_t n) noexcept;

  TraceScope& scope_;
  std::uint32_t capacity_;
  std::uint32_t length_ = 0;
  std::uint32_t flags_ = kSkipWs | kDec;
  std::int32_t precision_ = 6;
  std::int32_t width_ = 0;
  char fill_ = ' ';
};

}  // namespace zun

// Opens a record; the rest of the statement is formatted only when the tracer
// wants it.
#define ZUN_TRACE(tracer, level)                                                \
  if (::zun::TraceScope zun_trace_scope_{(tracer), (level)}; !zun_trace_scope_) \
    ;                                                                           \
  else                                                                          \
    ::zun::TraceFormatter(zun_trace_scope_)

#define ZUN_TRACE_ERROR(tracer) ZUN_TRACE(tracer, ::zun::trace_level::kError)
#define ZUN_TRACE_NOTICE(tracer) ZUN_TRACE(tracer, ::zun::trace_level::kNotice)
#define ZUN_TRACE_INFO(tracer) ZUN_TRACE(tracer, ::zun::trace_level::kLifecycle)
#define ZUN_TRACE_DETAIL(tracer) ZUN_TRACE(tracer, ::zun::trace_level::kDetail)
