// URLs taken apart and put back together, for the proxy component and the
// HTTP client.
//
// Url::Parse splits a UTF-16 URL into its eight parts without copying: each
// part is a view into the caller's text, which must outlive the result. It
// takes absolute URLs ("http://user:pw@[::1]:8080/a?x#f"), "mailto:" addresses,
// opaque URLs ("urn:isbn:123": a scheme, a colon and a rest without "//") and
// texts that begin with the authority ("proxy.local:3128/x", "user@host").
// A leading "URL:" is dropped. Nothing is decoded or lower-cased; the port
// stays text (converting it is the caller's business); the path never starts
// with the "/" that ends the authority; the host of "[::1]" is "::1".
//
// ComposeUrl writes a view back as text (the host in brackets when it holds a
// ":"). Both are total over their input: every refusal is a UrlSyntaxError
// with one of the messages below, never a partly filled view.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace zun::network {

// A std::logic_error whose what() is one of the fixed messages.
class UrlSyntaxError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

namespace url_messages {
// Url::Parse
inline constexpr char kNoAuthorityOrPath[] =
    "No authority information or path present after URL scheme";
inline constexpr char kUserWithoutHost[] =
    "URL string con not contain user information without a host name or address";
inline constexpr char kPasswordWithoutUser[] =
    "URL string can not contain password without a user name";
inline constexpr char kUnclosedIpv6[] =
    "Host name is specified the IPv6 address, which is not closed by ']'";
inline constexpr char kColonWithoutPort[] =
    "If URL without scheme contains a colon after host it must contain a port after colon";
inline constexpr char kPortWithoutHost[] =
    "URL string can not contain port without a host name or address";
// ComposeUrl (besides kPasswordWithoutUser and kPortWithoutHost)
inline constexpr char kUserWithoutHostInformation[] =
    "URL string can not contain user information without host information";
inline constexpr char kNeitherAuthorityNorPath[] =
    "URL scheme must be followed by authority or path, witch are both absent";
inline constexpr char kInconsistentLogin[] =
    "URL login information is not consistent, empty login flag is set with non-empty login";
inline constexpr char kInconsistentPassword[] =
    "URL password information is not consistent, empty password flag is set with non-empty "
    "password";
}  // namespace url_messages

// The parts of one URL; an absent part is empty.
struct UrlView {
  std::u16string_view scheme;
  std::u16string_view user;
  std::u16string_view password;
  std::u16string_view host;  // without the brackets of an IPv6 literal
  std::u16string_view port;  // text, as written
  std::u16string_view path;  // without the "/" that ends the authority
  std::u16string_view query;
  std::u16string_view fragment;
  // An "@" stood with nothing before it (or before its ":").
  bool empty_login = false;
  // A ":" in the user information with nothing after it.
  bool empty_password = false;
};

struct Url {
  // Throws UrlSyntaxError (and nothing else).
  static UrlView Parse(std::u16string_view text);
};

// Throws UrlSyntaxError for a view whose parts cannot stand together, or
// std::bad_alloc.
std::u16string ComposeUrl(const UrlView& view);

}  // namespace zun::network
