/*
 * Turns the text of a registry file into a tree of keys and writes such a tree back as text. A
 * parser object checks the whole text as UTF-8 first, then goes through it line by line: a section
 * chooses the current key, and the value lines after it fill that key. The first fault ends the
 * run and the partly built tree is dropped. Writing walks the tree recursively and appends to one
 * string, picking for each value a form from which the parser gets the same type and bytes. A
 * change to one direction therefore needs its match in the other.
 */
#include "platform/registry/registry_text.h"

#include <cstdio>
#include <vector>

#include "platform/registry/registry_narrow.h"
#include "zun/rtl/utf8.h"

namespace zun::platform::detail {
namespace {

constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;

// Answers -1 for anything but a hex digit, so callers test the sign before they use the number.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A '\r' at the end goes with the blanks, so files with CRLF line ends read like those with LF.
std::string_view Trim(std::string_view line) {
  while (!line.empty() && (IsBlank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  return line;
}

// Folds only a to z; other bytes, such as those of multi-byte UTF-8 characters, must match
// exactly.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 0x20);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 0x20);
    if (x != y) return false;
  }
  return true;
}

// ---- Reading ----

class Parser {
 public:
  Parser(std::string_view text, std::string_view root_name, RegistryTextError* error)
      : text_(text), root_name_(root_name), error_(error) {}

  std::unique_ptr<RegistryNode> Run();

 private:
  // Answers false in every case, so a check can record its reason and leave in one statement. Only
  // the pointer `what` is kept, so it must be a string literal or live as long.
  bool Fail(const char* what) {
    if (error_) *error_ = RegistryTextError{line_number_, what};
    return false;
  }
  // The next line, trimmed; false at the end of the text.
  bool NextLine(std::string_view& line);
  bool Section(std::string_view line);
  bool Value(std::string_view line);
  // A quoted string starting at line[pos] == '"'; `pos` ends after the
  // closing quote. At most `max_units` units.
  bool Quoted(std::string_view line, std::size_t& pos, std::size_t max_units, std::u16string& out);
  bool HexList(std::string_view line, std::size_t pos, std::vector<std::uint8_t>& out);

