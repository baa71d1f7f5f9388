// The table and its loading, once per process.
#include "platform/directory/ldap_binding.h"

#include <iterator>
#include <string>

#include "platform/module/function_table.h"
#include "platform/module/library_beside.h"
#include "platform/module/module_file.h"
#include "platform/module/module_holder.h"

namespace zun::platform {
namespace detail {

constinit LdapFunctionTable g_ldap_functions{};

}  // namespace detail

namespace {

#define ZUN_LDAP_FUNCTION(name) #name,
constexpr const char* kNames[] = {
#include "platform/directory/ldap_functions.inc"
};
#undef ZUN_LDAP_FUNCTION

static_assert(std::size(kNames) == kLdapFunctionCount);
static_assert(sizeof(LdapFunctionTable) == kLdapFunctionCount * sizeof(void*));

// The holder of the process's reference, and what its loading found. Its
// release at exit leaves the library in place (it is resident).
class LdapLibrary {
 public:
  LdapLibrary() noexcept {
    std::string directory;
    // Any address inside the module finds its file; without it the library
    // is looked for by soname alone.
    if (!GetModuleDirectory(reinterpret_cast<const void*>(&LoadLdap), directory)) directory.clear();
    // Not found: this machine cannot search a directory, which its users
    // read as "not supported" rather than as a fault of the search.
    if (!LoadLibraryBeside(holder_, directory, kLdapLibraryName, Residence::kResident)) {
      result_ = DirectoryFailure(50);
      return;
    }
    if (FillFunctionTable(holder_, kNames, kLdapFunctionCount, &detail::g_ldap_functions) !=
        kLdapFunctionCount)
      result_ = DirectoryFailure(127);
  }
  LdapLibrary(const LdapLibrary&) = delete;
  LdapLibrary& operator=(const LdapLibrary&) = delete;

  DirectoryResult result() const noexcept { return result_; }

 private:
  ModuleHolder holder_;
  DirectoryResult result_ = kDirectoryOk;
};

}  // namespace

DirectoryResult LoadLdap() noexcept {
  // Built by the first caller, under the guard of a local static.
  static const LdapLibrary library;
  if (library.result() != kDirectoryOk) return library.result();
  // The test seam empties entries of a table that was full.
  return CountFilledEntries(&detail::g_ldap_functions, kLdapFunctionCount) == kLdapFunctionCount
             ? kDirectoryOk
             : DirectoryFailure(127);
}

const char* LdapFunctionName(std::size_t index) noexcept {
  return index < kLdapFunctionCount ? kNames[index] : nullptr;
}

}  // namespace zun::platform
