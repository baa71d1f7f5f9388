// The URL normalizer through its factory and its three interfaces.
#include "network_services/source/url_normalizer/normalizer.h"

#include <gtest/gtest.h>

#include <string>

#include "network_services/source/url_normalizer/vector_cache.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::network_services::url_normalizer {
namespace {

constexpr std::uint32_t kTechnical = url_modes::kTechnical;
constexpr std::uint32_t kUserFriendly = url_modes::kUserFriendly;

class Normalizer : public ::testing::Test {
 protected:
  Normalizer() {
    IObjectFactory* factory = nullptr;
    EXPECT_EQ(GetUrlNormalizerFactory(class_ids::kUrlNormalizer, &factory), 0);
    EXPECT_EQ(factory->CreateInstance(&services_, IUrlNormalizer::kIid,
                                      reinterpret_cast<void**>(&first_)),
              0);
    EXPECT_EQ(first_->QueryInterface(IUrlNormalizerWithOptions::kIid,
                                     reinterpret_cast<void**>(&second_)),
              0);
    EXPECT_EQ(first_->QueryInterface(IUrlTransformer::kIid, reinterpret_cast<void**>(&third_)),
              0);
  }
  ~Normalizer() override {
    third_->Release();
    second_->Release();
    EXPECT_EQ(first_->Release(), 0u);
    EXPECT_EQ(services_.allocator.live_blocks(), 0);
  }

  // Normalize through the second interface; "!" and the code on failure.
  std::string Normalize(std::string_view url, std::uint32_t mode = kTechnical,
                        std::uint32_t options = url_options::kDefault) {
    const UrlBytes input{url.data(), static_cast<std::uint32_t>(url.size())};
    string_t out("untouched");
    const result_t r = second_->Normalize(&input, &mode, options, &out);
    if (Failed(r)) return "!" + std::to_string(r & 0xFFFFFFFFu) + ":" + std::string(out.view());
    return std::string(out.view());
  }

  std::string Technical8(std::string_view url, std::uint32_t normalize = 1) {
    const UrlText8 input{url.data(), url.data() + url.size()};
    string_t out;
    const result_t r = third_->TransformToTechnical8(0, 0, normalize, &input, &out);
    return Failed(r) ? "!" : std::string(out.view());
  }

  bool Traced(const std::string& text) const {
    for (const auto& line : services_.tracer.lines())
      if (line.text.find(text) != std::string::npos) return true;
    return false;
  }

  static std::string Code(result_t r) { return "!" + std::to_string(r & 0xFFFFFFFFu); }

  zun::testing::TestLocator services_;
  IUrlNormalizer* first_ = nullptr;
  IUrlNormalizerWithOptions* second_ = nullptr;
  IUrlTransformer* third_ = nullptr;
};

TEST_F(Normalizer, NormalizesBothForms) {
  const std::pair<const char*, const char*> technical[] = {
      {"HTTP://User:Pw@WWW.Example.COM:8080/A//B/./C/../D?Q=1+2#Frag",
       "http://www.example.com:8080/a/b/d?q=1%202"},
      {"http://example.com/a/%2E%2E/b", "http://example.com/b"},
      {"http://example.com/a/%2e%2E/b/", "http://example.com/b"},
      {"http://b\xC3\xBC" "cher.example/", "http://xn--bcher-kva.example"},
      // Case is folded before the ACE form is made.
      {"http://B\xC3\x9C" "CHER.example/", "http://xn--bcher-kva.example"},
      {"http://%41bc.example/x", "http://abc.example/x"},
      // A host of dots keeps one, so what is left is still a URL.
      {"http://...", "http://."},
      {"http://.../x", "http://./x"},
      {"proto:...", "proto:."},
      // So does the root of a path that cleanup took away.
      {"http:///", "http:///"},
      {"http:///.?q", "http:///?q"},
      {"http://example.com./x", "http://example.com/x"},
      {"http://258/", "http://0.0.1.2"},
      {"http://h/caf\xC3\xA9", "http://h/caf%C3%A9"},
      {"http://h/%C0%AF", "http://h/%c0%af"},
      {"mailto:Joe@Example.COM?subject=A B", "mailto:Joe@Example.COM?subject=A B"},
      {"news:Comp.Lang", "news:Comp.Lang"},
      {"m:%2fQ", "m:%2fQ"},
      {"m:1%2f%40", "m:1%2f@"},
      {"m:%34/3/", "m:%34/3/"},
      {"n:%34/", "n:%34/"},
      {"news:a/../b//c", "news:a/../b//c"},
      {"s7@M:982/h%2A", "m:982/h%2a"},
      {"[.]p", "[.]p"},
      {"ra.:0088.?D", "ra.:0088.?d"},
      {"http://1234./x", "http://1234./x"},
      {"http://h:80/", "http://h:80"},
      // A host with ASCII other than letters, digits, "-", "_" and "." is
      // not converted to an "xn--" label.
      {"p::\xC3\xA9/x", "p::%C3%A9/x"},
      {"h\xC3\xA9%2/x", "h%C3%A9%2/x"},
      // A path cleaned away keeps its root before a query.
      {"/C/../C/..?Q=/", "/?q=/"},
      // An empty port goes with its ":".
      {"http://h:/.?q", "http://h?q"},
      {"http://[::1]:/x", "http://[::1]/x"},
      {"h:8080/.?q", "h:8080?q"},
      // A delimiter written as an escape stays one in a host.
      {"http://h%2Fx%40y/p", "http://h%2fx%40y/p"},
  };
  for (const auto& [in, out] : technical) EXPECT_EQ(Normalize(in), out) << in;

  EXPECT_EQ(Normalize("http://xn--bcher-kva.example/a+b%2Fc", kUserFriendly),
            "http://b\xC3\xBC" "cher.example/a b/c");
}

// The user-friendly form decodes an "xn--" label only where the text shown
// names the same host: read again, it must give the technical form of the
// URL it came from.
TEST_F(Normalizer, UserFriendlyHostNamesTheUrlsOwnHost) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://xn--bcher-kva.de/", "http://b\xC3\xBC" "cher.de"},
      {"http://XN--BCHER-KVA.de/", "http://b\xC3\xBC" "cher.de"},
      // "paypal\uFF0Ecom": the full-width stop would read as a second label.
      {"http://xn--paypalcom-b854c/login", "http://xn--paypalcom-b854c/login"},
      {"http://xn--ab-r13a/", "http://xn--ab-r13a"},  // U+3002
      {"http://xn--ab-213n/", "http://xn--ab-213n"},  // U+FF61
      // Only the label that would show another host keeps its form.
      {"http://xn--bcher-kva.xn--paypalcom-b854c.de/",
       "http://b\xC3\xBC" "cher.xn--paypalcom-b854c.de"},
      // Decoded to plain "abc", which is another host.
      {"http://xn--abc-.de/", "http://xn--abc-.de"},
      // "b\u00DCcher": case folded, it names xn--bcher-kva.
      {"http://xn--bcher-2pa.de/", "http://xn--bcher-2pa.de"},
  };
  for (const auto& [in, friendly] : cases) {
    SCOPED_TRACE(in);
    const std::string shown = Normalize(in, kUserFriendly);
    EXPECT_EQ(shown, friendly);
    EXPECT_EQ(Normalize(shown), Normalize(in));
  }
}