  std::string_view text_;
  std::string_view root_name_;
  RegistryTextError* error_;
  std::size_t next_ = 0;  // where the next line begins
  // Still 0 when the size check fails, which marks a fault of the file as a whole.
  std::size_t line_number_ = 0;
  std::unique_ptr<RegistryNode> root_;
  // Stays valid while keys are added: a node owns its subkeys through unique_ptr, so a growing
  // list moves only the pointers.
  RegistryNode* key_ = nullptr;  // the key of the current section
  std::size_t keys_ = 1;         // the root is one
};

// A last line without '\n' is handed out too. `next_` then ends one past the text, hence >= in the
// test.
bool Parser::NextLine(std::string_view& line) {
  if (next_ >= text_.size()) return false;
  std::size_t end = text_.find('\n', next_);
  if (end == std::string_view::npos) end = text_.size();
  line = Trim(text_.substr(next_, end - next_));
  next_ = end + 1;
  ++line_number_;
  return true;
}

// Can run once per parser, as the finished tree is moved out of root_.
std::unique_ptr<RegistryNode> Parser::Run() {
  if (text_.size() > kMaxRegistryFileSize) {
    Fail("file too large");
    return nullptr;
  }
  // The byte order mark has to go first, because the first line must equal the header exactly.
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
  // Every byte must belong to well-formed UTF-8 before anything is read.
  for (std::size_t pos = 0, number = 1; pos < text_.size();) {
    char32_t c;
    const std::size_t n = DecodeUtf8StrictAt(text_, pos, c);
    if (n == 0 || c == U'\0') {
      // `number` counts '\n' from 1 as NextLine does later, so both passes name the same line for
      // a fault.
      line_number_ = number;
      Fail(n == 0 ? "not UTF-8" : "NUL byte");
      return nullptr;
    }
    if (c == U'\n') ++number;
    pos += n;
  }
  root_ = std::make_unique<RegistryNode>(std::u16string());
  bool header = false;
  std::string_view line;
  while (NextLine(line)) {
    if (line.empty()) continue;
    if (!header) {
      // Blank lines may precede the header, but a ';' line may not: it is compared with the header
      // here and refused.
      if (line != kRegistryFileHeader) {
        Fail("not a registry file");
        return nullptr;
      }
      header = true;
      continue;
    }
    if (line.front() == ';') continue;
    bool ok;
    if (line.front() == '[') {
      ok = Section(line);
    } else if (line.front() == '"' || line.front() == '@') {
      ok = Value(line);
    } else {
      ok = Fail("unexpected line");
    }
    if (!ok) return nullptr;
  }
  return std::move(root_);
}

// Only the last character closes the section, so a key name may itself hold a ']'. A section that
// comes twice leads to the same key, and its values are merged.
bool Parser::Section(std::string_view line) {
  if (line.size() < 2 || line.back() != ']') return Fail("section without ']'");
  std::string_view path = line.substr(1, line.size() - 2);
  if (!path.empty() && path.front() == '-') return Fail("deleting entries are not supported");
  const std::size_t split = std::min(path.find('\\'), path.size());
  if (!EqualsAsciiNoCase(path.substr(0, split), root_name_)) return Fail("section of another root");
  std::u16string rest;
  for (std::size_t pos = split; pos < path.size();) {
    char32_t c = 0;
    pos += DecodeUtf8StrictAt(path, pos, c);  // validated by Run
    AppendUtf16(c, rest);
  }
  std::vector<std::u16string> names;
  if (!rest.empty()) {
    // One trailing backslash after the root's name is accepted and means the root. With two,
    // SplitKeyPath drops the one left after substr and answers no names, which the second test
    // refuses.
    if (!SplitKeyPath(std::u16string_view(rest).substr(1), names) ||
        (rest.size() > 1 && names.empty())) {
      return Fail("invalid key name");
    }
  }
  key_ = root_.get();
  for (const std::u16string& name : names) {
    bool created = false;
    key_ = &key_->AddSubkey(name, &created);
    // Parents created on the way count as well: a first section three levels below the root takes
    // keys_ from 1 to 4. Keys that exist already add nothing.
    if (created && ++keys_ > kMaxRegistryKeys) return Fail("too many keys");
  }
  return true;
}

// The limit counts UTF-16 units, so a character outside the basic plane takes two. It is tested
// again before a closing quote is accepted: `out` may overshoot by up to two units, but no string
// over the limit is handed back.
bool Parser::Quoted(std::string_view line, std::size_t& pos, std::size_t max_units,
                    std::u16string& out) {
  out.clear();
  ++pos;  // the opening quote
  while (true) {
    if (pos >= line.size()) return Fail("string without closing quote");
    if (out.size() > max_units) return Fail("string too long");
    const char c = line[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c != '\\') {
      char32_t code_point = 0;
      pos += DecodeUtf8StrictAt(line, pos, code_point);  // validated by Run
      AppendUtf16(code_point, out);
      continue;
    }
    if (pos + 1 >= line.size()) return Fail("string without closing quote");
    const char escaped = line[pos + 1];
    pos += 2;
    switch (escaped) {
      case '\\':
        out.push_back(u'\\');
        break;
      case '"':
        out.push_back(u'"');
        break;
      case 'n':
        out.push_back(u'\n');
        break;
      case 'r':
        out.push_back(u'\r');
        break;
      case 't':
        out.push_back(u'\t');
        break;
      case 'u': {
        // Each escape gives one UTF-16 unit, which need not be half of a pair. This lets a lone
        // surrogate, which strict UTF-8 cannot hold, stand in a name or string.
        if (line.size() - pos < 4) return Fail("invalid \\u escape");
        unsigned unit = 0;
        for (int i = 0; i < 4; ++i) {
          const int digit = HexDigit(line[pos + i]);
          if (digit < 0) return Fail("invalid \\u escape");
          unit = unit * 16 + static_cast<unsigned>(digit);
        }
        out.push_back(static_cast<char16_t>(unit));
        pos += 4;
        break;
      }
      default:
        return Fail("unknown escape");
    }
  }
}

// Reads up to the end of the list, replacing `line` at each continuation. The two flags decide
// what may follow: "01,02" is two bytes, "01 02" and "01," are refused, and an empty list is a
// value without data.
bool Parser::HexList(std::string_view line, std::size_t pos, std::vector<std::uint8_t>& out) {
  bool after_comma = false;
  bool empty = true;
  while (true) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos == line.size()) {
      if (after_comma) return Fail("byte list ends with a comma");
      return true;
    }
    const char c = line[pos];
    if (c == '\\' && (after_comma || empty)) {
      // The list goes on in the next line.
      ++pos;
      while (pos < line.size() && IsBlank(line[pos])) ++pos;
      if (pos != line.size()) return Fail("text after '\\'");
      // NextLine also moves the line count, so a later fault names the continued line and not the
      // one where the value began.
      if (!NextLine(line)) return Fail("byte list ends with '\\'");
      pos = 0;
      continue;
    }
    if (!after_comma && !empty) return Fail("',' expected in byte list");
    if (line.size() - pos < 2 || HexDigit(line[pos]) < 0 || HexDigit(line[pos + 1]) < 0) {
      return Fail("invalid byte in list");
    }
    // Tested before the push, so exactly kMaxValueSize bytes still pass.
    if (out.size() == kMaxValueSize) return Fail("value too large");
    out.push_back(static_cast<std::uint8_t>(HexDigit(line[pos]) * 16 + HexDigit(line[pos + 1])));
    pos += 2;
    empty = false;
    after_comma = false;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos < line.size() && line[pos] == ',') {
      after_comma = true;
      ++pos;
    }
  }
}

