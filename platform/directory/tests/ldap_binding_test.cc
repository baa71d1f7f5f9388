#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/directory/directory_search.h"
#include "platform/directory/ldap_binding.h"
#include "platform/directory/ldap_binding_testing.h"
#include "platform/module/module_holder.h"

namespace zun::platform {
namespace {

TEST(LdapBinding, FillsEveryEntryAndKeepsTheLibrary) {
  ASSERT_EQ(LoadLdap(), kDirectoryOk);
  EXPECT_EQ(LoadLdap(), kDirectoryOk) << "a second call answers the same";
  EXPECT_TRUE(IsLibraryLoaded(kLdapLibraryName));
  EXPECT_STREQ(LdapFunctionName(0), "ldap_initialize");
  EXPECT_STREQ(LdapFunctionName(kLdapFunctionCount - 1), "ber_memfree");
  EXPECT_EQ(LdapFunctionName(kLdapFunctionCount), nullptr);
  EXPECT_NE(Ldap().ber_memfree, nullptr);
}

// Without its functions the search refuses before it connects; with them
// back, the same domain gets as far as the connection, which nothing
// answers.
TEST(LdapBinding, AMissingFunctionIsRefusedWith127) {
  std::unique_ptr<DirectorySearch> search;
  {
    testing::ScopedEmptyLdapEntries empty;
    ASSERT_EQ(empty.loaded(), kDirectoryOk);
    EXPECT_EQ(LoadLdap(), DirectoryFailure(127));
    EXPECT_EQ(DirectorySearch::Open("127.0.0.1:1", &search), DirectoryFailure(127));
    EXPECT_EQ(search, nullptr);
  }
  EXPECT_EQ(LoadLdap(), kDirectoryOk);
  EXPECT_EQ(DirectorySearch::Open("127.0.0.1:1", &search), DirectoryFailure(8250));
  EXPECT_EQ(search, nullptr);
}

}  // namespace
}  // namespace zun::platform
