/*
 * Turns a tree of values into JSON text, gathering small pieces in a fixed buffer before they
 * reach the sink. WriteJson enters the tree through WriteSlot, which hands over to the value's own
 * Write, while the layout options and the nesting depth travel along in one context. An error from
 * a value takes precedence over a failure of the sink.
 */
#include "data_storage/json/json_writer.h"

#include <array>
#include <cstring>

namespace zun::json {
namespace {

// For each byte, the letter of its escape after the backslash ('u' for the
// \u00XX form), or 0 when it is written as it is.
constexpr std::array<char, 256> MakeEscapes() {
  std::array<char, 256> escapes{};
  for (int c = 0; c < 0x20; ++c) escapes[c] = 'u';
  escapes['"'] = '"';
  escapes['\\'] = '\\';
  escapes['/'] = '/';
  escapes['\b'] = 'b';
  escapes['\t'] = 't';
  escapes['\n'] = 'n';
  escapes['\f'] = 'f';
  escapes['\r'] = 'r';
  return escapes;
}
constexpr std::array<char, 256> kEscapes = MakeEscapes();

}  // namespace

result_t WriteJson(const JsonValue* top, JsonSink& sink, const JsonWriteOptions& options) noexcept {
  detail::Output out(sink);
  WriteContext context{out, options};
  const result_t result = detail::WriteSlot(context, top, false, 0);
  // The last block must reach the sink before its state is asked for, or a failure on that block
  // would go unreported.
  out.Drain();
  return Failed(result) ? result : detail::SinkResult(out);
}

namespace detail {

void Output::Drain() noexcept {
  if (used_) sink_.Write(buffer_, used_);
  used_ = 0;
}

void Output::WriteLong(const char* text, std::size_t length) noexcept {
  // Draining first keeps the text in order. With 4000 bytes held, a text of 200 does not fit in
  // the 96 left: the 4000 go out and the 200 start the buffer again.
  Drain();
  if (length >= kSize) {
    sink_.Write(text, length);
  } else {
    std::memcpy(buffer_, text, length);
    used_ = length;
  }
}

void Output::PutCopies(std::size_t count, char c) noexcept {
  while (count) {
    if (used_ == kSize) Drain();
    const std::size_t n = count < kSize - used_ ? count : kSize - used_;
    std::memset(buffer_ + used_, c, n);
    used_ += n;
    count -= n;
  }
}

void WriteEscaped(Output& out, std::string_view text) noexcept {
  constexpr char kHex[] = "0123456789abcdef";
  const char* run = text.data();
  const char* const end = run + text.size();
  for (const char* p = run; p != end; ++p) {
    // Unsigned, because a plain char above 0x7F can be negative and would index before the table.
    const auto byte = static_cast<unsigned char>(*p);
    const char escape = kEscapes[byte];
    if (!escape) continue;
    if (p != run) out.Write(run, static_cast<std::size_t>(p - run));
    if (escape == 'u') {
      const char code[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
      out.Write(code, sizeof code);
    } else {
      const char pair[2] = {'\\', escape};
      out.Write(pair, sizeof pair);
    }
    run = p + 1;
  }
  if (run != end) out.Write(run, static_cast<std::size_t>(end - run));
}

result_t WriteSlot(WriteContext& context, const JsonValue* value, bool newline,
                   std::int64_t indent) noexcept {
  if (!value) {
    context.out.Write("null");
    return SinkResult(context.out);
  }
  return value->Write(context, newline, indent);
}

}  // namespace detail
}  // namespace zun::json
