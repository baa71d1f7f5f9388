/*
 * Formats values into a record buffer that belongs to a tracer, in the style of an output stream.
 * TraceScope holds the tracer reference and the open buffer; TraceFormatter appends to that
 * buffer, grows it through the tracer and commits it. A null buffer means there is no record, and
 * inserting then writes nothing. Values end up in InsertPadded, which reserves room once and then
 * writes prefix, body and fill.
 */
#include "zun/rtl/trace_formatter.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <ostream>

#include "zun/rtl/exception.h"
#include "zun/rtl/number_format.h"
#include "zun/rtl/text_conversion.h"

namespace zun {

// The tracer must not be null. The reference taken here is given back in Finish.
void TraceScope::Hold(ITracer* tracer) noexcept {
  tracer_ = tracer;
  tracer_->AddRef();
}

void TraceScope::Finish() noexcept {
  // A record still open here was never filled; the tracer is the only one
  // that can take its buffer back.
  if (buffer_) tracer_->CommitRecord(buffer_, 0);
  // Comes last, because the release may end the tracer that the commit above still needs.
  tracer_->Release();
}

TraceFormatter::TraceFormatter(TraceScope& scope) noexcept
    : scope_(scope), capacity_(scope.buffer_ ? TraceScope::kInitialSize : 0) {}

void TraceFormatter::Commit() noexcept {
  // An empty record stays with the scope, whose Finish hands it back with length 0.
  if (!scope_.buffer_ || length_ == 0) return;
  // Cleared before the commit, so Finish cannot hand the same buffer over again and later
  // insertions find no record.
  char* buffer = std::exchange(scope_.buffer_, nullptr);
  scope_.tracer_->CommitRecord(buffer, length_);
  length_ = capacity_ = 0;
}

bool TraceFormatter::Reserve(std::uint32_t n) noexcept {
  if (!scope_.buffer_) return false;
  // Guards the sum below against wrapping in 32 bits.
  if (n > std::numeric_limits<std::uint32_t>::max() - length_) return false;
  const std::uint32_t needed = length_ + n;
  if (needed <= capacity_) return true;
  // Doubling keeps repeated small insertions from asking the tracer each time. With capacity 256,
  // length 250 and n = 20, 270 are needed and 512 requested; when doubling would overflow, the
  // exact need is used.
  const std::uint32_t doubled =
      capacity_ > std::numeric_limits<std::uint32_t>::max() / 2 ? needed : capacity_ * 2;
  const std::uint32_t grown = doubled > needed ? doubled : needed;
  if (Failed(scope_.tracer_->BeginRecord(trace_level::kMax, &scope_.buffer_, grown))) {
    // The tracer discarded the record; what was written is lost with it.
    scope_.buffer_ = nullptr;
    length_ = capacity_ = 0;
    return false;
  }
  capacity_ = grown;
  return true;
}

// Does not check the room: Reserve must have succeeded for at least this many bytes. The same
// holds for PutFill.
void TraceFormatter::Put(std::string_view text) noexcept {
  std::memcpy(scope_.buffer_ + length_, text.data(), text.size());
  length_ += static_cast<std::uint32_t>(text.size());
}

void TraceFormatter::PutFill(std::uint32_t n) noexcept {
  std::memset(scope_.buffer_ + length_, fill_, n);
  length_ += n;
}

void TraceFormatter::InsertPadded(std::string_view prefix, std::string_view body) noexcept {
  const std::int32_t width = width_;
  // A width applies to one insertion, as with standard streams, so it is reset even if the text
  // turns out not to fit.
  width_ = 0;
  const std::uint64_t content = prefix.size() + body.size();
  // Width 8 with prefix "-" and body "42" leaves 8 - 3 = 5 fill characters. Content wider than the
  // width is not cut.
  const std::uint64_t padding =
      width > 0 && static_cast<std::uint64_t>(width) > content ? width - content : 0;
  if (content + padding > std::numeric_limits<std::uint32_t>::max()) return;
  // Reserves content and padding together, so an insertion is written whole or not at all.
  if (!Reserve(static_cast<std::uint32_t>(content + padding))) return;
  struct Sink {
    using char_type = char;
    TraceFormatter& formatter;
    void Write(std::string_view text) { formatter.Put(text); }
    void Fill(std::size_t n) { formatter.PutFill(static_cast<std::uint32_t>(n)); }
  } sink{*this};
  WritePadded(sink, prefix, body, width, FormatState::AlignmentOf(flags_));
}

TraceFormatter& TraceFormatter::operator<<(const char* text) noexcept {
  return *this << std::string_view(text ? text : "(null)");
}

TraceFormatter& TraceFormatter::operator<<(std::string_view text) noexcept {
  if (scope_.buffer_) InsertPadded({}, text);
  return *this;
}

TraceFormatter& TraceFormatter::operator<<(std::u16string_view text) noexcept {
  if (!scope_.buffer_) return *this;
  string_t narrow;
  // A text that does not narrow is written as far as it went.
  WideToNarrow(text.data(), text.size(), narrow);
  // The narrow text takes the usual path, so the width counts its bytes and not the UTF-16 units.
  return *this << narrow.view();
}

TraceFormatter& TraceFormatter::InsertUnsigned(std::uint64_t value, unsigned base,
                                               std::string_view prefix) noexcept {
  if (!scope_.buffer_) return *this;
  if (base < 2 || base > 16) base = 10;
  static constexpr char kDigits[] = "0123456789abcdef";
  // Enough for the longest case, 64 binary digits. The digits are produced from the last to the
  // first, so they fill the array from its end.
  char digits[64];
  char* p = digits + sizeof digits;
  do {
    *--p = kDigits[value % base];
    value /= base;
  } while (value);
  // A prefix given by the caller wins over the one that kShowBase would add.
  if (prefix.empty() && (flags_ & kShowBase)) prefix = base == 16 ? "0x" : base == 8 ? "0" : "";
  InsertPadded(prefix, std::string_view(p, digits + sizeof digits - p));
  return *this;
}

template <class Signed>
TraceFormatter& TraceFormatter::InsertSigned(Signed v) noexcept {
  using Unsigned = std::make_unsigned_t<Signed>;
  // Octal and hexadecimal show the bit pattern; decimal a sign and magnitude.
  if (Base() != 10 || v >= 0) return InsertUnsigned(static_cast<Unsigned>(v), Base(), {});
  // Negating in unsigned arithmetic also works for the smallest value: -2147483648 gives
  // 2147483648, which the signed type cannot hold.
  const Unsigned magnitude = Unsigned{0} - static_cast<Unsigned>(v);
  char digits[32];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, magnitude);
  if (scope_.buffer_) InsertPadded("-", std::string_view(digits, end - digits));
  return *this;
}