TEST_F(Normalizer, FirstInterfaceIsTheSecondWithDefaultOptions) {
  const std::string url = "Proto://u:p@Host:81/Path/?Query#Frag";
  const UrlBytes input{url.data(), static_cast<std::uint32_t>(url.size())};
  for (std::uint32_t mode : {kTechnical, kUserFriendly}) {
    string_t a, b;
    EXPECT_EQ(first_->Normalize(&input, &mode, &a), 0);
    EXPECT_EQ(second_->Normalize(&input, &mode, url_options::kDefault, &b), 0);
    EXPECT_EQ(a.view(), b.view());
    EXPECT_EQ(a.view(), "proto://host:81/path?query");
  }
  // The object answers id 0 with its first interface.
  void* base = nullptr;
  EXPECT_EQ(second_->QueryInterface(0, &base), 0);
  EXPECT_EQ(base, static_cast<void*>(first_));
  first_->Release();
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(first_->QueryInterface(0x12345678, &none), results::kNoInterface);
  EXPECT_EQ(none, nullptr);
}

TEST_F(Normalizer, UserInformationLeavesNoTrace) {
  EXPECT_EQ(Normalize("http://user:pw@h/x"), Normalize("http://h/x"));
  EXPECT_EQ(Normalize("http://user@h/x"), Normalize("http://h/x"));
}

TEST_F(Normalizer, TransformWithoutNormalizingKeepsEverything) {
  EXPECT_EQ(Technical8("HTTP://U:P@H/A/./B/?Q#F\xC3\xA9", 0), "HTTP://U:P@H/A/./B/?Q#F%C3%A9");
  EXPECT_EQ(Technical8("HTTP://U:P@H/A/./B/?Q#F", 1), "http://h/a/b?q");

  const std::u16string wide = u"HTTP://xn--bcher-kva.example/A";
  const UrlText16 input{wide.data(), wide.data() + wide.size()};
  wstring_t out;
  EXPECT_EQ(third_->TransformToUserFriendly16(0, 0, 0, &input, &out), 0);
  EXPECT_EQ(out.view(), u"HTTP://b\u00fccher.example/A");
}

