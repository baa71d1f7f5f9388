#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/accounts/account_lookup.h"
#include "platform/accounts/local_accounts.h"
#include "platform/accounts/sid.h"
#include "zun/rtl/utf8.h"
#include "system_info/principals/principal_enumerator.h"
#include "system_info/testing/nss_fixture.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::system_info {
namespace {

const testing::AccountFiles kAccounts{
    "root:x:0:0:root:/root:/bin/bash\n"
    "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"
    "alice:x:1001:1001:Alice Liddell,Room 1,,:@HOME@/alice:/bin/bash\n"
    "bob:x:1002:1002::@HOME@/bob:/bin/sh\n"
    "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n",
    "root:x:0:\n"
    "daemon:x:1:\n"
    "alice:x:1001:\n"
    "bob:x:1002:\n"
    "devs:x:2000:alice,bob\n"
    "ops:x:2001:alice\n"
    "nogroup:x:65534:\n"};

std::u16string Computer() {
  char16_t name[16];
  std::uint32_t size = 16;
  EXPECT_TRUE(platform::GetComputerNameW(name, &size));
  return std::u16string(name, size);
}

class PrincipalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateObject(&locator_, &enumerator_), results::kOk);
  }
  void TearDown() override {
    enumerator_->Release();
    EXPECT_EQ(locator_.outstanding(), 0u);
  }
  InterfacePtr<IPrincipal> ByName(const char16_t* name, const char16_t* domain = u"") {
    IPrincipal* found = nullptr;
    EXPECT_EQ(enumerator_->GetPrincipalByName(wstring_t(name), wstring_t(domain), &found),
              results::kOk)
        << Utf16ToUtf8(name);
    return InterfacePtr<IPrincipal>::Adopt(found);
  }
  static std::u16string Get(result_t (IPrincipal::*get)(wstring_t*), IPrincipal* p,
                            result_t expected = results::kOk) {
    wstring_t text;
    EXPECT_EQ((p->*get)(&text), expected);
    return std::u16string(text.view());
  }
  // The names an iterator lists, in order.
  static std::vector<std::u16string> Names(IPrincipalIterator* it) {
    std::vector<std::u16string> names;
    while (it->MoveNext() == results::kOk) {
      IPrincipal* p = nullptr;
      if (it->Current(&p) != results::kOk) break;
      names.push_back(Get(&IPrincipal::GetName, p));
      p->Release();
    }
    return names;
  }

  zun::testing::TestLocator locator_;
  PrincipalEnumerator* enumerator_ = nullptr;
};

TEST_F(PrincipalsTest, NamesIdentifiersKindsAndDisplayNames) {
  if (!testing::RunUnderNssWrapper(kAccounts)) return;
  auto alice = ByName(u"alice");
  SidVector sid;
  ASSERT_EQ(alice->GetSid(&sid), results::kOk);
  EXPECT_EQ(sid, platform::UserSid(1001));
  EXPECT_EQ(Get(&IPrincipal::GetName, alice.get()), u"alice");
  EXPECT_EQ(Get(&IPrincipal::GetDomain, alice.get()), u"") << "as asked for";
  EXPECT_EQ(Get(&IPrincipal::GetDisplayName, alice.get()), u"Alice Liddell");
  std::uint32_t kind = 7;
  EXPECT_EQ(alice->GetType(&kind), results::kOk);
  EXPECT_EQ(kind, principal_kinds::kUser);
  std::uint64_t time = 0;
  EXPECT_EQ(alice->GetProfileTime(&time), results::kNotSupported);

  // Without a GECOS name the display name is the qualified account name.
  EXPECT_EQ(Get(&IPrincipal::GetDisplayName, ByName(u"bob", Computer().c_str()).get()),
            Computer() + u"\\bob");
  auto devs = ByName(u"devs");
  EXPECT_EQ(devs->GetType(&kind), results::kOk);
  EXPECT_EQ(kind, principal_kinds::kGroup);
  auto everyone = ByName(u"Everyone");
  EXPECT_EQ(Get(&IPrincipal::GetDomain, everyone.get()), u"");
  EXPECT_EQ(everyone->GetType(&kind), results::kOk);
  EXPECT_EQ(kind, principal_kinds::kGroup);

  IPrincipal* none = nullptr;
  EXPECT_NE(enumerator_->GetPrincipalByName(wstring_t(u"nosuchuser"), wstring_t(), &none),
            results::kOk);
  EXPECT_EQ(enumerator_->GetPrincipalByName(wstring_t(), wstring_t(), &none),
            results::kInvalidArgument);
  EXPECT_EQ(none, nullptr);
}

TEST_F(PrincipalsTest, IdentifiersAreTakenAsGivenAndCheckedWhenLookedUp) {
  if (!testing::RunUnderNssWrapper(kAccounts)) return;
  const SidVector garbage = {9, 9, 9};
  IPrincipal* raw = nullptr;
  ASSERT_EQ(enumerator_->GetPrincipalBySid(garbage, wstring_t(u"x"), &raw), results::kOk);
  auto principal = InterfacePtr<IPrincipal>::Adopt(raw);
  SidVector back;
  EXPECT_EQ(principal->GetSid(&back), results::kOk);
  EXPECT_EQ(back, garbage);
  Get(&IPrincipal::GetName, principal.get(), results::kInvalidArgument);
  // A valid identifier of no account: the lookups give up.
  ASSERT_EQ(enumerator_->GetPrincipalBySid(platform::UserSid(4242), wstring_t(), &raw),
            results::kOk);
  principal = InterfacePtr<IPrincipal>::Adopt(raw);
  Get(&IPrincipal::GetName, principal.get(), results::kCancelled);
  ASSERT_EQ(enumerator_->GetPrincipalBySid(platform::GroupSid(2001), wstring_t(), &raw),
            results::kOk);
  principal = InterfacePtr<IPrincipal>::Adopt(raw);
  EXPECT_EQ(Get(&IPrincipal::GetName, principal.get()), u"ops");
}

