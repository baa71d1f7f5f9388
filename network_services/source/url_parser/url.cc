/*
 * Splits a URL into views of its own text and joins such views into a string again. Parse tells a
 * leading scheme from a host with a port, then hands the authority to ParseAuthority and what
 * follows to SplitRest. The parts collect in one UrlView passed by reference, and a broken rule
 * ends the work with a UrlSyntaxError. Parsing copies no text, so the input must outlive the view.
 * ComposeUrl puts back separators and brackets that parsing removed.
 */
#include "network_services/source/url_parser/url.h"

namespace zun::network {
namespace {

using View = std::u16string_view;
constexpr auto npos = View::npos;

// The first of these in the text decides its reading: in "h/a:b" the "/" comes first, so the ":"
// is no end of a scheme.
constexpr View kDelimiters = u":?/@#";

bool IsAlpha(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsScheme(View text) {
  if (text.empty() || !IsAlpha(text[0])) return false;
  for (char16_t c : text.substr(1)) {
    if (!IsAlpha(c) && !IsDigit(c) && c != u'+' && c != u'-' && c != u'.') return false;
  }
  return true;
}

// Empty text is no number, so a ":" with nothing behind it does not count as a port in Parse.
bool AllDigits(View text) {
  if (text.empty()) return false;
  for (char16_t c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// ASCII letters compared without case; `literal` is lower case.
bool StartsWithNoCase(View text, View literal) {
  if (text.size() < literal.size()) return false;
  for (std::size_t i = 0; i < literal.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != literal[i]) return false;
  }
  return true;
}

[[noreturn]] void Fail(const char* message) { throw UrlSyntaxError(message); }

// Path, query and fragment of what follows the authority (or the scheme).
void SplitRest(View rest, UrlView& url) {
  const std::size_t hash = rest.find(u'#');
  const std::size_t question = rest.find(u'?');
  // npos is the largest value, so a missing delimiter loses the comparison, and with both missing
  // the path takes everything. In "p#f?q" the "#" at 1 comes before the "?" at 3: the query stays
  // empty and the fragment is "f?q".
  const std::size_t path_end = question < hash ? question : hash;
  url.path = rest.substr(0, path_end);
  if (question < hash) {
    const std::size_t query_end = hash == npos ? rest.size() : hash;
    url.query = rest.substr(question + 1, query_end - question - 1);
  }
  if (hash != npos) url.fragment = rest.substr(hash + 1);
}

void ParseUserInformation(View info, UrlView& url) {
  const std::size_t colon = info.find(u':');
  url.user = info.substr(0, colon);
  // Runs once per "@", so what an earlier round stored is cleared here.
  url.password = {};
  url.empty_login = url.user.empty();
  url.empty_password = false;
  if (colon != npos) {
    url.password = info.substr(colon + 1);
    url.empty_password = url.password.empty();
  }
  if (url.user.empty() && !url.password.empty()) Fail(url_messages::kPasswordWithoutUser);
}

void ParseHostAndPort(View part, bool has_scheme, UrlView& url) {
  if (part.empty()) return;
  std::size_t after_host;
  if (part[0] == u'[') {
    const std::size_t close = part.find(u']', 1);
    if (close == npos) Fail(url_messages::kUnclosedIpv6);
    url.host = part.substr(1, close - 1);
    after_host = close + 1;
  } else {
    after_host = part.find(u':');
    if (after_host == npos) after_host = part.size();
    url.host = part.substr(0, after_host);
  }
  if (after_host < part.size() && part[after_host] == u':') {
    url.port = part.substr(after_host + 1);
    if (url.port.empty() && !has_scheme) Fail(url_messages::kColonWithoutPort);
  }
  if (url.host.empty() && !url.port.empty()) Fail(url_messages::kPortWithoutHost);
}

// The authority at the start of `text`; answers what follows it, without a
// "/" that ends it.
View ParseAuthority(View text, bool has_scheme, UrlView& url) {
  std::size_t end = text.find_first_of(u"/?#");
  if (end == npos) end = text.size();
  std::size_t host_begin = 0;
  for (std::size_t at = text.find(u'@'); at < end; at = text.find(u'@', at + 1)) {
    ParseUserInformation(text.substr(host_begin, at - host_begin), url);
    host_begin = at + 1;
  }
  ParseHostAndPort(text.substr(host_begin, end - host_begin), has_scheme, url);
  if (url.host.empty() && !url.user.empty()) Fail(url_messages::kUserWithoutHost);
  // The "/" is dropped, but "?" and "#" stay, since SplitRest needs them to tell the parts apart.
  if (end < text.size() && text[end] == u'/') ++end;
  return text.substr(end);
}

}  // namespace

UrlView Url::Parse(std::u16string_view text) {
  UrlView url;
  if (StartsWithNoCase(text, u"url:")) {
    text.remove_prefix(4);
    if (text.empty()) return url;
  }
  if (StartsWithNoCase(text, u"mailto:")) {
    url.scheme = text.substr(0, 6);
    SplitRest(text.substr(7), url);
    return url;
  }
  const std::size_t first = text.find_first_of(kDelimiters);
  if (first != npos && text[first] == u':') {
    const View after = text.substr(first + 1);
    if (after.starts_with(u"//")) {
      url.scheme = text.substr(0, first);
      const View authority = after.substr(2);
      if (authority.empty()) Fail(url_messages::kNoAuthorityOrPath);
      SplitRest(ParseAuthority(authority, true, url), url);
      return url;
    }
    std::size_t next = after.find_first_of(kDelimiters);
    // Decides "word:rest" without "//". "proxy.local:3128/x" has digits up to the "/", so the word
    // is a host; "user:pw@host" meets "@" next, so it is a user. "urn:isbn:123" is neither, and
    // "urn" becomes the scheme.
    const bool port_follows =
        (next == npos || after[next] == u'/') && AllDigits(after.substr(0, next));
    if (!port_follows && (next == npos || after[next] != u'@') &&
        IsScheme(text.substr(0, first))) {
      url.scheme = text.substr(0, first);
      SplitRest(after, url);
      return url;
    }
  }
  if (text.empty()) Fail(url_messages::kNoAuthorityOrPath);
  SplitRest(ParseAuthority(text, false, url), url);
  return url;
}

std::u16string ComposeUrl(const UrlView& view) {
  std::u16string out;
  if (!view.scheme.empty()) {
    out += view.scheme;
    out += u':';
  }
  if (view.user.empty() && !view.password.empty()) Fail(url_messages::kPasswordWithoutUser);
  const bool has_rest = !view.path.empty() || !view.query.empty() || !view.fragment.empty();
  if (view.host.empty()) {
    if (!view.port.empty()) Fail(url_messages::kPortWithoutHost);
    if (!view.user.empty()) Fail(url_messages::kUserWithoutHostInformation);
    if (!has_rest) Fail(url_messages::kNeitherAuthorityNorPath);
    if (view.scheme == u"file") out += u"//";
  } else {
    if (!view.scheme.empty()) out += u"//";
    if (!view.user.empty()) {
      if (view.empty_login) Fail(url_messages::kInconsistentLogin);
      out += view.user;
    }
    if (!view.password.empty() || view.empty_password) {
      if (!view.password.empty() && view.empty_password)
        Fail(url_messages::kInconsistentPassword);
      out += u':';
      out += view.password;
    }
    if (!view.user.empty() || view.empty_login) out += u'@';
    // Parse strips the brackets, so a ":" in the host is the sign that they are needed; without
    // them the port could not be told apart.
    const bool bracket = view.host.find(u':') != npos;
    if (bracket) out += u'[';
    out += view.host;
    if (bracket) out += u']';
    if (!view.port.empty()) {
      out += u':';
      out += view.port;
    }
  }
  if (has_rest) {
    if (view.scheme != u"mailto") out += u'/';
    out += view.path;
    if (!view.query.empty()) {
      out += u'?';
      out += view.query;
    }
    if (!view.fragment.empty()) {
      out += u'#';
      out += view.fragment;
    }
  }
  return out;
}

}  // namespace zun::network
