// The JSON writer: the text of a document under three layout parameters.
//
// With the defaults (4, 2, 0) an object with the members a (1), b (the array
// 1, 2) and c (null) is written
//
//   {
//     "a": 1,
//     "b":
//         [
//           1,
//           2
//         ],
//     "c": null
//   }
//
// (the line of "b" ends with the blank after the colon), and with
// (-1, -1, 0) as {"a":1,"b":[1,2],"c":null}. Strings escape the double quote,
// the backslash and the slash, write \b \t \n \f \r for those bytes and
// \u00XX for the other bytes below 0x20, so the text is valid JSON; other
// bytes, UTF-8 sequences included, go out as they are.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "data_storage/json/json_sink.h"
#include "data_storage/json/json_value.h"

namespace zun::json {

struct JsonWriteOptions {
  // >= 0: objects and arrays put their brackets on lines of their own, and a
  // member's object or array value is indented this much more than the key.
  // < 0: brackets stay on the line.
  std::int32_t bracket_indent = 4;
  // >= 0: children are indented this many blanks deeper than their parent,
  // and blanks follow brackets and separators (the pretty layout). < 0: no
  // indentation, no blanks.
  std::int32_t child_indent = 2;
  // 0: a key is separated from its value by ":" (": " when pretty); else by
  // "=>" (" => "), a form that the parser does not read back.
  std::int32_t arrow_separator = 0;

  bool pretty() const noexcept { return child_indent >= 0; }
};

// Writes `top` (null: "null") from indent 0. Answers 0; 0x80000041 when the
// sink failed; 0x8000006A for an empty plain scalar (which writes nothing) or
// for objects and arrays nested deeper than kMaxNestingDepth, which the
// parser would refuse.
result_t WriteJson(const JsonValue* top, JsonSink& sink, const JsonWriteOptions& options) noexcept;

namespace detail {

// The writer's small pieces gathered in front of the sink, which receives
// them in blocks. A failure of the sink shows once a block reaches it.
class Output {
 public:
  explicit Output(JsonSink& sink) noexcept : sink_(sink) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Put(char c) noexcept {
    if (used_ == kSize) Drain();
    buffer_[used_++] = c;
  }
  void Write(const char* text, std::size_t length) noexcept {
    if (length <= kSize - used_) {
      std::memcpy(buffer_ + used_, text, length);
      used_ += length;
    } else {
      WriteLong(text, length);
    }
  }
  void Write(std::string_view text) noexcept { Write(text.data(), text.size()); }
  void PutCopies(std::size_t count, char c) noexcept;

  // Hands what is gathered to the sink.
  void Drain() noexcept;
  bool failed() const noexcept { return sink_.failed(); }

 private:
  static constexpr std::size_t kSize = 4096;
  void WriteLong(const char* text, std::size_t length) noexcept;

  JsonSink& sink_;
  std::size_t used_ = 0;
  char buffer_[kSize];
};

}  // namespace detail

// What the values' Write operations share.
struct WriteContext {
  detail::Output& out;
  const JsonWriteOptions& options;
  // Objects and arrays open around the value being written.
  std::uint32_t depth = 0;
};

namespace detail {

// The text between double quotes, escaped.
void WriteEscaped(Output& out, std::string_view text) noexcept;

inline void WriteBlanks(Output& out, std::int64_t count) noexcept {
  if (count > 0) out.PutCopies(static_cast<std::size_t>(count), ' ');
}

inline result_t SinkResult(const Output& out) noexcept {
  return out.failed() ? results::kOutOfMemory : results::kOk;
}

// "null" for a null slot, else the value's Write.
result_t WriteSlot(WriteContext& context, const JsonValue* value, bool newline,
                   std::int64_t indent) noexcept;

// The frame of an object or array: opening bracket, the children separated
// and indented, closing bracket. `write_child(i, child_indent)` writes the
// i-th child after its separator and indentation.
template <class WriteChild>
result_t WriteContainer(WriteContext& context, bool newline, std::int64_t indent, char open,
                        char close, std::size_t count, WriteChild&& write_child) noexcept {
  if (context.depth >= kMaxNestingDepth) return results::kInvalidState;
  Output& out = context.out;
  const JsonWriteOptions& options = context.options;
  const bool pretty = options.pretty();
  const bool own_lines = options.bracket_indent >= 0;
  if (own_lines) {
    if (newline) {
      out.Put('\n');
      WriteBlanks(out, indent);
    }
    out.Put(open);
    out.Put('\n');
  } else {
    out.Put(open);
    if (pretty) out.Put(' ');
  }
  const std::int64_t child_indent = pretty ? indent + options.child_indent : indent;
  ++context.depth;
  result_t result = results::kOk;
  for (std::size_t i = 0; i < count && !out.failed(); ++i) {
    if (i > 0) {
      out.Put(',');
      if (child_indent != 0) {
        out.Put('\n');
      } else if (pretty) {
        out.Put(' ');
      }
    }
    WriteBlanks(out, child_indent);
    result = write_child(i, child_indent);
    if (Failed(result)) break;
  }
  --context.depth;
  if (own_lines) {
    out.Put('\n');
    WriteBlanks(out, indent);
  } else if (pretty) {
    out.Put(' ');
  }
  out.Put(close);
  return Failed(result) ? result : SinkResult(out);
}

}  // namespace detail
}  // namespace zun::json