// Nothing is stored until the value has been read whole, continued lines included. When a name
// comes twice in a key, the last type and data win.
bool Parser::Value(std::string_view line) {
  if (!key_) return Fail("value before the first section");
  std::size_t pos = 0;
  std::u16string name;
  if (line[0] == '@') {
    pos = 1;
  } else if (!Quoted(line, pos, kMaxValueNameLength, name)) {
    return false;
  }
  // Quoted has bounded the length already, but an escape can still have put a NUL into the name.
  if (!IsValidValueName(name)) return Fail("invalid value name");
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  if (pos == line.size() || line[pos] != '=') return Fail("'=' expected");
  ++pos;
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  // `data` serves to tell the forms apart; Quoted and HexList take `line` with a position in it,
  // so offsets found in `data` need `pos` added.
  const std::string_view data = line.substr(pos);

  std::uint32_t type;
  std::vector<std::uint8_t> bytes;
  if (!data.empty() && data[0] == '"') {
    std::u16string text;
    std::size_t end = pos;
    // The NUL added below must fit as well.
    if (!Quoted(line, end, kMaxValueSize / 2 - 1, text)) return false;
    if (text.size() > kMaxValueSize / 2 - 1) return Fail("value too large");
    if (end != line.size()) return Fail("text after the string");
    text.push_back(u'\0');
    type = kRegSz;
    bytes = Utf16LeBytes(text);
  } else if (data.substr(0, 6) == "dword:") {
    const std::string_view digits = data.substr(6);
    // Eight hex digits are what 32 bits can hold. "dword:1f" gives 31, stored low byte first as 1f
    // 00 00 00.
    if (digits.empty() || digits.size() > 8) return Fail("invalid dword");
    std::uint32_t number = 0;
    for (char digit : digits) {
      if (HexDigit(digit) < 0) return Fail("invalid dword");
      number = number * 16 + static_cast<std::uint32_t>(HexDigit(digit));
    }
    type = kRegDword;
    bytes = {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
             static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)};
  } else if (data.substr(0, 4) == "hex:") {
    type = kRegBinary;
    if (!HexList(line, pos + 4, bytes)) return false;
  } else if (data.substr(0, 4) == "hex(") {
    // `close` counts from the start of `data`, so 5 to 12 means one to eight digits. For "hex(2):"
    // it is 5, the type is 2 and the list begins at pos + 7.
    const std::size_t close = data.find("):");
    if (close == std::string_view::npos || close == 4 || close > 12)
      return Fail("invalid hex type");
    type = 0;
    for (char digit : data.substr(4, close - 4)) {
      if (HexDigit(digit) < 0) return Fail("invalid hex type");
      type = type * 16 + static_cast<std::uint32_t>(HexDigit(digit));
    }
    if (!HexList(line, pos + close + 2, bytes)) return false;
  } else {
    return Fail("unknown value form");
  }
  key_->SetValue(name, type, std::move(bytes));
  return true;
}

// ---- Writing ----

void AppendQuoted(std::u16string_view text, std::string& out) {
  out.push_back('"');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A surrogate pair becomes one character: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      AppendUtf8(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00), out);
      ++i;
      continue;
    }
    switch (c) {
      case u'\\':
        out += "\\\\";
        continue;
      case u'"':
        out += "\\\"";
        continue;
      case u'\n':
        out += "\\n";
        continue;
      case u'\r':
        out += "\\r";
        continue;
      case u'\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    // A surrogate without its partner has no valid UTF-8 form; written raw, it would make the
    // parser refuse the whole file.
    if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      AppendUtf8(c, out);
    }
  }
  out.push_back('"');
}

