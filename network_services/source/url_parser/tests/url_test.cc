/*
 * Checks Url::Parse and ComposeUrl against tables of expected results and against each other.
 * Describe flattens a parsed view into one text, so a row compares the parts and flags at once and
 * a mismatch shows the whole result. Failing input runs in try blocks that compare the message of
 * the UrlSyntaxError. The composing tests fill a UrlView by hand, or parse, compose and parse
 * again.
 */
#include "network_services/source/url_parser/url.h"

#include <gtest/gtest.h>

#include <string>

namespace zun::network {
namespace {

namespace m = url_messages;

// The eight parts and the two flags as one comparable text.
std::string Describe(const UrlView& v) {
  // Cuts each UTF-16 unit down to a char, which keeps the text intact as long as the cases stay
  // within ASCII.
  auto narrow = [](std::u16string_view s) { return std::string(s.begin(), s.end()); };
  return "scheme=" + narrow(v.scheme) + " user=" + narrow(v.user) + " pw=" + narrow(v.password) +
         " host=" + narrow(v.host) + " port=" + narrow(v.port) + " path=" + narrow(v.path) +
         " query=" + narrow(v.query) + " fragment=" + narrow(v.fragment) +
         (v.empty_login ? " empty-login" : "") + (v.empty_password ? " empty-password" : "");
}

struct ParseCase {
  const char16_t* text;
  const char* parts;
};

// The rows without "://" pin how a first ":" is read: before digits it starts a port, before "pw@"
// a password, and in "urn:isbn:123" it ends a scheme.
TEST(UrlParse, Parts) {
  const ParseCase cases[] = {
      {u"http://user:pw@[::1]:8080/a/b?x=1#top",
       "scheme=http user=user pw=pw host=::1 port=8080 path=a/b query=x=1 fragment=top"},
      {u"proxy.local:3128",
       "scheme= user= pw= host=proxy.local port=3128 path= query= fragment="},
      {u"proxy.local:3128/x", "scheme= user= pw= host=proxy.local port=3128 path=x query= fragment="},
      {u"urn:isbn:123", "scheme=urn user= pw= host= port= path=isbn:123 query= fragment="},
      {u"MAILTO:someone", "scheme=MAILTO user= pw= host= port= path=someone query= fragment="},
      {u"mailto:a@b.test?subject=x#f",
       "scheme=mailto user= pw= host= port= path=a@b.test query=subject=x fragment=f"},
      {u"URL:", "scheme= user= pw= host= port= path= query= fragment="},
      {u"url:https://h.test/p", "scheme=https user= pw= host=h.test port= path=p query= fragment="},
      {u"http://a@b@c.test/", "scheme=http user=b pw= host=c.test port= path= query= fragment="},
      {u"http://host:", "scheme=http user= pw= host=host port= path= query= fragment="},
      {u"user:pw@host", "scheme= user=user pw=pw host=host port= path= query= fragment="},
      {u"[::1]:8080", "scheme= user= pw= host=::1 port=8080 path= query= fragment="},
      {u"http://@h.test", "scheme=http user= pw= host=h.test port= path= query= fragment= empty-login"},
      {u"http://u:@h.test", "scheme=http user=u pw= host=h.test port= path= query= fragment= empty-password"},
      // A "#" before the "?" makes the rest a fragment.
      {u"http://h/p#f?q", "scheme=http user= pw= host=h port= path=p query= fragment=f?q"},
      {u"http://h?q", "scheme=http user= pw= host=h port= path= query=q fragment="},
      // Nothing is decoded or lower-cased.
      {u"HTTP://H.Test/%41", "scheme=HTTP user= pw= host=H.Test port= path=%41 query= fragment="},
  };
  for (const ParseCase& c : cases) {
    // A mismatch also prints the length of the input, as a hint to the row.
    EXPECT_EQ(Describe(Url::Parse(c.text)), c.parts) << std::u16string_view(c.text).size();
  }
}

TEST(UrlParse, ViewsPointIntoTheText) {
  const std::u16string text = u"http://h.test:81/p";
  const UrlView v = Url::Parse(text);
  EXPECT_EQ(v.host.data(), text.data() + 7);
  EXPECT_EQ(v.port.data(), text.data() + 14);
}

struct FailCase {
  const char16_t* text;
  const char* message;
};

// Each row breaks one rule. "[" alone matters because the search for "]" then starts at the very
// end of the text.
TEST(UrlParse, EachMessage) {
  const FailCase cases[] = {
      {u"http://", m::kNoAuthorityOrPath},
      {u"", m::kNoAuthorityOrPath},
      {u"http://user@", m::kUserWithoutHost},
      {u"http://:pw@host", m::kPasswordWithoutUser},
      {u"http://[::1", m::kUnclosedIpv6},
      {u"[", m::kUnclosedIpv6},
      {u"192.0.2.1:", m::kColonWithoutPort},
      {u"http://:80/x", m::kPortWithoutHost},
  };
  for (const FailCase& c : cases) {
    try {
      Url::Parse(c.text);
      // Reached when Parse did not throw; ADD_FAILURE does not leave the loop, so the remaining
      // rows still run.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const UrlSyntaxError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// The host is given without brackets and the path without its leading "/"; both are for ComposeUrl
// to add.
TEST(ComposeUrl, Forms) {
  UrlView v;
  v.scheme = u"https";
  v.host = u"::1";
  v.port = u"8443";
  EXPECT_EQ(ComposeUrl(v), u"https://[::1]:8443");

  UrlView host_only;
  host_only.host = u"h.test";
  EXPECT_EQ(ComposeUrl(host_only), u"h.test");

  UrlView mail;
  mail.scheme = u"mailto";
  mail.path = u"a@b.test";
  EXPECT_EQ(ComposeUrl(mail), u"mailto:a@b.test");

  // With no user name, the flag alone must bring out the "@".
  UrlView login;
  login.scheme = u"http";
  login.host = u"h";
  login.empty_login = true;
  EXPECT_EQ(ComposeUrl(login), u"http://@h");

  // A file URL without a host still gets "//", and the "/" before the path makes the third slash.
  UrlView file;
  file.scheme = u"file";
  file.path = u"etc/hosts";
  EXPECT_EQ(ComposeUrl(file), u"file:///etc/hosts");
}

TEST(ComposeUrl, ParsedUrlsComeBack) {
  const char16_t* texts[] = {u"http://user:pw@[::1]:8080/a/b?x=1#top", u"http://u:@h.test/",
                             u"http://@h.test", u"https://h.test:443", u"mailto:a@b.test"};
  for (const char16_t* text : texts) {
    const std::u16string composed = ComposeUrl(Url::Parse(text));
    EXPECT_EQ(Describe(Url::Parse(composed)), Describe(Url::Parse(text)));
  }
  // With every part filled, the text itself must come back unchanged.
  EXPECT_EQ(ComposeUrl(Url::Parse(u"http://user:pw@[::1]:8080/a/b?x=1#top")),
            u"http://user:pw@[::1]:8080/a/b?x=1#top");
}

// Each view is filled just far enough to reach its own check: the password case has a host, so
// that the missing user is what fails.
TEST(ComposeUrl, EachMessage) {
  UrlView password;
  password.host = u"h";
  password.password = u"pw";
  UrlView port;
  port.port = u"80";
  UrlView user;
  user.user = u"u";
  user.path = u"p";
  UrlView nothing;
  nothing.scheme = u"http";
  UrlView login;
  login.host = u"h";
  login.user = u"u";
  login.empty_login = true;
  UrlView pw_flag;
  pw_flag.host = u"h";
  pw_flag.user = u"u";
  pw_flag.password = u"pw";
  pw_flag.empty_password = true;
  // The views are copied into the table, which is fine since they point at string literals.
  const std::pair<UrlView, const char*> cases[] = {
      {password, m::kPasswordWithoutUser},
      {port, m::kPortWithoutHost},
      {user, m::kUserWithoutHostInformation},
      {nothing, m::kNeitherAuthorityNorPath},
      {login, m::kInconsistentLogin},
      {pw_flag, m::kInconsistentPassword},
  };
  for (const auto& [view, message] : cases) {
    try {
      ComposeUrl(view);
      ADD_FAILURE() << "composed: " << message;
    } catch (const UrlSyntaxError& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

}  // namespace
}  // namespace zun::network