// The width of the type matters outside decimal: -1 in hexadecimal shows 8 digits f here and 16
// for the 64-bit overload.
TraceFormatter& TraceFormatter::operator<<(std::int32_t v) noexcept { return InsertSigned(v); }
TraceFormatter& TraceFormatter::operator<<(std::int64_t v) noexcept { return InsertSigned(v); }

TraceFormatter& TraceFormatter::operator<<(double v) noexcept {
  if (!scope_.buffer_) return *this;
  char text[128];
  // A negative precision stands for the default of 6, and 60 is the upper limit.
  const int precision = precision_ < 0 ? 6 : precision_ > 60 ? 60 : precision_;
  std::chars_format format = std::chars_format::general;
  // Fixed or scientific applies when just that one flag is set; with neither or both the general
  // form stays.
  if ((flags_ & (kFixed | kScientific)) == kFixed) format = std::chars_format::fixed;
  if ((flags_ & (kFixed | kScientific)) == kScientific) format = std::chars_format::scientific;
  auto [end, ec] = std::to_chars(text, text + sizeof text, v, format, precision);
  // A large value in fixed form, such as 1e300, needs more than the 128 characters and is replaced
  // by this text.
  if (ec != std::errc()) return *this << "(number)";
  InsertPadded({}, std::string_view(text, end - text));
  return *this;
}

TraceFormatter& TraceFormatter::operator<<(const Exception& e) noexcept {
  if (!scope_.buffer_) return *this;
  // Building the text may throw, and an exception leaving this noexcept function would end the
  // program.
  try {
    return *this << DisplayTextWithCauses(e).view();
  } catch (...) {
    return *this << "<Exception display text conversion error>";
  }
}

TraceFormatter& TraceFormatter::operator<<(const std::exception& e) noexcept {
  // Exceptions of the library's own type are shown with their causes, even when caught as
  // std::exception.
  if (auto* own = dynamic_cast<const Exception*>(&e)) return *this << *own;
  return *this << e.what();
}

TraceFormatter& TraceFormatter::operator<<(std::ios_base& (*manip)(std::ios_base&)) noexcept {
  struct Row {
    std::ios_base& (*manip)(std::ios_base&);
    std::uint32_t clear, set;
  };
  static const Row kRows[] = {
      {std::hex, 0x600, kHex},
      {std::oct, 0xA00, kOct},
      {std::dec, 0xC00, kDec},
      {std::showbase, 0, kShowBase},
      {std::left, 0x180, kLeft},
      {std::right, 0x140, kRight},
      {std::internal, 0xC0, kInternal},
      {std::fixed, kScientific, kFixed},
      {std::scientific, kFixed, kScientific},
  };
  for (const Row& row : kRows) {
    // Manipulators are recognised by function address; one that is not in the table changes
    // nothing.
    if (row.manip == manip) {
      // Clearing first makes std::fixed replace std::scientific instead of leaving both set.
      // std::showbase clears nothing and is simply added.
      flags_ = (flags_ & ~row.clear) | row.set;
      break;
    }
  }
  return *this;
}

// The standard manipulator objects reveal their argument only by being
// applied to a stream, so each is applied to a stream without a buffer.
TraceFormatter& TraceFormatter::operator<<(decltype(std::setw(0)) w) noexcept {
  std::ostream probe(nullptr);
  probe << w;
  width_ = static_cast<std::int32_t>(probe.width());
  return *this;
}

TraceFormatter& TraceFormatter::operator<<(decltype(std::setprecision(0)) p) noexcept {
  std::ostream probe(nullptr);
  probe << p;
  // Unlike the width, the precision and the fill character stay in force for later insertions.
  precision_ = static_cast<std::int32_t>(probe.precision());
  return *this;
}

TraceFormatter& TraceFormatter::operator<<(decltype(std::setfill('x')) f) noexcept {
  std::ostream probe(nullptr);
  probe << f;
  fill_ = probe.fill();
  return *this;
}

}  // namespace zun
