// The directory iterator against a slapd of the test's own, with a small
// schema of the attributes and classes the search asks for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/accounts/account_lookup.h"
#include "platform/accounts/sid.h"
#include "platform/directory/ldap_binding_testing.h"
#include "zun/rtl/utf8.h"
#include "system_info/principals/principal_enumerator.h"
#include "system_info/principals/tests/slapd_server.h"
#include "system_info/testing/nss_fixture.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::system_info {
namespace {

constexpr const char* kSuffix = "dc=example,dc=test";

// Test OIDs of OpenLDAP's experimental arc.
constexpr const char* kSchema =
    "attributetype ( 1.3.6.1.4.1.4203.666.11.1 NAME 'objectSid' EQUALITY octetStringMatch"
    " SYNTAX 1.3.6.1.4.1.1466.115.121.1.40 SINGLE-VALUE )\n"
    "attributetype ( 1.3.6.1.4.1.4203.666.11.2 NAME 'sAMAccountName' EQUALITY caseIgnoreMatch"
    " SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )\n"
    "attributetype ( 1.3.6.1.4.1.4203.666.11.3 NAME 'userPrincipalName' EQUALITY caseIgnoreMatch"
    " SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )\n"
    "attributetype ( 1.3.6.1.4.1.4203.666.11.4 NAME 'displayName' EQUALITY caseIgnoreMatch"
    " SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )\n"
    "attributetype ( 1.3.6.1.4.1.4203.666.11.5 NAME 'objectCategory' EQUALITY caseIgnoreMatch"
    " SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )\n"
    "attributetype ( 1.3.6.1.4.1.4203.666.11.6 NAME 'userAccountControl' EQUALITY integerMatch"
    " SYNTAX 1.3.6.1.4.1.1466.115.121.1.27 SINGLE-VALUE )\n"
    "objectclass ( 1.3.6.1.4.1.4203.666.12.1 NAME 'user' SUP top STRUCTURAL MUST cn"
    " MAY ( objectSid $ sAMAccountName $ userPrincipalName $ displayName $ objectCategory $"
    " userAccountControl ) )\n"
    "objectclass ( 1.3.6.1.4.1.4203.666.12.2 NAME 'group' SUP top STRUCTURAL MUST cn"
    " MAY ( objectSid $ sAMAccountName $ displayName $ objectCategory ) )\n";

std::string Base64(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t n = bytes[i] << 16;
    if (i + 1 < bytes.size()) n |= bytes[i + 1] << 8;
    if (i + 2 < bytes.size()) n |= bytes[i + 2];
    out += digits[(n >> 18) & 63];
    out += digits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[n & 63] : '=';
  }
  return out;
}

std::string Name(const char* prefix, int i) {
  char text[16];
  std::snprintf(text, sizeof text, "%s%03d", prefix, i);
  return text;
}

struct Directory {
  std::string ldif;
  testing::AccountFiles accounts;
};

// 250 entries: 200 enabled users with identifiers, 10 disabled ones, 10
// without identifiers (5 of them known to NSS), 20 groups, 5 computers and 5
// users whose identifiers no account here has.
Directory MakeDirectory() {
  Directory d;
  d.ldif = std::string("dn: ") + kSuffix +
           "\nobjectClass: dcObject\nobjectClass: organization\no: example\ndc: example\n\n";
  const auto user = [&](const std::string& name, const std::vector<std::uint8_t>* sid,
                        int control, const char* category, bool principal_name) {
    d.ldif += "dn: cn=" + name + "," + kSuffix + "\nobjectClass: user\ncn: " + name +
              "\nsAMAccountName: " + name + "\ndisplayName: Display " + name +
              "\nobjectCategory: " + category + "\nuserAccountControl: " +
              std::to_string(control) + "\n";
    if (sid) d.ldif += "objectSid:: " + Base64(*sid) + "\n";
    if (principal_name) d.ldif += "userPrincipalName: " + name + "@example.test\n";
    d.ldif += "\n";
  };
  for (int i = 0; i < 200; ++i) {
    const auto sid = platform::UserSid(3000 + i);
    user(Name("u", i), &sid, 512, "person", false);
    d.accounts.passwd += Name("u", i) + ":x:" + std::to_string(3000 + i) + ":100::/:/bin/sh\n";
  }
  for (int i = 0; i < 10; ++i) {
    const auto sid = platform::UserSid(4000 + i);
    user(Name("d", i), &sid, 514, "person", false);
    d.accounts.passwd += Name("d", i) + ":x:" + std::to_string(4000 + i) + ":100::/:/bin/sh\n";
  }
  for (int i = 0; i < 10; ++i) {
    user(Name("n", i), nullptr, 512, "person", true);
    if (i < 5)
      d.accounts.passwd += Name("n", i) + ":x:" + std::to_string(4100 + i) + ":100::/:/bin/sh\n";
  }
  for (int i = 0; i < 5; ++i) {
    const auto sid = platform::UserSid(4200 + i);
    user(Name("c", i), &sid, 4096, "computer", false);
    const auto foreign = platform::MakeSid(5, {21, 1, 2, 3, 1100u + i});
    user(Name("f", i), &foreign, 512, "person", false);
  }
  for (int i = 0; i < 20; ++i) {
    d.ldif += "dn: cn=" + Name("g", i) + "," + kSuffix + "\nobjectClass: group\ncn: " +
              Name("g", i) + "\nsAMAccountName: " + Name("g", i) +
              "\nobjectCategory: group\nobjectSid:: " + Base64(platform::GroupSid(5000 + i)) +
              "\n\n";
    d.accounts.group += Name("g", i) + ":x:" + std::to_string(5000 + i) + ":\n";
  }
  d.accounts.group += "users:x:100:\n";
  return d;
}

class DirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No Kerberos ticket: the search binds anonymously.
    ::setenv("KRB5CCNAME", "FILE:/nonexistent/zun-test-ccache", 1);
    ASSERT_EQ(CreateObject(&locator_, &enumerator_), results::kOk);
  }
  void TearDown() override {
    enumerator_->Release();
    EXPECT_EQ(locator_.outstanding(), 0u);
  }
  InterfacePtr<IPrincipalIterator> Iterate(const std::string& domain, std::uint32_t kinds) {
    std::u16string wide;
    Utf8ToUtf16(domain, wide);
    IPrincipalIterator* raw = nullptr;
    EXPECT_EQ(enumerator_->CreateIterator(wstring_t(wide.c_str()), kinds, &raw), results::kOk);
    return InterfacePtr<IPrincipalIterator>::Adopt(raw);
  }
  // The account names of every row, in order.
  static std::vector<std::string> Walk(IPrincipalIterator* it) {
    std::vector<std::string> names;
    while (it->MoveNext() == results::kOk) {
      IPrincipal* p = nullptr;
      EXPECT_EQ(it->Current(&p), results::kOk);
      wstring_t name;
      EXPECT_EQ(p->GetName(&name), results::kOk);
      names.push_back(Utf16ToUtf8(name.view()));
      p->Release();
    }
    return names;
  }

  zun::testing::TestLocator locator_;
  PrincipalEnumerator* enumerator_ = nullptr;
};

TEST_F(DirectoryTest, ListsBothPagesAndStartsOverOnReset) {
  const Directory directory = MakeDirectory();
  if (!testing::RunUnderNssWrapper(directory.accounts)) return;
  testing::SlapdServer slapd(kSuffix, kSchema, directory.ldif);
  ASSERT_TRUE(slapd.running());
  auto it = Iterate(slapd.address(), principal_sources::kUsers | principal_sources::kGroups);
  ASSERT_TRUE(it);
  const std::vector<std::string> names = Walk(it.get());
  // 200 users, the 5 users NSS resolves by name, 20 groups.
  EXPECT_EQ(names.size(), 225u);
  int disabled = 0, computers = 0, foreign = 0, resolved = 0;
  for (const std::string& name : names) {
    disabled += name[0] == 'd';
    computers += name[0] == 'c';
    foreign += name[0] == 'f';
    resolved += name[0] == 'n';
  }
  EXPECT_EQ(disabled, 0);
  EXPECT_EQ(computers, 0);
  EXPECT_EQ(foreign, 0);
  EXPECT_EQ(resolved, 5);
  EXPECT_EQ(it->MoveNext(), results::kFalse);
  ASSERT_EQ(it->Reset(), results::kOk);
  ASSERT_EQ(it->MoveNext(), results::kOk);
  IPrincipal* first = nullptr;
  ASSERT_EQ(it->Current(&first), results::kOk);
  wstring_t text;
  // The name is looked up from the identifier, and the domain with it: the
  // account's own (here NSS's, this computer), not the directory's address.
  EXPECT_EQ(first->GetDomain(&text), results::kOk);
  char16_t computer[16];
  std::uint32_t computer_size = 16;
  ASSERT_TRUE(platform::GetComputerNameW(computer, &computer_size));
  EXPECT_EQ(std::u16string(text.view()), std::u16string(computer, computer_size));
  EXPECT_EQ(first->GetDisplayName(&text), results::kOk);
  EXPECT_EQ(Utf16ToUtf8(text.view()).rfind("Display ", 0), 0u);
  first->Release();
  EXPECT_EQ(Walk(it.get()).size(), 224u);
}

TEST_F(DirectoryTest, TheKindsChooseTheFilter) {
  const Directory directory = MakeDirectory();
  if (!testing::RunUnderNssWrapper(directory.accounts)) return;
  testing::SlapdServer slapd(kSuffix, kSchema, directory.ldif);
  ASSERT_TRUE(slapd.running());
  auto users = Iterate(slapd.address(), principal_sources::kUsers);
  auto groups = Iterate(slapd.address(), principal_sources::kGroups);
  EXPECT_EQ(Walk(users.get()).size(), 205u);
  const std::vector<std::string> group_names = Walk(groups.get());
  ASSERT_EQ(group_names.size(), 20u);
  IPrincipalIterator* raw = nullptr;
  EXPECT_NE(enumerator_->CreateIterator(wstring_t(u"127.0.0.1:1"), 3, &raw), results::kOk)
      << "nothing listens there";
  EXPECT_EQ(raw, nullptr);
}

// A libldap without the functions the search calls: the iterator is
// refused as a symbol not found, and the refusal is traced.
TEST_F(DirectoryTest, ALibraryWithoutItsFunctionsRefusesTheIterator) {
  platform::testing::ScopedEmptyLdapEntries empty;
  IPrincipalIterator* raw = nullptr;
  EXPECT_EQ(enumerator_->CreateIterator(wstring_t(u"127.0.0.1:1"), principal_sources::kUsers, &raw),
            results::kSymbolNotFound);
  EXPECT_EQ(raw, nullptr);
  EXPECT_NE(locator_.tracer.Dump().find("0x80010107 (Symbol not found)"), std::string::npos)
      << locator_.tracer.Dump();
}

}  // namespace
}  // namespace zun::system_info
