/*
 * Writes a parsed URL as percent-escaped ASCII, UTF-8 or UTF-16. WriteForm walks the normalized
 * text once for all three, using the storage's offsets to treat the host and port apart, and hands
 * each stretch to a segment functor that knows the output encoding. A host that ParseIPv4Host can
 * read is replaced by its dotted decimal form. HostReadsAsPort relies on the same parser, so its
 * answer matches what WriteForm would write.
 */
#include "network_services/source/url_normalizer/output_writers.h"

#include "zun/rtl/internal_check.h"
#include "zun/rtl/utf8.h"

namespace zun::network_services::url_normalizer {

namespace {

// One part of an IPv4 host, in the base its prefix gives.
std::optional<std::uint32_t> ParseNumber(std::u16string_view text) noexcept {
  if (text.empty()) return std::nullopt;
  if (text == u"0") return 0;
  unsigned base = 10;
  // The prefix sets the base: "0x7F" is 127, "017" is 15, and "08" is refused because 8 is no
  // octal digit.
  if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text[0] == u'0') {
    base = 8;
    text.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char16_t c : text) {
    unsigned digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else return std::nullopt;
    if (digit >= base) return std::nullopt;
    value = value * base + digit;
    // Checked after every digit, so the 64-bit value stays below 2^32 before each multiplication
    // and cannot wrap, however long the text is.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

template <class String>
void WriteIPv4(std::uint32_t address, String& out) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    unsigned octet = (address >> shift) & 0xFF;
    char digits[3];
    int n = 0;
    // The digits come out lowest first and are then written backwards. The do loop runs at least
    // once, so a zero octet still gives "0": 0x7F000001 becomes 127.0.0.1.
    do {
      digits[n++] = static_cast<char>('0' + octet % 10);
      octet /= 10;
    } while (octet);
    while (n) out.push_back(static_cast<typename String::value_type>(digits[--n]));
    if (shift) out.push_back('.');
  }
}

// The code point at `i` of `text` (a surrogate pair taken together) and the
// units it covers. A lone surrogate cannot reach the writers (the input
// decoders refuse it, and nothing else makes one); should one, it is written
// as U+FFFD so the output stays UTF-8.
char32_t CodePointAt(std::u16string_view text, std::size_t& i) noexcept {
  const char16_t c = text[i++];
  if (c < 0xD800 || c > 0xDFFF) return c;
  // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
  if (c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
    return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i++] - 0xDC00);
  ZUN_INTERNAL_CHECK(false);
  return 0xFFFD;
}

// Narrow text is gathered in a small block and appended a block at a time.
class NarrowSink {
 public:
  explicit NarrowSink(string_t& out) noexcept : out_(out) {}
  ~NarrowSink() { Flush(); }
  NarrowSink(const NarrowSink&) = delete;
  NarrowSink& operator=(const NarrowSink&) = delete;

  void Put(char c) {
    if (used_ == sizeof block_) Flush();
    block_[used_++] = c;
  }
  void Flush() {
    out_.append(block_, static_cast<string_t::size_type>(used_));
    used_ = 0;
  }

 private:
  string_t& out_;
  char block_[256];
  std::size_t used_ = 0;
};

// `encode` writes the UTF-8 bytes of a non-ASCII code point.
template <class EncodeByte>
void WriteNarrow(std::u16string_view text, string_t& out, EncodeByte encode) {
  // The sink ends with this call and flushes what is left, so the text is in place before
  // WriteForm appends anything after it.
  NarrowSink sink(out);
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] < 0x80) {
      sink.Put(static_cast<char>(text[i++]));
      continue;
    }
    char bytes[kMaxUtf8Length];
    const std::size_t n = EncodeUtf8(CodePointAt(text, i), bytes);
    for (std::size_t k = 0; k < n; ++k) encode(static_cast<unsigned char>(bytes[k]), sink);
  }
}

// Each UTF-8 byte of a non-ASCII character becomes one escape: U+00E9 is written "%C3%A9". ASCII
// goes through as it is, so a "%" already in the text is not escaped again.
struct TechnicalSegment {
  void operator()(std::u16string_view text, string_t& out) const {
    WriteNarrow(text, out, [](unsigned char byte, NarrowSink& sink) {
      static constexpr char kHexDigits[] = "0123456789ABCDEF";
      sink.Put('%');
      sink.Put(kHexDigits[byte >> 4]);
      sink.Put(kHexDigits[byte & 0xF]);
    });
  }
};

struct Utf8Segment {
  void operator()(std::u16string_view text, string_t& out) const {
    WriteNarrow(text, out,
                [](unsigned char byte, NarrowSink& sink) { sink.Put(static_cast<char>(byte)); });
  }
};

struct WideSegment {
  void operator()(std::u16string_view text, wstring_t& out) const { out.append(text); }
};

template <class String, class Segment>
void WriteForm(const UrlStorage& storage, String& out, Segment segment) {
  const std::u16string_view url = storage.Normalized();
  const std::u16string_view host = storage.Host();
  if (host.empty()) {
    segment(url, out);
    return;
  }
  const std::size_t host_begin = storage.HostBegin();
  const std::size_t host_end = storage.HostEnd();
  if (const auto address = ParseIPv4Host(host)) {
    segment(url.substr(0, host_begin), out);
    WriteIPv4(*address, out);
  } else {
    segment(url.substr(0, host_end), out);
  }
  if (storage.Port() == u"*") {
    // "h:*" is written "h*".
    out.push_back('*');
    // Resuming at the end of the port drops both the ":" and the "*" of the normalized text.
    segment(url.substr(storage.PortEnd()), out);
    return;
  }
  segment(url.substr(host_end), out);
}

}  // namespace

std::optional<std::uint32_t> ParseIPv4Host(std::u16string_view host) noexcept {
  // A single number stands for the whole address, so "256" is 0.0.1.0. Dotted text fails here at
  // its first "." and goes on to the loop.
  if (auto whole = ParseNumber(host)) return whole;
  std::uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    const std::size_t dot = host.find(u'.');
    // The first three parts need a dot after them and the fourth must have none, so "1.2.3" and
    // "1.2.3.4.5" are both refused.
    if ((part < 3) != (dot != std::u16string_view::npos)) return std::nullopt;
    const auto value = ParseNumber(host.substr(0, dot));
    if (!value || *value > 255) return std::nullopt;
    address = (address << 8) | *value;
    if (part < 3) host.remove_prefix(dot + 1);
  }
  return address;
}

bool HostReadsAsPort(const UrlStorage& storage) noexcept {
  const std::u16string_view host = storage.Host();
  const std::size_t begin = storage.HostBegin();
  if (host.empty() || !storage.Port().empty() || begin == 0 ||
      storage.Normalized()[begin - 1] != u':' || ParseIPv4Host(host))
    return false;
  for (char16_t c : host)
    if (c < u'0' || c > u'9') return false;
  return true;
}

void WriteTechnical(const UrlStorage& storage, string_t& out) {
  WriteForm(storage, out, TechnicalSegment{});
}

void WriteUserFriendly(const UrlStorage& storage, string_t& out) {
  WriteForm(storage, out, Utf8Segment{});
}

void WriteUserFriendly(const UrlStorage& storage, wstring_t& out) {
  WriteForm(storage, out, WideSegment{});
}

}  // namespace zun::network_services::url_normalizer
