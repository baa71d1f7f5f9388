#include "network_services/source/url_normalizer/urlnorm.h"

#include <utility>

#include "network_services/source/url_normalizer/character_pass.h"
#include "network_services/source/url_normalizer/host_idn.h"
#include "network_services/source/url_normalizer/path_cleanup.h"
#include "zun/rtl/exception.h"

namespace zun::network_services::url_normalizer {

namespace {

bool IsSchemeChar(char16_t c) noexcept {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'-' || c == u'+' || c == u'.';
}

void CheckScheme(std::u16string_view scheme) {
  bool valid = !scheme.empty() && ((scheme[0] | 0x20) >= u'a' && (scheme[0] | 0x20) <= u'z');
  for (char16_t c : scheme) valid = valid && IsSchemeChar(c);
  if (!valid)
    throw ResultCodeException(ZUN_SOURCE_FILE, __LINE__, results::kUnspecified,
                              wstring_t(u"URL scheme is invalid"));
}

bool AllAsciiDigits(std::u16string_view text) noexcept {
  for (char16_t c : text)
    if (c < u'0' || c > u'9') return false;
  return !text.empty();
}

// Digits up to the first "/", "?", "#" or the end: what reads as a port
// after a "word:".
bool StartsWithPort(std::u16string_view text) noexcept {
  std::size_t end = 0;
  while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') ++end;
  return end > 0 && (end == text.size() || text[end] == u'/' || text[end] == u'?' ||
                     text[end] == u'#');
}

std::size_t Count(std::u16string_view text, char16_t c) noexcept {
  std::size_t n = 0;
  for (char16_t unit : text) n += unit == c;
  return n;
}

// "%2E" and "%2e" as ".", so that dot segments written as escapes are
// resolved like the plain ones.
bool HasEscapedDot(std::u16string_view text) noexcept {
  for (std::size_t i = 0; i + 2 < text.size(); ++i)
    if (text[i] == u'%' && text[i + 1] == u'2' && (text[i + 2] | 0x20) == u'e') return true;
  return false;
}

void DecodeEscapedDots(std::u16string_view text, UnitBuffer& out) {
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'%' && i + 2 < text.size() && text[i + 1] == u'2' &&
        (text[i + 2] | 0x20) == u'e') {
      out.push_back(u'.');
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
}

}  // namespace

UrlStorage::UrlStorage(IAllocator* allocator)
    : normalized_(allocator), text_pool_(allocator), piece_pool_(allocator) {}

void UrlStorage::Reset() noexcept {
  port_separator_pending_ = false;
  authority_ = 0;
  normalized_.clear();
  host_ = {};
  port_ = {};
}

bool UrlStorage::Parse(const char16_t* text, std::uint32_t length, OptionWord options) {
  if (!ZUN_INTERNAL_CHECK(text != nullptr && length != 0)) return false;
  std::size_t size = length;
  if (length == kZeroTerminated) size = std::u16string_view(text).size();
  options_ = options;

  // The buffers get the room this URL needs once, before the first token.
  const std::size_t room = NextPowerOfTwo(size);
  normalized_.reserve(room);
  {
    PooledArray<char16_t> warm(text_pool_);
    warm->reserve(room);
  }
  Reset();
  if (!Tokenize(std::u16string_view(text, size), options_, options_ & option::kAnySchemeStart,
                *this)) {
    Reset();
    return false;
  }
  KeepRoot();
  return true;
}

void UrlStorage::KeepRoot() {
  // A path that cleanup took away entirely must leave a URL behind: "/a/..?q"
  // is no "?q" and "http:///" no "http://", which are no URLs. Where nothing
  // but a query or a fragment would follow the start of the URL or an empty
  // authority, the root "/" stays.
  if (!host_.Empty()) return;
  const std::size_t at = authority_ ? authority_ : 0;
  if (authority_ == 0 && (normalized_.empty() || normalized_[0] != u'?')) return;
  if (at < normalized_.size() && normalized_[at] != u'?' && normalized_[at] != u'#') return;
  normalized_.insert(normalized_.begin() + at, u'/');
  if (!port_.Empty()) port_ = {port_.begin + 1, port_.end + 1};
}

void UrlStorage::AddToken(TokenKind kind, std::u16string_view text) {
  // An empty port and its ":" go, so that "h:/?q" does not become "h:?q",
  // which is no URL, once the path is cleaned away.
  if (kind == TokenKind::kPortSeparator) {
    port_separator_pending_ = true;
    return;
  }
  if (std::exchange(port_separator_pending_, false) && kind == TokenKind::kPort && !text.empty())
    AddNormalizedToken(TokenKind::kPortSeparator, u":");
  AddNormalizedToken(kind, text);
}

void UrlStorage::AddNormalizedToken(TokenKind kind, std::u16string_view text) {
  PooledArray<char16_t> result(text_pool_);
  PooledArray<Piece> parts(piece_pool_);
  PooledArray<char16_t> scratch(text_pool_);
  NormalizeComponent(kind, text, *parts, *scratch);
  if (!parts->empty() && !CharacterPass(*result, *parts, kind, options_, true))
    CharacterPass(*result, *parts, kind, options_, false);
  // "mailto:%34/x" decoded would read "mailto:4/x", a host and its port, on
  // a second pass: the opaque query of mailto: and path of news: are then
  // kept as written.
  const bool opaque = (kind == TokenKind::kQuery && text[0] != u'?') ||
                      (kind == TokenKind::kPath && text[0] != u'/');
  if (opaque && StartsWithPort(View(*result)))
    CharacterPass(*result, *parts, kind, options_, false);

  const std::size_t begin = normalized_.size();
  normalized_.append(result->data(), result->size());
  const std::size_t end = normalized_.size();
  if (begin == end) return;
  if (kind == TokenKind::kHost) host_ = {begin, end};
  else if (kind == TokenKind::kPort) port_ = {begin, end};
  else if (kind == TokenKind::kSchemeSeparator && text == u"://") authority_ = end;
}

void UrlStorage::NormalizeComponent(TokenKind kind, std::u16string_view text, PieceList& pieces,
                                    UnitBuffer& scratch) {
  if (text.empty()) return;
  auto keep = [&](OptionWord flag) {
    if (options_ & flag) pieces.push_back(Piece{text.data(), text.size()});
  };
  switch (kind) {
    case TokenKind::kScheme:
      if (!(options_ & option::kKeepScheme)) return;
      CheckScheme(text);
      pieces.push_back(Piece{text.data(), text.size()});
      return;
    case TokenKind::kUserName: keep(option::kKeepUserName); return;
    case TokenKind::kPassword: keep(option::kKeepPassword); return;
    case TokenKind::kHost: NormalizeHost(text, pieces, scratch); return;
    case TokenKind::kPort:
    case TokenKind::kPortSeparator: keep(option::kKeepPort); return;
    case TokenKind::kPath: NormalizePath(text, pieces, scratch); return;
    case TokenKind::kQuery: keep(option::kKeepQuery); return;
    case TokenKind::kFragment: keep(option::kKeepFragment); return;
    case TokenKind::kSchemeSeparator: keep(option::kKeepScheme); return;
    case TokenKind::kUserInfoSeparator:
      keep((options_ & option::kKeepUserName) ? option::kKeepUserName : option::kKeepPassword);
      return;
  }
  ZUN_INTERNAL_CHECK(false);
}

void UrlStorage::NormalizePath(std::u16string_view text, PieceList& pieces, UnitBuffer& scratch) {
  if (!(options_ & option::kKeepPath)) return;
  // Only a hierarchical path is cleaned: the opaque path of "news:" could
  // otherwise begin with "/" afterwards, and "news:/" reads as no URL.
  if (!(options_ & option::kCleanUp) || text[0] != u'/') {
    pieces.push_back(Piece{text.data(), text.size()});
    return;
  }
  PooledArray<char16_t> dots(text_pool_);
  if ((options_ & option::kDecodeEscapes) && HasEscapedDot(text)) {
    DecodeEscapedDots(text, *dots);
    text = View(*dots);
  }
  pieces.push_back(Piece{text.data(), text.size()});
  CleanPath(pieces, scratch, options_, piece_pool_);
  // Unless the ".." pass copied the path into `scratch`, the cleaned pieces
  // point into `dots`, which goes back to the pool on return: their text
  // moves to `scratch`, which the caller holds.
  if (!dots->empty() && !pieces.empty() && pieces[0].data != scratch.data()) {
    scratch.clear();
    for (const Piece& piece : pieces) scratch.append(piece.data, piece.length);
    pieces.clear();
    pieces.push_back(Piece{scratch.data(), scratch.size()});
  }
}

void UrlStorage::NormalizeHost(std::u16string_view text, PieceList& pieces, UnitBuffer& scratch) {
  PooledArray<char16_t> decoded(text_pool_);
  std::u16string_view host = text;
  if (options_ & option::kDecodeEscapes) {
    const std::size_t escapes = Count(host, u'%');
    if (escapes > 0) {
      if (2 * escapes < host.size()) decoded->reserve(NextPowerOfTwo(host.size() - 2 * escapes));
      DecodeParameters keep_case;
      keep_case.decode = true;
      keep_case.set = DecodeSet::kHost;
      DecodeLoop(Piece{host.data(), host.size()}, *decoded, keep_case);
      if (!decoded->empty()) host = View(*decoded);
    }
  }
  // A NUL would end the name where the host is handed on (DNS refuses one
  // too) and stays a raw byte in the written form: no such host is taken.
  if (host.find(u'\0') != std::u16string_view::npos)
    throw InvalidArgumentException(ZUN_SOURCE_FILE, __LINE__, results::kInvalidArgument,
                                   wstring_t(u"URL host holds a NUL"));
  // Case is folded before the host becomes "xn--" labels: "BÜCHER" and
  // "bücher" are one name, and only the folded form gives its ACE label.
  PooledArray<char16_t> folded(text_pool_);
  if (!(options_ & option::kPreserveCase) && (options_ & option::kHostToAce)) {
    folded->reserve(host.size());
    for (char16_t c : host) folded->push_back(LowerCaseChar(c));
    host = View(*folded);
  }
  PooledArray<char16_t> converted(text_pool_);
  if (ConvertHost(options_, host, *converted)) host = View(*converted);
  // A bracketed host ("[::1" and "]") keeps its dots.
  const bool bracketed = !host.empty() && (host[0] == u'[' || host[0] == u']');
  if ((options_ & option::kCleanUp) && host.size() > 1 && !bracketed) {
    // A host of dots keeps one: with none the rest would be no URL
    // ("proto:..." would become "proto:", "...:80" ":80"). A host of digits
    // keeps its dots too: "s:0088." must not read as a host and a port.
    std::u16string_view stripped = host;
    while (stripped.size() > 1 && stripped.back() == u'.') stripped.remove_suffix(1);
    if (!AllAsciiDigits(stripped)) host = stripped;
  }
  if (host.empty()) return;
  // The host's text must outlive `decoded` and `converted`.
  if (host.data() != text.data()) {
    scratch.clear();
    scratch.append(host.data(), host.size());
    host = View(scratch);
  }
  pieces.push_back(Piece{host.data(), host.size()});
}

}  // namespace zun::network_services::url_normalizer
