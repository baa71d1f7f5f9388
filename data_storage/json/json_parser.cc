#include "data_storage/json/json_parser.h"

#include <array>
#include <bit>
#include <cstring>

#include "data_storage/json/json_array.h"
#include "data_storage/json/json_object.h"
#include "data_storage/json/json_scalar.h"
#include "zun/rtl/utf8.h"

namespace zun::json {
namespace {

enum CharClass : std::uint8_t { kWhitespace = 1, kTokenEnd = 2 };

constexpr std::array<std::uint8_t, 256> MakeClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (const char c : {' ', '\r', '\n', '\t'})
    classes[static_cast<unsigned char>(c)] = kWhitespace | kTokenEnd;
  for (const char c : {'{', '}', '[', ']', ',', '"'})
    classes[static_cast<unsigned char>(c)] = kTokenEnd;
  return classes;
}
constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

bool Is(char c, CharClass what) noexcept {
  return (kClasses[static_cast<unsigned char>(c)] & what) != 0;
}

// The first quote or backslash in [p, end), or end; eight bytes a step,
// since most strings have neither before their closing quote.
inline const char* FindQuoteOrBackslash(const char* p, const char* end) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      const std::uint64_t quotes = word ^ (kOnes * '"');
      const std::uint64_t backslashes = word ^ (kOnes * '\\');
      // The high bit of each byte that is zero, exact up to the first one.
      const std::uint64_t found =
          (((quotes - kOnes) & ~quotes) | ((backslashes - kOnes) & ~backslashes)) & kHighs;
      if (found) return p + (std::countr_zero(found) >> 3);
      p += 8;
    }
  }
  while (p != end && *p != '"' && *p != '\\') ++p;
  return p;
}

int HexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte of the escape "\\`escape`" other than \\u, or 0 for none.
char Unescaped(char escape) noexcept {
  switch (escape) {
    case '"':
    case '\\':
    case '/':
      return escape;
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return 0;
  }
}

class Parser {
 public:
  Parser(std::string_view text, const JsonMemory& memory) noexcept
      : p_(text.data()),
        begin_(text.data()),
        end_(text.data() + text.size()),
        memory_(memory),
        scratch_(memory.allocator()) {}
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  result_t Run(JsonSlot* top);
  std::size_t position() const noexcept { return static_cast<std::size_t>(p_ - begin_); }

 private:
  void SkipWhitespace() noexcept {
    while (p_ != end_ && Is(*p_, kWhitespace)) ++p_;
  }

  // Reads one value into `*slot`. An object or array is only opened: it is
  // stored in the slot and pushed, and its children are read by Run.
  result_t ReadValue(JsonSlot* slot, bool& opened);
  // A scalar of `text` into `*slot`.
  result_t Store(JsonSlot* slot, std::string_view text, ScalarKind kind) noexcept {
    *slot = JsonScalar::Create(memory_, text, kind);
    return *slot ? results::kOk : results::kOutOfMemory;
  }
  // After "[" or "{": the slot of the first child in `*next`, or null when
  // the container ended at once.
  result_t Enter(JsonValue* container, JsonSlot** next);
  // After a child: "," and the next child's slot, or the end (null).
  result_t Continue(JsonValue* container, JsonSlot** next);
  // At a key's opening quote (already read): key, ":", and the member's slot.
  result_t ReadMember(JsonObject* object, JsonSlot** next);
  // After the opening quote: the text up to the closing one, unescaped, in
  // `*text`: a part of the input, or with escapes the scratch text, until
  // the next string is read.
  result_t ReadString(std::string_view* text);
  result_t ReadUnicodeEscape(string_t& out);
  bool ReadHex4(std::uint32_t& unit) noexcept;

  const char* p_;
  const char* const begin_;
  const char* const end_;
  const JsonMemory memory_;
  // Open objects and arrays, innermost last.
  std::array<JsonValue*, kMaxNestingDepth> open_{};
  std::uint32_t depth_ = 0;
  string_t scratch_;
};

result_t Parser::Run(JsonSlot* top) {
  JsonSlot* slot = top;
  for (;;) {
    bool opened = false;
    if (const result_t r = ReadValue(slot, opened); Failed(r)) return r;
    if (opened) {
      if (const result_t r = Enter(*slot, &slot); Failed(r)) return r;
      if (slot) continue;  // the first child of the new container
      --depth_;            // it was empty
    }
    // A value is complete: go on in its container, closing those that end.
    for (;;) {
      SkipWhitespace();
      if (depth_ == 0) return results::kOk;
      if (const result_t r = Continue(open_[depth_ - 1], &slot); Failed(r)) return r;
      if (slot) break;
      --depth_;
    }
  }
}

result_t Parser::ReadValue(JsonSlot* slot, bool& opened) {
  SkipWhitespace();
  if (p_ == end_) return results::kInvalidState;
  const char first = *p_++;
  switch (first) {
    case '"': {
      std::string_view text;
      if (const result_t r = ReadString(&text); Failed(r)) return r;
      return Store(slot, text, ScalarKind::kString);
    }
    case '[':
    case '{': {
      if (depth_ == kMaxNestingDepth) return results::kUnexpected;
      JsonValue* const container = first == '['
                                       ? static_cast<JsonValue*>(JsonArray::Create(memory_))
                                       : static_cast<JsonValue*>(JsonObject::Create(memory_));
      if (!container) return results::kOutOfMemory;
      *slot = container;
      open_[depth_++] = container;
      opened = true;
      return results::kOk;
    }
    case ',':
    case ':':
    case '=':
    case '>':
    case ']':
    case '}':
      return results::kUnexpected;
    default: {
      const char* const token = p_ - 1;
      while (p_ != end_ && !Is(*p_, kTokenEnd)) ++p_;
      const std::string_view text(token, static_cast<std::size_t>(p_ - token));
      if (text == "null") return results::kOk;  // the slot stays empty
      return Store(slot, text, ScalarKind::kPlain);
    }
  }
}