TEST_F(Normalizer, AnswersTheDocumentedFailures) {
  const std::string url = "http://h/";
  const UrlBytes input{url.data(), static_cast<std::uint32_t>(url.size())};
  std::uint32_t mode = 2;
  string_t out("untouched");
  EXPECT_EQ(second_->Normalize(&input, &mode, url_options::kDefault, &out),
            results::kUnknownException);
  EXPECT_EQ(out.view(), "untouched");

  const UrlText8 text{url.data(), url.data() + url.size()};
  EXPECT_EQ(third_->TransformToTechnical8(1, 0, 1, &text, &out), results::kNotSupported);
  EXPECT_EQ(out.view(), "untouched");

  EXPECT_EQ(Normalize(""), Code(results::kUnknownException) + ":untouched");
  EXPECT_EQ(Normalize("?x"), Code(results::kUnexpected) + ":");
  EXPECT_TRUE(Traced("network_services::url_normalizer::UrlNormalizer::Normalize"
                     "urlStorage.Parse failed"));
  EXPECT_EQ(Normalize("/"), Code(results::kInvalidArgument) + ":");
  EXPECT_TRUE(Traced("network_services::url_normalizer::UrlNormalizer::Normalize"
                     "urlStorage.IsUrlValid returned false"));

  // Without its user "a.:M:@08" would read as the host "a." and a port.
  for (const char* url : {"a.:M:@08", "a.:M:@%30%38/p", "s:u:p@99999999999?q"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(Normalize(url), Code(results::kUnexpected) + ":");
    EXPECT_EQ(Normalize(url, kUserFriendly), Code(results::kUnexpected) + ":");
  }
  EXPECT_TRUE(Traced("network_services::url_normalizer::UrlNormalizer::Normalize"
                     "the host would read as a port"));
  // An IPv4 number, a port or a kept user leaves nothing to misread.
  EXPECT_EQ(Normalize("s:u:p@8"), "s:0.0.0.8");
  EXPECT_EQ(Normalize("s:u:p@08:80"), "s:08:80");
  EXPECT_EQ(Normalize("a.:M:@08", kTechnical, url_options::kDefault | url_options::kKeepUserName),
            "a.:m:@08");

  EXPECT_EQ(Normalize("a_b://h/", kTechnical, url_options::kKeepScheme),
            Code(results::kUnspecified) + ":");
  EXPECT_TRUE(Traced("URL scheme is invalid"));
  EXPECT_EQ(Normalize("a_b://h/", kTechnical, 0), "h");
}

TEST_F(Normalizer, RefusesMalformedInputAndLeavesTheOutput) {
  const std::string_view bad_utf8[] = {
      "http://h/\xC0\xAF",          // overlong "/"
      "http://h/\xED\xA0\x80",      // encoded surrogate
      "http://h/\xC3",              // truncated
      "http://h/\xF4\x90\x80\x80",  // past U+10FFFF
      "http://h/\x80",              // lone continuation byte
  };
  for (std::string_view url : bad_utf8)
    EXPECT_EQ(Normalize(url), Code(results::kInvalidArgument) + ":untouched");

  const std::u16string bad_utf16[] = {u"http://h/\xD800", std::u16string(u"http://h/") + char16_t(0xDC00) + u"x",
                                      std::u16string(u"http://h/") + char16_t(0xD800) + u"x"};
  for (const std::u16string& url : bad_utf16) {
    const UrlText16 input{url.data(), url.data() + url.size()};
    string_t out("untouched");
    EXPECT_EQ(third_->TransformToTechnical16(0, 0, 1, &input, &out), results::kInvalidArgument);
    EXPECT_EQ(out.view(), "untouched");
  }

  // A NUL in a host is refused in every form, as DNS refuses it in a name.
  using namespace std::string_literals;
  for (const std::string& url : {"http://b\xC3\xBC\0cher.de/p"s, "http://a\0b:80/"s, "a\0b"s,
                                 "http://u@h\0/"s}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(Normalize(url), Code(results::kInvalidArgument) + ":");
    EXPECT_EQ(Normalize(url, kUserFriendly), Code(results::kInvalidArgument) + ":");
  }
  EXPECT_TRUE(Traced("URL host holds a NUL"));
  const std::u16string nul_host = u"http://b\u00fc\0cher.de/p"s;
  const UrlText16 wide{nul_host.data(), nul_host.data() + nul_host.size()};
  wstring_t friendly(u"untouched");
  EXPECT_EQ(third_->TransformToUserFriendly16(0, 0, 0, &wide, &friendly), results::kInvalidArgument);
  EXPECT_TRUE(friendly.empty());
  // "%00" is never decoded, so it stays an escape.
  EXPECT_EQ(Normalize("http://a%00b/"), "http://a%00b");

  // A four-byte character arrives as one pair and leaves as four escapes.
  EXPECT_EQ(Normalize("http://h/\xF0\x9F\x98\x80"), "http://h/%F0%9F%98%80");
}

TEST(VectorCache, ANinthArrayEndsTheRequest) {
  vector_cache<char16_t> pool;
  for (unsigned i = 0; i < vector_cache<char16_t>::kArrays; ++i) pool.Acquire(i);
  EXPECT_THROW(pool.Acquire(), CheckFailedException);
  for (unsigned i = 0; i < vector_cache<char16_t>::kArrays; ++i) pool.Release();

  PodVector<char16_t>& sized = pool.Acquire(5);
  EXPECT_EQ(sized.size(), 5u);
  for (char16_t c : sized) EXPECT_EQ(c, 0);
  sized.resize(100);
  pool.Release();
  PodVector<char16_t>& again = pool.Acquire();
  EXPECT_TRUE(again.empty());
  EXPECT_GE(again.capacity(), 100u);
  pool.Release();
}

}  // namespace
}  // namespace zun::network_services::url_normalizer
