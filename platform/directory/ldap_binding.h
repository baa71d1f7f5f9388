// The LDAP binding: OpenLDAP's functions, looked up by name the first time a
// directory search is opened, in one process-wide table that every LDAP call
// of the directory search goes through. Nothing of the module links libldap.
//
//   if (const DirectoryResult r = LoadLdap(); r != kDirectoryOk) return r;
//   Ldap().ldap_initialize(&ld, url);
//
// The prototypes come from the system header (Debian libldap-dev). The
// library is libldap-2.5.so.0, from the module's own directory when the
// planting rule of platform/module allows it, otherwise by soname. It is
// loaded on first use rather than with the module, so that a host that never
// searches a directory never carries it (nor GnuTLS, SASL and p11-kit, which
// it brings), and it stays in the process once loaded: GnuTLS and p11-kit
// keep thread-local storage that must outlive every thread that touched it,
// which an unload at the module's exit would pull away.
#pragma once

#include <ldap.h>

#include <cstddef>

#include "platform/directory/directory_search.h"

namespace zun::platform {

// The soname looked for beside the module and then on the search path.
inline constexpr const char* kLdapLibraryName = "libldap-2.5.so.0";

#define ZUN_LDAP_FUNCTION(name) decltype(&::name) name = nullptr;
struct LdapFunctionTable {
#include "platform/directory/ldap_functions.inc"
};
#undef ZUN_LDAP_FUNCTION

// Every entry is a function pointer of one size: the loader walks the table
// as an array.
inline constexpr std::size_t kLdapFunctionCount = sizeof(LdapFunctionTable) / sizeof(void (*)());

namespace detail {
extern constinit LdapFunctionTable g_ldap_functions;
}  // namespace detail

// Loads the library and fills the table the first time it is called (from
// any number of threads; the others wait for that first call), and answers
// whether the table can serve a search: kDirectoryOk, DirectoryFailure(50)
// (not supported) when the library cannot be loaded, DirectoryFailure(127)
// when a function of the table is missing from it.
DirectoryResult LoadLdap() noexcept;

// The table; read it only after LoadLdap answered kDirectoryOk.
inline const LdapFunctionTable& Ldap() noexcept { return detail::g_ldap_functions; }

// The names of the entries, in table order (index below kLdapFunctionCount).
const char* LdapFunctionName(std::size_t index) noexcept;

}  // namespace zun::platform
