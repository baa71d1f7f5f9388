#include <gtest/gtest.h>

#include <string>

#include "platform/accounts/account_lookup.h"
#include "platform/accounts/sid.h"
#include "platform/directory/directory_search.h"
#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"

namespace zun::platform {
namespace {

TEST(Sid, TextAndBinaryFormsRoundTrip) {
  for (const char* text : {"S-1-1-0", "S-1-22-1-1000", "S-1-5-21-1-2-4294967295", "S-1-0"}) {
    Sid sid;
    ASSERT_TRUE(ConvertStringSidToSid(text, sid)) << text;
    EXPECT_TRUE(IsValidSid(sid));
    std::string back;
    ASSERT_TRUE(ConvertSidToStringSid(sid, back));
    EXPECT_EQ(back, text);
  }
  for (const char* bad : {"", "S-1", "S-1-", "S-2-1", "S-1-1-x", "S-1-1-4294967296",
                          "S-1-1-1-1-1-1-1-1-1-1-1-1-1-1-1-1-1-1"}) {
    Sid sid;
    EXPECT_FALSE(ConvertStringSidToSid(bad, sid)) << "[" << bad << "]";
  }
  EXPECT_EQ(UserSid(1000), MakeSid(22, {1, 1000}));
  EXPECT_EQ(GetLengthSid(UserSid(1000)), 16u);
  const Sid whole = UserSid(5);
  const Sid truncated(whole.begin(), whole.begin() + 12);
  EXPECT_FALSE(IsValidSid(truncated));
  EXPECT_FALSE(EqualSid(truncated, truncated));
  std::uint8_t small[8];
  EXPECT_FALSE(CopySid(sizeof small, small, UserSid(5)));
  EXPECT_EQ(GetLastError(), kErrorInsufficientBuffer);
  std::uint32_t uid = 0;
  EXPECT_TRUE(UidOfSid(UserSid(77), &uid));
  EXPECT_EQ(uid, 77u);
  EXPECT_FALSE(UidOfSid(GroupSid(77), &uid));
}

TEST(AccountLookup, ReportsTheSizesItNeedsAndThenAnswers) {
  std::uint8_t sid[kMaxSidSize];
  std::uint32_t sid_size = 0;
  std::uint32_t domain_size = 0;
  std::uint32_t use = 0;
  EXPECT_FALSE(LookupAccountNameW(u"root", sid, &sid_size, nullptr, &domain_size, &use));
  EXPECT_EQ(GetLastError(), kErrorInsufficientBuffer);
  EXPECT_EQ(sid_size, 16u);
  ASSERT_GT(domain_size, 1u);
  std::u16string domain(domain_size - 1, u'\0');
  ASSERT_TRUE(LookupAccountNameW(u"root", sid, &sid_size, domain.data(), &domain_size, &use));
  EXPECT_EQ(use, kSidTypeUser);
  EXPECT_TRUE(EqualSid({sid, sid_size}, UserSid(0)));
  char16_t name[16];
  std::uint32_t name_size = 16;
  char16_t no_domain[1];
  std::uint32_t no_domain_size = 1;
  ASSERT_TRUE(LookupAccountSidW(EveryoneSid(), name, &name_size, no_domain, &no_domain_size, &use));
  EXPECT_EQ(std::u16string(name, name_size), u"Everyone");
  EXPECT_EQ(use, kSidTypeWellKnownGroup);
  EXPECT_FALSE(LookupAccountSidW(UserSid(4000000000u), name, &name_size, no_domain,
                                 &no_domain_size, &use));
  EXPECT_EQ(GetLastError(), kErrorNoneMapped);
}

TEST(DirectorySearch, BareNegationsGetTheParenthesesServersRequire) {
  const struct {
    const char* given;
    const char* sent;
  } cases[] = {
      {"(!a:1.2.3:=2)", "(!(a:1.2.3:=2))"},
      {"(&(objectClass=user)(!uac:1.2.840.113556.1.4.803:=2))",
       "(&(objectClass=user)(!(uac:1.2.840.113556.1.4.803:=2)))"},
      {"(!(a=1))", "(!(a=1))"},             // already in form
      {"(|(!a=1)(!b=2))", "(|(!(a=1))(!(b=2)))"},
      {"(cn=x!y)", "(cn=x!y)"},             // a value's "!" is no negation
      {"(!cn=a\29b)", "(!(cn=a\29b))"},   // an escaped parenthesis stays inside
      {"(!cn=a", "(!cn=a"},                 // unclosed: left for the server to refuse
  };
  for (const auto& c : cases) EXPECT_EQ(ToLdapFilter(c.given), c.sent) << c.given;
}

TEST(DirectorySearch, AcceptsOnlyHostsAndAddressesWithPorts) {
  for (const char* good : {"127.0.0.1:3890", "dc1.example.test", "example", "[::1]:636",
                           "[fe80::1]", "a-b.c"}) {
    EXPECT_TRUE(IsValidDirectoryDomain(good)) << good;
  }
  for (const char* bad : {"", "a/b", "x y", "host:", "host:0", "host:65536", "[::1", "::1",
                          "a..b", ".a", "h@st", "[::1]x", "host:12:34", "a%2fb"}) {
    EXPECT_FALSE(IsValidDirectoryDomain(bad)) << bad;
  }
  std::unique_ptr<DirectorySearch> search;
  EXPECT_EQ(DirectorySearch::Open("a/b", &search), DirectoryFailure(87));
  EXPECT_EQ(search, nullptr);
}

}  // namespace
}  // namespace zun::platform