// A REG_SZ that is text and one terminating NUL is written as a string.
bool IsPlainString(const RegistryValue& value) {
  const std::vector<std::uint8_t>& d = value.data;
  // The parser adds exactly one NUL to a string. Data that is empty, of odd size or without that
  // NUL would come back changed, so it goes out as bytes after "hex(1):". Two zero bytes alone are
  // the empty string.
  if (value.type != kRegSz || d.size() < 2 || d.size() % 2 != 0) return false;
  for (std::size_t i = 0; i + 2 < d.size(); i += 2) {
    if (d[i] == 0 && d[i + 1] == 0) return false;
  }
  return d[d.size() - 2] == 0 && d[d.size() - 1] == 0;
}

void AppendValue(const RegistryValue& value, std::string& out) {
  const std::size_t line_start = out.size();
  if (value.name.empty()) {
    out.push_back('@');
  } else {
    AppendQuoted(value.name, out);
  }
  out.push_back('=');
  const std::vector<std::uint8_t>& d = value.data;
  if (IsPlainString(value)) {
    AppendQuoted(Utf16FromLeBytes(d.data(), d.size() - 2), out);
  } else if (value.type == kRegDword && d.size() == 4) {
    char text[16];
    // The bytes are stored low first, so 1f 00 00 00 prints as 0000001f. A value of this type with
    // another size takes the hex form below.
    std::snprintf(text, sizeof text, "dword:%08x",
                  static_cast<unsigned>(d[0] | (d[1] << 8) | (d[2] << 16)) |
                      (static_cast<unsigned>(d[3]) << 24));
    out += text;
  } else {
    char text[24];
    if (value.type == kRegBinary) {
      out += "hex:";
    } else {
      std::snprintf(text, sizeof text, "hex(%x):", static_cast<unsigned>(value.type));
      out += text;
    }
    // Lines of at most 80 characters, continued with a backslash.
    std::size_t column = out.size() - line_start;
    for (std::size_t i = 0; i < d.size(); ++i) {
      std::snprintf(text, sizeof text, "%02x", d[i]);
      out += text;
      column += 2;
      // The parser accepts a comma only between bytes and, once a byte has been read, a break only
      // after a comma. A continued line starts at column 2 and gains 3 per byte, so it breaks
      // after 25 bytes, at column 77.
      if (i + 1 < d.size()) {
        out.push_back(',');
        ++column;
        if (column >= 76) {
          out += "\\\n  ";
          column = 2;
        }
      }
    }
  }
  out.push_back('\n');
}

// Section lines know no escapes, so the name goes out as it is. This relies on IsValidKeyName,
// which refuses backslashes, line ends and half surrogate pairs.
void AppendKeyName(std::u16string_view name, std::string& out) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    char32_t c = name[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size()) {  // paired: key names are valid
      c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(c, out);
  }
}

// `path` is one buffer for the whole walk; each subkey's name is cut off again, so the caller gets
// it back unchanged. A key without values still gets its section, or it would be gone after the
// next read.
void AppendSection(const RegistryNode& key, std::string& path, std::string& out) {
  out.push_back('[');
  out += path;
  out += "]\n";
  for (std::size_t i = 0; i < key.value_count(); ++i) AppendValue(key.value(i), out);
  out.push_back('\n');
  for (std::size_t i = 0; i < key.subkey_count(); ++i) {
    const std::size_t length = path.size();
    path.push_back('\\');
    AppendKeyName(key.subkey(i).name(), path);
    AppendSection(key.subkey(i), path, out);  // depth is bounded by kMaxKeyDepth
    path.resize(length);
  }
}

}  // namespace

// The parser counts the root as one key too, so the result can be compared with kMaxRegistryKeys
// directly.
std::size_t CountKeys(const RegistryNode& root) {
  std::size_t count = 1;
  for (std::size_t i = 0; i < root.subkey_count(); ++i) count += CountKeys(root.subkey(i));
  return count;
}

// `error` may be null, and it is written only on a fault.
std::unique_ptr<RegistryNode> ParseRegistryText(std::span<const std::uint8_t> text,
                                                std::string_view root_name,
                                                RegistryTextError* error) {
  const std::string_view chars(reinterpret_cast<const char*>(text.data()), text.size());
  return Parser(chars, root_name, error).Run();
}

std::string FormatRegistryText(const RegistryNode& root, std::string_view root_name) {
  std::string out(kRegistryFileHeader);
  out += "\n\n";
  std::string path(root_name);
  AppendSection(root, path, out);
  return out;
}

}  // namespace zun::platform::detail