TEST_F(PrincipalsTest, TheLocalIteratorListsGroupsThenUsers) {
  if (!testing::RunUnderNssWrapper(kAccounts)) return;
  IPrincipalIterator* raw = nullptr;
  ASSERT_EQ(enumerator_->CreateIterator(wstring_t(), 3, &raw), results::kOk);
  auto all = InterfacePtr<IPrincipalIterator>::Adopt(raw);
  IPrincipal* p = nullptr;
  EXPECT_EQ(all->Current(&p), results::kInvalidState);
  const std::vector<std::u16string> expected = {u"devs", u"ops", u"root", u"alice", u"bob"};
  EXPECT_EQ(Names(all.get()), expected);
  EXPECT_EQ(all->MoveNext(), results::kFalse);
  EXPECT_EQ(all->MoveNext(), results::kFalse);
  EXPECT_EQ(all->Current(&p), results::kInvalidState);
  ASSERT_EQ(all->Reset(), results::kOk);
  ASSERT_EQ(all->MoveNext(), results::kOk);
  ASSERT_EQ(all->Current(&p), results::kOk);
  std::uint32_t kind = 0;
  EXPECT_EQ(p->GetType(&kind), results::kOk);
  EXPECT_EQ(kind, principal_kinds::kGroup);
  EXPECT_EQ(Get(&IPrincipal::GetName, p), u"devs");
  EXPECT_EQ(Get(&IPrincipal::GetDomain, p), Computer()) << "looked up from the identifier";
  p->Release();

  // Users only, asked for by the computer's own name.
  const std::string host = [] {
    std::string name;
    char buffer[256] = {};
    ::gethostname(buffer, sizeof buffer - 1);
    name = buffer;
    return name.substr(0, name.find('.'));
  }();
  std::u16string own;
  Utf8ToUtf16(host, own);
  ASSERT_EQ(enumerator_->CreateIterator(wstring_t(own.c_str()), principal_sources::kUsers, &raw),
            results::kOk);
  auto users = InterfacePtr<IPrincipalIterator>::Adopt(raw);
  EXPECT_EQ(Names(users.get()), (std::vector<std::u16string>{u"root", u"alice", u"bob"}));
}

TEST_F(PrincipalsTest, MembershipComesFromTheGroupLists) {
  if (!testing::RunUnderNssWrapper(kAccounts)) return;
  auto alice = ByName(u"alice");
  auto bob = ByName(u"bob");
  struct Case {
    IPrincipal* who;
    SidVector group;
    bool member;
  } cases[] = {
      {alice.get(), platform::GroupSid(2000), true},   // devs
      {alice.get(), platform::GroupSid(2001), true},   // ops
      {bob.get(), platform::GroupSid(2001), false},    // not in ops
      {bob.get(), platform::UserSid(1002), true},      // its own identifier
      {bob.get(), platform::EveryoneSid(), true},
  };
  for (const Case& c : cases) {
    bool member = !c.member;
    EXPECT_EQ(c.who->IsMemberOf(c.group, &member), results::kOk);
    EXPECT_EQ(member, c.member);
  }
  bool member = true;
  EXPECT_EQ(bob->IsMemberOf({1, 2}, &member), results::kInvalidArgument);
  EXPECT_FALSE(member);
}

TEST_F(PrincipalsTest, DomainsThatWouldChangeTheUrlAreRefused) {
  for (const char16_t* domain : {u"a/b", u"x y", u"host:0", u"[::1", u"h@st"}) {
    IPrincipalIterator* it = reinterpret_cast<IPrincipalIterator*>(0x1);
    EXPECT_EQ(enumerator_->CreateIterator(wstring_t(domain), 3, &it), results::kInvalidArgument)
        << Utf16ToUtf8(domain);
    EXPECT_EQ(it, nullptr);
  }
}

// On the real machine the local lists agree with getent.
TEST_F(PrincipalsTest, TheLocalUsersAreThoseGetentKnows) {
  IPrincipalIterator* raw = nullptr;
  ASSERT_EQ(enumerator_->CreateIterator(wstring_t(), principal_sources::kUsers, &raw),
            results::kOk);
  auto users = InterfacePtr<IPrincipalIterator>::Adopt(raw);
  const std::vector<std::u16string> names = Names(users.get());
  EXPECT_EQ(names.size(), platform::ListLocalUsers().size());
  for (const std::u16string& name : names) {
    const std::string command = "getent passwd " + Utf16ToUtf8(name);
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = {};
    EXPECT_NE(std::fgets(line, sizeof line, pipe), nullptr) << command;
    ::pclose(pipe);
    EXPECT_EQ(std::string(line).rfind(Utf16ToUtf8(name) + ":", 0), 0u);
  }
}

}  // namespace
}  // namespace zun::system_info