result_t Parser::Enter(JsonValue* container, JsonSlot** next) {
  *next = nullptr;
  SkipWhitespace();
  if (p_ == end_) return results::kInvalidState;
  if (container->type() == JsonValue::Type::kArray) {
    auto* const array = static_cast<JsonArray*>(container);
    if (*p_ == ']') {
      ++p_;
      return results::kOk;
    }
    *next = array->Append();
    return *next ? results::kOk : results::kOutOfMemory;
  }
  const char c = *p_++;
  if (c == '}') return results::kOk;
  if (c != '"') return results::kUnexpected;
  return ReadMember(static_cast<JsonObject*>(container), next);
}

result_t Parser::Continue(JsonValue* container, JsonSlot** next) {
  *next = nullptr;
  if (p_ == end_) return results::kInvalidState;
  const char c = *p_++;
  if (container->type() == JsonValue::Type::kArray) {
    auto* const array = static_cast<JsonArray*>(container);
    if (c == ']') return results::kOk;
    if (c != ',') return results::kUnexpected;
    SkipWhitespace();
    if (p_ == end_) return results::kInvalidState;
    if (*p_ == ']') {  // a trailing comma
      ++p_;
      return results::kOk;
    }
    *next = array->Append();
    return *next ? results::kOk : results::kOutOfMemory;
  }
  if (c == '}') return results::kOk;
  if (c != ',') return results::kUnexpected;
  SkipWhitespace();
  if (p_ == end_) return results::kInvalidState;
  const char after = *p_++;
  if (after == '}') return results::kOk;  // a trailing comma
  if (after != '"') return results::kUnexpected;
  return ReadMember(static_cast<JsonObject*>(container), next);
}

result_t Parser::ReadMember(JsonObject* object, JsonSlot** next) {
  std::string_view key;
  if (const result_t r = ReadString(&key); Failed(r)) return r;
  SkipWhitespace();
  if (p_ == end_ || *p_ != ':') return results::kNotFound;
  ++p_;
  SkipWhitespace();
  *next = object->Append(key);
  return *next ? results::kOk : results::kOutOfMemory;
}

result_t Parser::ReadString(std::string_view* text) {
  const char* const start = p_;
  p_ = FindQuoteOrBackslash(p_, end_);
  if (p_ == end_) return results::kUnexpected;  // no closing quote
  if (*p_ == '"') {
    *text = std::string_view(start, static_cast<std::size_t>(p_++ - start));
    return results::kOk;
  }
  string_t& out = scratch_;
  out.clear();
  out.append(std::string_view(start, static_cast<std::size_t>(p_ - start)));
  for (;;) {
    // At a backslash.
    if (++p_ == end_) return results::kUnexpected;
    const char escape = *p_++;
    if (escape == 'u') {
      if (const result_t r = ReadUnicodeEscape(out); Failed(r)) return r;
    } else {
      const char unescaped = Unescaped(escape);
      if (!unescaped) return results::kUnexpected;
      out.push_back(unescaped);
    }
    const char* const run = p_;
    p_ = FindQuoteOrBackslash(p_, end_);
    if (p_ != run) out.append(std::string_view(run, static_cast<std::size_t>(p_ - run)));
    if (p_ == end_) return results::kUnexpected;
    if (*p_ == '"') {
      ++p_;
      *text = out.view();
      return results::kOk;
    }
  }
}

bool Parser::ReadHex4(std::uint32_t& unit) noexcept {
  if (end_ - p_ < 4) return false;
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = HexDigit(p_[i]);
    if (digit < 0) return false;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  p_ += 4;
  unit = value;
  return true;
}

result_t Parser::ReadUnicodeEscape(string_t& out) {
  std::uint32_t unit = 0;
  if (!ReadHex4(unit)) return results::kUnexpected;
  char32_t code_point = unit;
  if (unit >= 0xD800 && unit <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
    const char* const second = p_;
    p_ += 2;
    std::uint32_t low = 0;
    if (ReadHex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
      code_point = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    } else {
      p_ = second;  // not a pair: the next escape stands on its own
    }
  }
  char bytes[kMaxUtf8Length];
  out.append(bytes, static_cast<string_t::size_type>(EncodeUtf8(code_point, bytes)));
  return results::kOk;
}

}  // namespace

result_t ParseJson(std::string_view text, IAllocator* allocator, JsonSlot* slot,
                   std::size_t* position) noexcept {
  if (position) *position = 0;
  if (!slot) return results::kInvalidArgument;
  *slot = nullptr;
  // The document's values live in one arena, which its top value owns.
  JsonArena* const arena = JsonArena::Create(allocator);
  if (!arena) return results::kOutOfMemory;
  Parser parser(text, JsonMemory(arena));
  result_t result;
  try {
    result = parser.Run(slot);
  } catch (...) {
    // The framework string throws when memory runs out or a text passes its
    // 32-bit size.
    result = results::kOutOfMemory;
  }
  if (position) *position = parser.position();
  if (!*slot) {
    arena->Delete();  // nothing read, or a null
  } else {
    arena->set_top(*slot);
    if (Failed(result)) {
      (*slot)->Destroy();
      *slot = nullptr;
    }
  }
  return result;
}

}  // namespace zun::json
