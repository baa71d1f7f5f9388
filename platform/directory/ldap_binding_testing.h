// The LDAP binding's test seam: entries emptied for the life of a scope, so
// tests of the directory search and its users can see how they behave when
// the library lacks a function.
//
//   platform::testing::ScopedEmptyLdapEntries none;  // every entry empty
//
// The library is loaded first, so the scope's end restores a filled table.
// Tests only, while no directory search is open.
#pragma once

#include "platform/directory/ldap_binding.h"

namespace zun::platform::testing {

class ScopedEmptyLdapEntries {
 public:
  ScopedEmptyLdapEntries() noexcept : loaded_(LoadLdap()), saved_(detail::g_ldap_functions) {
    detail::g_ldap_functions = LdapFunctionTable{};
  }
  ~ScopedEmptyLdapEntries() { detail::g_ldap_functions = saved_; }
  ScopedEmptyLdapEntries(const ScopedEmptyLdapEntries&) = delete;
  ScopedEmptyLdapEntries& operator=(const ScopedEmptyLdapEntries&) = delete;

  // What the binding answered before the entries went.
  DirectoryResult loaded() const noexcept { return loaded_; }

 private:
  DirectoryResult loaded_;
  LdapFunctionTable saved_;
};

}  // namespace zun::platform::testing
