// A character-class state machine. Variables: i the current character, m the mark (start of the pending
// token), s a saved start, c1 the place of a first colon. A row that says
// nothing about m leaves it as it is. After a state change the current
// character simply belongs to the token that begins at the mark.
#include <cstddef>

#include "network_services/source/url_normalizer/tokenizer.h"

#include "zun/rtl/internal_check.h"

namespace zun::network_services::url_normalizer {

namespace {

enum State {
  kStart = 1,
  kFirstWord,
  kAfterColon,
  kAfterColonSlash,
  kAfterColonText,
  kSecondColon,
  kAuthorityStart,
  kHost,
  kHostColon,
  kPortOrPassword,
  kBracketStart,
  kBracket,
  kAfterAt,
  kHostAfterAt,
  kPath,
  kPortStart,
  kPort,
  kQuery,
  kFragment,
};

constexpr std::u16string_view kColon = u":";
constexpr std::u16string_view kAt = u"@";
constexpr std::u16string_view kColonSlashSlash = u"://";

bool IsAsciiLetter(char16_t c) noexcept {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool AllDigits(std::u16string_view text) noexcept {
  for (char16_t c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// A port is digits, or "*" for any port. Anything else would be read as
// something other than a port once the URL around it is normalized.
bool IsPort(std::u16string_view text) noexcept { return AllDigits(text) || text == u"*"; }

// The word equals `name` over the word's own length: "n" and "new" match
// "news", "newsx" does not. In any case, as schemes are: the output writes
// the scheme in lower case, and "NEWS:x" must read as "news:x" does.
bool MatchesOverOwnLength(std::u16string_view word, std::u16string_view name) noexcept {
  if (word.size() > name.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char16_t c = word[i] >= u'A' && word[i] <= u'Z' ? word[i] + (u'a' - u'A') : word[i];
    if (c != name[i]) return false;
  }
  return true;
}

class Tokenizer {
 public:
  Tokenizer(TokenSink& sink, OptionWord& options, std::u16string_view text,
            bool any_scheme_start)
      : sink_(sink), options_(options), text_(text), any_scheme_start_(any_scheme_start) {}

  bool Run() {
    State state = kStart;
    for (i_ = 0; i_ < text_.size(); ++i_) {
      if (!Step(state, text_[i_])) return false;
    }
    return Finish(state);
  }

 private:
  void Emit(TokenKind kind, std::size_t begin, std::size_t end) {
    if (!ZUN_INTERNAL_CHECK(begin <= end && end <= text_.size())) return;
    sink_.AddToken(kind, text_.substr(begin, end - begin));
  }
  void Separator(TokenKind kind, std::u16string_view text) { sink_.AddToken(kind, text); }
  // False for a port text that is no port.
  [[nodiscard]] bool Port(std::size_t begin, std::size_t end) {
    if (!IsPort(text_.substr(begin, end - begin))) return false;
    Emit(TokenKind::kPort, begin, end);
    return true;
  }

  void SchemeWithColon(std::size_t begin, std::size_t end) {
    Emit(TokenKind::kScheme, begin, end);
    Separator(TokenKind::kSchemeSeparator, kColon);
    scheme_without_slashes_ = true;
  }
  void HostWithColon(std::size_t begin, std::size_t end) {
    Emit(TokenKind::kHost, begin, end);
    Separator(TokenKind::kPortSeparator, kColon);
  }
  void UserWithColon(std::size_t begin, std::size_t end) {
    Emit(TokenKind::kUserName, begin, end);
    Separator(TokenKind::kUserInfoSeparator, kColon);
  }
  void PasswordWithAt(std::size_t begin, std::size_t end) {
    Emit(TokenKind::kPassword, begin, end);
    Separator(TokenKind::kUserInfoSeparator, kAt);
  }

  // After "word:" and something that is not "/", [m + 1, end) is either a
  // port (all digits) or a host after a scheme.
  void HostOrScheme(std::size_t end) {
    if (AllDigits(text_.substr(m_ + 1, end - (m_ + 1)))) {
      HostWithColon(s_, m_);
      Emit(TokenKind::kPort, m_ + 1, end);
    } else {
      SchemeWithColon(s_, m_);
      Emit(TokenKind::kHost, m_ + 1, end);
    }
  }

  // "scheme:host:port" up to the second colon; false when the port ending
  // at `end` is empty and the host all digits: without its ":" the rest
  // would read as a host and a port ("s:4444:/p" as "s:4444/p").
  [[nodiscard]] bool SchemeAndHostBeforePort(std::size_t end) {
    if (end == m_ + 1 && AllDigits(text_.substr(c1_ + 1, m_ - (c1_ + 1)))) return false;
    SchemeWithColon(s_, c1_);
    HostWithColon(c1_ + 1, m_);
    return true;
  }

  // The "?", "#" and "/" that end a host, a port or a path: emit [m, i) as
  // `kind` and go on with the query, fragment or path.
  bool EndComponent(State& state, char16_t c, TokenKind kind) {
    if (kind == TokenKind::kPort && !IsPort(text_.substr(m_, i_ - m_))) return false;
    switch (c) {
      case u'/':
        Emit(kind, m_, i_);
        m_ = i_;
        state = kPath;
        return true;
      case u'?':
        if (i_ <= m_) return false;
        Emit(kind, m_, i_);
        m_ = i_;
        state = kQuery;
        return true;
      case u'#':
        Emit(kind, m_, i_);
        m_ = i_;
        state = kFragment;
        return true;
      default:
        return false;
    }
  }

  // The "/", "?" or "#" that ends the port after the colon at m, once what
  // precedes the port is emitted: the port, then the path, query or
  // fragment. An empty port is left out before "/", refused before "?" and
  // kept before "#".
  bool PortEnds(State& state, char16_t c) {
    switch (c) {
      case u'/':
        if (i_ > m_ + 1 && !Port(m_ + 1, i_)) return false;
        state = kPath;
        break;
      case u'?':
        if (i_ <= m_ + 1 || !Port(m_ + 1, i_)) return false;
        state = kQuery;
        break;
      default:
        if (!Port(m_ + 1, i_)) return false;
        state = kFragment;
        break;
    }
    m_ = i_;
    return true;
  }

  // Digits after the colon up to the next "/", "?", "#" or the end: a port.
  bool PortFollows() const noexcept {
    std::size_t end = m_ + 1;
    while (end < text_.size() && text_[end] != u'/' && text_[end] != u'?' && text_[end] != u'#')
      ++end;
    return end > m_ + 1 && AllDigits(text_.substr(m_ + 1, end - (m_ + 1)));
  }

  // The rule after "word:" when no "/" follows: the opaque schemes, unless a
  // port follows ("m:80" is a host and its port, as "host:80" is).
  void ColonRule(State& state) {
    const std::u16string_view word = text_.substr(s_, m_ - s_);
    if (PortFollows()) {
      state = kAfterColonText;
    } else if (MatchesOverOwnLength(word, u"news")) {
      options_ |= option::kPreserveCase;
      SchemeWithColon(s_, m_);
      m_ = m_ + 1;
      state = kPath;
    } else if (MatchesOverOwnLength(word, u"mailto")) {
      options_ &= ~(option::kSpaceAsPercent20 | option::kStrictDecoding);
      options_ |= option::kPreserveCase | option::kKeepQuery;
      SchemeWithColon(s_, m_);
      m_ = m_ + 1;
      state = kQuery;
    } else {
      state = kAfterColonText;
    }
  }

  bool Step(State& state, char16_t c) {
    switch (state) {
      case kStart:
        switch (c) {
          case u':': case u'@': case u'?': return false;
          case u'/': state = kPath; return true;
          case u'#': state = kFragment; return true;
          case u'[': m_ = i_; state = kBracketStart; return true;
          default: state = kFirstWord; return true;
        }

      case kFirstWord:
      case kHost:
        switch (c) {
          case u':':
            s_ = m_;
            m_ = i_;
            state = state == kFirstWord ? kAfterColon : kHostColon;
            return true;
          case u'@':
            // A bracketed host is no user name: its "]" would be lost.
            if (bracketed_) return false;
            Emit(TokenKind::kUserName, m_, i_);
            Separator(TokenKind::kUserInfoSeparator, kAt);
            m_ = i_;
            state = kAfterAt;
            return true;
          case u'/': case u'?': case u'#':
            return EndComponent(state, c, TokenKind::kHost);
          default:
            return true;
        }

      case kAfterColon:
        if (c == u'/') {
          state = kAfterColonSlash;
        } else {
          ColonRule(state);
        }
        return true;

      case kAfterColonSlash:
        if (c != u'/') return false;
        if (!any_scheme_start_ && !(m_ > s_ && IsAsciiLetter(text_[s_]))) return false;
        Emit(TokenKind::kScheme, s_, m_);
        Separator(TokenKind::kSchemeSeparator, kColonSlashSlash);
        state = kAuthorityStart;
        return true;

      case kAfterColonText:
        switch (c) {
          case u':':
            c1_ = m_;
            m_ = i_;
            state = kSecondColon;
            return true;
          case u'@':
            UserWithColon(s_, m_);
            PasswordWithAt(m_ + 1, i_);
            m_ = i_;
            state = kAfterAt;
            return true;
          case u'/':
            HostOrScheme(i_);
            m_ = i_;
            state = kPath;
            return true;
          // "host:8080?q" is a host and a port, as "host:8080/p" and
          // "host:8080" are; only a word after the colon makes a scheme.
          case u'?':
            if (i_ <= m_ + 1) return false;
            HostOrScheme(i_);
            m_ = i_;
            state = kQuery;
            return true;
          case u'#':
            HostOrScheme(i_);
            m_ = i_;
            state = kFragment;
            return true;
          default:
            return true;
        }

      case kSecondColon:
        switch (c) {
          case u':':
            return false;
          case u'@':
            SchemeWithColon(s_, c1_);
            UserWithColon(c1_ + 1, m_);
            PasswordWithAt(m_ + 1, i_);
            m_ = i_;
            state = kAfterAt;
            return true;
          case u'/': case u'?': case u'#':
            return SchemeAndHostBeforePort(i_) && PortEnds(state, c);
          default:
            return true;
        }

      case kAuthorityStart:
        switch (c) {
          case u':': case u'@': case u'?': case u'#': return false;
          case u'/': m_ = i_; state = kPath; return true;
          case u'[': m_ = i_; state = kBracketStart; return true;
          default: m_ = i_; state = kHost; return true;
        }

      case kHostColon:
        switch (c) {
          case u':': case u'?': case u'#':
            return false;
          case u'@':
            // "user:@host": an empty password, so the "@" stays and the host
            // is not read as a port on a second pass.
            if (bracketed_) return false;
            UserWithColon(s_, m_);
            PasswordWithAt(m_ + 1, i_);
            state = kAfterAt;
            return true;
          case u'/':
            HostWithColon(s_, m_);
            m_ = i_;
            state = kPath;
            return true;
          default:
            state = kPortOrPassword;
            return true;
        }

      case kPortOrPassword:
        switch (c) {
          case u':':
            return false;
          case u'@':
            if (bracketed_) return false;
            UserWithColon(s_, m_);
            PasswordWithAt(m_ + 1, i_);
            state = kAfterAt;
            return true;
          case u'/': case u'?': case u'#':
            HostWithColon(s_, m_);
            return PortEnds(state, c);
          default:
            return true;
        }

      case kBracketStart:
        if (c == u']') return false;
        state = kBracket;
        return true;

      case kBracket:
        switch (c) {
          case u'@': case u'/': case u'?': case u'#': return false;
          case u']':
            Emit(TokenKind::kHost, m_, i_);
            s_ = m_;
            m_ = i_;
            bracketed_ = true;
            state = kHost;
            return true;
          default: return true;
        }

      case kAfterAt:
        switch (c) {
          // A second "@" would begin a host with "@", which no URL has.
          case u':': case u'@': case u'/': case u'?': case u'#': return false;
          // "s:u@[h]" would be "s:[h]" without its user, which reads as no
          // bracketed host: brackets need "//" before them.
          case u'[':
            if (scheme_without_slashes_) return false;
            m_ = i_;
            state = kBracketStart;
            return true;
          default: m_ = i_; state = kHostAfterAt; return true;
        }

      case kHostAfterAt:
        switch (c) {
          case u':':
            HostWithColon(m_, i_);
            state = kPortStart;
            return true;
          case u'@':
            return false;
          case u'/': case u'?': case u'#':
            return EndComponent(state, c, TokenKind::kHost);
          default:
            return true;
        }

      case kPath:
        if (c == u'?' || c == u'#') return EndComponent(state, c, TokenKind::kPath);
        return true;

      case kPortStart:
        switch (c) {
          case u':': case u'@': case u'/': case u'?': case u'#': return false;
          default: m_ = i_; state = kPort; return true;
        }

      case kPort:
        switch (c) {
          case u':': case u'@': return false;
          case u'/': case u'?': case u'#': return EndComponent(state, c, TokenKind::kPort);
          default: return true;
        }

      case kQuery:
        if (c == u'#') {
          Emit(TokenKind::kQuery, m_, i_);
          m_ = i_;
          state = kFragment;
        }
        return true;

      case kFragment:
        return true;
    }
    ZUN_INTERNAL_CHECK(false);
    return false;
  }

  bool Finish(State state) {
    const std::size_t end = text_.size();
    switch (state) {
      case kFirstWord:
      case kHost:
      case kHostAfterAt:
        Emit(TokenKind::kHost, m_, end);
        return true;
      case kAfterColonText:
        HostOrScheme(end);
        return true;
      case kSecondColon:
        if (!SchemeAndHostBeforePort(end)) return false;
        if (!Port(m_ + 1, end)) return false;
        return true;
      case kHostColon:
        Emit(TokenKind::kHost, s_, m_);
        return true;
      case kPortOrPassword:
        HostWithColon(s_, m_);
        if (!Port(m_ + 1, end)) return false;
        return true;
      case kPath:
        Emit(TokenKind::kPath, m_, end);
        return true;
      case kPort:
        if (!Port(m_, end)) return false;
        return true;
      case kQuery:
        Emit(TokenKind::kQuery, m_, end);
        return true;
      case kFragment:
        Emit(TokenKind::kFragment, m_, end);
        return true;
      default:
        return false;
    }
  }

  TokenSink& sink_;
  OptionWord& options_;
  const std::u16string_view text_;
  const bool any_scheme_start_;
  std::size_t i_ = 0;
  std::size_t m_ = 0;
  std::size_t s_ = 0;
  std::size_t c1_ = 0;
  // A bracketed host was read: what follows is its end, a port or a path.
  bool bracketed_ = false;
  // A scheme ended by ":" alone was read.
  bool scheme_without_slashes_ = false;
};

}  // namespace

bool Tokenize(std::u16string_view text, OptionWord& options, bool any_scheme_start,
              TokenSink& sink) {
  return Tokenizer(sink, options, text, any_scheme_start).Run();
}

}  // namespace zun::network_services::url_normalizer
