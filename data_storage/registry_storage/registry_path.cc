/*
 * Splits a textual registry path into a root key and a sub key, and opens or creates keys with
 * full access in a chosen view. ParseRegistryPath matches the root against a fixed table of short
 * and long names. OpenRegistryKey turns the Win32 error into a result code.
 */
#include "data_storage/registry_storage/registry_path.h"

#include <cctype>

#include "zun/rtl/win32_result.h"

namespace zun::data_storage {
namespace {

namespace reg = platform;

// One spelling of a root; each root has a short and a long entry.
struct RootEntry {
  std::string_view name;
  reg::RegistryKey key;
};

// Tried in this order; the first match wins.
constexpr RootEntry kRoots[] = {
    {"hklm", reg::kHkeyLocalMachine},
    {"HKEY_LOCAL_MACHINE", reg::kHkeyLocalMachine},
    {"hkcu", reg::kHkeyCurrentUser},
    {"HKEY_CURRENT_USER", reg::kHkeyCurrentUser},
    {"hkcr", reg::kHkeyClassesRoot},
    {"HKEY_CLASSES_ROOT", reg::kHkeyClassesRoot},
    {"hku", reg::kHkeyUsers},
    {"HKEY_USERS", reg::kHkeyUsers},
    {"hkpd", reg::kHkeyPerformanceData},
    {"HKEY_PERFORMANCE_DATA", reg::kHkeyPerformanceData},
    {"hkcc", reg::kHkeyCurrentConfig},
    {"HKEY_CURRENT_CONFIG", reg::kHkeyCurrentConfig},
};

constexpr std::uint32_t kFullAccess = reg::kKeyAllAccess;
constexpr std::uint32_t kErrorFileNotFound = 2;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) noexcept {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // std::tolower is undefined for negative values other than EOF, which a plain char above 0x7F
    // could give.
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(prefix[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

}  // namespace

result_t ParseRegistryPath(std::string_view path, RegistryPath* out) noexcept {
  if (!out) return results::kInvalidArgument;
  // Drops a single leading backslash; a second one would make every root fail to match.
  if (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  for (const RootEntry& entry : kRoots) {
    if (!StartsWithNoCase(path, entry.name)) continue;
    // "HKCU\Software\X" leaves "\Software\X", which becomes "Software\X"; "hkcu" alone gives an
    // empty sub key. `out` is written only on a match.
    std::string_view rest = path.substr(entry.name.size());
    // "hklmX\a" is not HKLM\X\a: the root name ends at a separator.
    if (!rest.empty() && rest.front() != '\\') continue;
    if (!rest.empty()) rest.remove_prefix(1);
    out->root = entry.key;
    out->sub_key = rest;
    return results::kOk;
  }
  return results::kInvalidArgument;
}

// Values other than 1 and 2 add no flag, leaving the choice of view to the system.
std::uint32_t RegistryViewFlag(std::uint8_t view) noexcept {
  if (view == 1) return reg::kKeyWow64_64Key;
  if (view == 2) return reg::kKeyWow64_32Key;
  return 0;
}

result_t OpenRegistryKey(reg::RegistryKey parent, const char* sub_key, std::uint8_t view,
                         bool create, reg::RegistryKey* key) noexcept {
  *key = reg::kNullRegistryKey;
  const std::uint32_t access = kFullAccess | RegistryViewFlag(view);
  std::uint32_t error = reg::RegOpenKeyExA(parent, sub_key, access, key);
  // Only a missing key leads to creation; other errors, such as denied access, are returned as
  // they are.
  if (error == kErrorFileNotFound && create)
    error = reg::RegCreateKeyExA(parent, sub_key, access, key, nullptr);
  // Callers get the null key on each failure, whatever the calls above left there.
  if (error != 0) *key = reg::kNullRegistryKey;
  return ResultFromWin32Error(error);
}

}  // namespace zun::data_storage
