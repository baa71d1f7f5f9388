// The tokens the tokenizer gives for the URL forms it accepts, and the texts
// it rejects.
#include "network_services/source/url_normalizer/tokenizer.h"

#include <gtest/gtest.h>

#include <string>

namespace zun::network_services::url_normalizer {
namespace {

std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out.push_back(static_cast<char>(c));
  return out;
}

std::u16string Widen(std::string_view text) {
  std::u16string out;
  // Going through unsigned char keeps a byte above 0x7F from being sign-extended where char is
  // signed: 0xE9 would become 0xFFE9.
  for (char c : text) out.push_back(static_cast<unsigned char>(c));
  return out;
}

// Components as kind=text, separators as their text alone.
class Recorder final : public TokenSink {
 public:
  void AddToken(TokenKind kind, std::u16string_view text) override {
    // Indexed by the numeric value of the kind, so the names must stay in the order of the
    // TokenKind enumerators.
    static const char* const kNames[] = {"",     "Scheme", "UserName", "Password", "Host",
                                         "Port", "Path",   "Query",    "Fragment"};
    if (!tokens.empty()) tokens += ", ";
    const int k = static_cast<int>(kind);
    // Separator kinds are numbered from kSchemeSeparator upwards. Testing for them first keeps the
    // index inside the name table.
    if (k >= static_cast<int>(TokenKind::kSchemeSeparator)) tokens += Narrow(text);
    else tokens += std::string(kNames[k]) + "=" + Narrow(text);
  }
  std::string tokens;
};

struct Case {
  const char* input;
  const char* tokens;  // null: rejected
};

// The options are taken by reference because tokenizing an opaque scheme changes them, and callers
// look at the result.
std::string Tokens(const char* input, OptionWord& options, bool any_scheme_start = false) {
  Recorder recorder;
  const std::u16string text = Widen(input);
  if (!Tokenize(text, options, any_scheme_start, recorder)) return "rejected";
  return recorder.tokens;
}

TEST(Tokenizer, GivesTheComponentsOfEachForm) {
  // A bracketed host arrives as two Host tokens, "[::1" and "]", because the first is emitted at
  // the bracket and the mark then rests on the bracket itself. A sink has to join them. In "a:?x"
  // the character right after the colon is only compared with "/", so the "?" becomes part of the
  // host. "n:x" is opaque because "n" matches the start of "news".
  const Case cases[] = {
      {"proto://user:pw@Host:8080/a?b#c",
       "Scheme=proto, ://, UserName=user, :, Password=pw, @, Host=Host, :, Port=8080, Path=/a, "
       "Query=?b, Fragment=#c"},
      {"a.b/x", "Host=a.b, Path=/x"},
      {"host:8080", "Host=host, :, Port=8080"},
      {"host:8080/p", "Host=host, :, Port=8080, Path=/p"},
      {"proto:a.b", "Scheme=proto, :, Host=a.b"},
      {"proto:a.b/p", "Scheme=proto, :, Host=a.b, Path=/p"},
      {"proto://host:", "Scheme=proto, ://, Host=host"},
      {"proto://host:/x", "Scheme=proto, ://, Host=host, :, Path=/x"},
      {"proto://[::1]:80/", "Scheme=proto, ://, Host=[::1, Host=], :, Port=80, Path=/"},
      {"news:comp.x", "Scheme=news, :, Path=comp.x"},
      {"n:x", "Scheme=n, :, Path=x"},
      // A port after the colon makes a host of the word, opaque or not.
      {"m:982/h", "Host=m, :, Port=982, Path=/h"},
      {"news:119", "Host=news, :, Port=119"},
      {"NEWS:x", "Scheme=NEWS, :, Path=x"},
      {"MailTo:U@H", "Scheme=MailTo, :, Query=U@H"},
      {"mailto:u@h", "Scheme=mailto, :, Query=u@h"},
      {"a:?x", "Scheme=a, :, Host=?x"},
      {"a?", "Host=a, Query=?"},
      {"host:8080?q", "Host=host, :, Port=8080, Query=?q"},
      {"host:8080#f", "Host=host, :, Port=8080, Fragment=#f"},
      {"proto:h?q", "Scheme=proto, :, Host=h, Query=?q"},
      {"#x", "Fragment=#x"},
      {"/x", "Path=/x"},
      {"user@host:81/p", "UserName=user, @, Host=host, :, Port=81, Path=/p"},
      {"s:h:81/p", "Scheme=s, :, Host=h, :, Port=81, Path=/p"},
      {"s:h:/p", "Scheme=s, :, Host=h, :, Path=/p"},
      {"s:4444:80/p", "Scheme=s, :, Host=4444, :, Port=80, Path=/p"},
      {"s:u:p@h", "Scheme=s, :, UserName=u, :, Password=p, @, Host=h"},
      {"u:p@h", "UserName=u, :, Password=p, @, Host=h"},
      {"proto://u:p@h", "Scheme=proto, ://, UserName=u, :, Password=p, @, Host=h"},
      // An empty password keeps its "@", so the host is not read as a port
      // when the output is parsed again.
      {"proto://u:@h", "Scheme=proto, ://, UserName=u, :, Password=, @, Host=h"},
      {"proto://h?q#f", "Scheme=proto, ://, Host=h, Query=?q, Fragment=#f"},
      {"proto:///p", "Scheme=proto, ://, Path=/p"},
      {"proto://h:*/p", "Scheme=proto, ://, Host=h, :, Port=*, Path=/p"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, since the news and mailto forms set bits that would otherwise carry
    // over into the next one.
    OptionWord options = 0;
    EXPECT_EQ(Tokens(c.input, options), c.tokens) << c.input;
  }
}

TEST(Tokenizer, RejectsDelimitersWhereNoComponentCanBe) {
  for (const char* input : {"proto://", "proto:/x", "host:/", "user@", "user@host:",
                            "user@host:/", "proto://[", "proto://[]", "?x", ":x", "@x", "host:",
                            "a:b:c:d", "proto://h:1:2", "proto://[a/b]",
                            // A port is digits or "*".
                            "u@h:x/p", "proto://h:8o/", "s:h:8o/p", "u@h:**", "u@@h",
                            // Nothing but a port or a path follows a bracketed host.
                            "p://[::1]x@h", "p://[::1]:1@h", "p://[::1]:@h",
                            // A host of digits keeps its port.
                            "s:4444:/p", "s:4444:#f", "s:4444:",
                            // Brackets need "//" before them.
                            "s:u:p@[::1]"}) {
    OptionWord options = 0;
    EXPECT_EQ(Tokens(input, options), "rejected") << input;
  }
}

TEST(Tokenizer, SchemeBeforeSlashesMustBeginWithALetterUnlessAsked) {
  OptionWord options = 0;
  // The first letter is checked when the second "/" is reached, before the scheme is emitted. The
  // digit in "1ab" fails it unless the last argument lifts the rule.
  EXPECT_EQ(Tokens("1ab://x", options), "rejected");
  EXPECT_EQ(Tokens("1ab://x", options, true), "Scheme=1ab, ://, Host=x");
}

TEST(Tokenizer, OpaqueSchemesChangeTheOptionsForTheRestOfTheUrl) {
  OptionWord news = option::kSpaceAsPercent20;
  // The returned tokens are ignored; only the change to the options matters. "new" matches "news"
  // over its own three letters, so kPreserveCase is added and the other bits stay.
  Tokens("new:x", news);
  EXPECT_EQ(news, option::kSpaceAsPercent20 | option::kPreserveCase);

  // The mailto rule clears kSpaceAsPercent20 and kStrictDecoding and adds kPreserveCase and
  // kKeepQuery. kDecodeEscapes is set beforehand to show that an unrelated bit survives.
  OptionWord mail = option::kSpaceAsPercent20 | option::kStrictDecoding | option::kDecodeEscapes;
  Tokens("mail:a b", mail);
  EXPECT_EQ(mail, option::kDecodeEscapes | option::kPreserveCase | option::kKeepQuery);

  // "newsx" is longer than "news", so it is an ordinary scheme and the options stay as they were.
  OptionWord other = option::kSpaceAsPercent20;
  Tokens("newsx:y", other);
  EXPECT_EQ(other, option::kSpaceAsPercent20);
}

}  // namespace
}  // namespace zun::network_services::url_normalizer
