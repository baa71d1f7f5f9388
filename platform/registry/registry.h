// The registry: a tree of keys under a few predefined roots, each key holding
// subkeys and named values (RegOpenKeyEx, RegCreateKeyEx, RegCloseKey,
// RegQueryInfoKey, RegEnumKeyEx, RegEnumValue, RegQueryValueEx,
// RegSetValueEx, RegDeleteKey, RegDeleteKeyEx).
//
// Every call answers a Win32 error number: 0 on success, otherwise the
// failure, which it also stores as the thread's last error. Numbers common
// to all calls, besides those each call lists:
//   2    the root is HKEY_PERFORMANCE_DATA, which has no keys here;
//   6    `key` is neither a predefined root nor a handle that is open;
//   1018 the key of `key` has been deleted (the handle stays open until
//        closed, but answers nothing else);
//   1015 the root's file does not parse (it is left untouched, see below);
//   5, 3, 112, ... the root's file or directory could not be read or
//        written (the errno of the file call, through the layer's table);
//   8    no memory was left.
//
// Keys. A key name is 1 to 255 UTF-16 units, without a backslash or a
// control character (below 0x20); a path is names joined by single
// backslashes (one trailing backslash is allowed; a leading or doubled one is
// 87). Paths reach at most 512 keys below a root. Names compare without
// regard to case (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic
// letters) and keep the case they were created with. Subkeys enumerate in
// the sorted order of their case-folded names.
//
// Values. A value is a type number and raw bytes, at most 1 MiB; its name is
// 0 to 16,383 UTF-16 units (the empty name, or a null one, is the key's
// default value). Values enumerate in the order they were first set; setting
// an existing value replaces its type and data in place. Strings are kept as
// UTF-16LE. The narrow ("A") calls take and give names and the data of
// REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ in the process's multi-byte encoding
// (the C library's LC_CTYPE): narrow text that does not decode is 87; a
// character the encoding cannot show comes out as '?'. The wide ("W") calls
// take names in UTF-16 and data as raw bytes.
//
// Views. Each root has two trees: the default one, which the 32-bit view
// (0x200) also reaches, and the 64-bit one (0x100). The view flag in the
// access mask chooses the tree when the key opened is a predefined root;
// below an open key the tree is always the parent key's. Both flags at once
// is 87.
//
// Persistence. Each root and view is one text file (SetRegistryDirectory,
// registry_location.h; format in docs/formats/registry_files.md). Every
// change is written through at once, under an exclusive file lock, by
// writing a new file and renaming it over the old one; every call first
// reads the file again when another process has replaced it. So processes
// see each other's changes at their next call, and nothing needs flushing.
// A file that does not parse is never overwritten: calls on that root and
// view answer 1015 until the file is repaired or removed.
//
// Thread-safe: calls from several threads are serialised inside the layer.
// Handles are process-wide and inherited by a forked child.
#pragma once

#include <cstdint>

namespace zun::platform {

// A predefined root or an open key; 0 is no key.
enum class RegistryKey : std::uint32_t {};

inline constexpr RegistryKey kNullRegistryKey{0};
inline constexpr RegistryKey kHkeyClassesRoot{0x80000000u};
inline constexpr RegistryKey kHkeyCurrentUser{0x80000001u};
inline constexpr RegistryKey kHkeyLocalMachine{0x80000002u};
inline constexpr RegistryKey kHkeyUsers{0x80000003u};
inline constexpr RegistryKey kHkeyPerformanceData{0x80000004u};
inline constexpr RegistryKey kHkeyCurrentConfig{0x80000005u};

// Access rights of a handle (the access mask of the open and create calls).
// The predefined roots have every right. Rights not listed are accepted and
// ignored.
inline constexpr std::uint32_t kKeyQueryValue = 0x0001;        // query values, key information
inline constexpr std::uint32_t kKeySetValue = 0x0002;          // set values
inline constexpr std::uint32_t kKeyCreateSubKey = 0x0004;      // create keys below this one
inline constexpr std::uint32_t kKeyEnumerateSubKeys = 0x0008;  // enumerate subkeys
inline constexpr std::uint32_t kKeyRead = 0x20019;
inline constexpr std::uint32_t kKeyWrite = 0x20006;
inline constexpr std::uint32_t kKeyAllAccess = 0xF003F;
inline constexpr std::uint32_t kKeyWow64_64Key = 0x0100;       // the 64-bit tree
inline constexpr std::uint32_t kKeyWow64_32Key = 0x0200;       // the 32-bit (default) tree
inline constexpr std::uint32_t kGenericRead = 0x80000000u;     // as kKeyRead
inline constexpr std::uint32_t kGenericWrite = 0x40000000u;    // as kKeyWrite
inline constexpr std::uint32_t kGenericAll = 0x10000000u;      // every right
inline constexpr std::uint32_t kMaximumAllowed = 0x02000000u;  // every right

// Value types. Any other number is stored and given back as well.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegDwordBigEndian = 5;
inline constexpr std::uint32_t kRegLink = 6;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

// What RegCreateKeyExA did.
inline constexpr std::uint32_t kRegCreatedNewKey = 1;
inline constexpr std::uint32_t kRegOpenedExistingKey = 2;

// ---- Opening and closing ----

// Opens the key `sub_key` (a path; null or empty: `key` itself) below `key`
// with the rights and view of `sam` and stores a new handle in `*result`.
// 2 when a key on the path is missing, 87 for a null `result`, an invalid
// path or both view flags. `*result` is 0 on failure.
std::uint32_t RegOpenKeyExA(RegistryKey key, const char* sub_key, std::uint32_t sam,
                            RegistryKey* result) noexcept;

// As RegOpenKeyExA, but creates the missing keys of the path first; the
// handle needs kKeyCreateSubKey when it must create. `*disposition` (may be
// null) tells kRegCreatedNewKey or kRegOpenedExistingKey.
std::uint32_t RegCreateKeyExA(RegistryKey key, const char* sub_key, std::uint32_t sam,
                              RegistryKey* result, std::uint32_t* disposition) noexcept;

// Closes a handle (also one whose key was deleted). A predefined root
// answers 0 and stays usable; anything else that is not open answers 6.
std::uint32_t RegCloseKey(RegistryKey key) noexcept;

// ---- Information and enumeration ----

struct RegistryKeyInfo {
  std::uint32_t sub_keys = 0;
  std::uint32_t max_sub_key_length = 0;  // UTF-16 units, without a NUL
  std::uint32_t values = 0;
  std::uint32_t max_value_name_length = 0;  // UTF-16 units, without a NUL
  std::uint32_t max_value_size = 0;         // bytes of the stored (wide) data
};

// The counts and longest names of `key`. Needs kKeyQueryValue (5); 87 for a
// null `info`.
std::uint32_t RegQueryInfoKeyA(RegistryKey key, RegistryKeyInfo* info) noexcept;

// The name of the subkey at `index` (0 is the first in sorted order) into
// `name`, whose size `*name_size` counts characters with the NUL. On success
// `*name_size` becomes the name's length without the NUL. 259 when `index`
// is at or past the end; 234 when the name and its NUL do not fit (nothing
// copied, `*name_size` unchanged); 87 for a null `name` or `name_size`.
// Needs kKeyEnumerateSubKeys (5).
std::uint32_t RegEnumKeyExA(RegistryKey key, std::uint32_t index, char* name,
                            std::uint32_t* name_size) noexcept;

// The value at `index` (0 is the first set): its name as RegEnumKeyExA gives
// a subkey's, its type into `*type` (may be null) and its data in the narrow
// form into `data`, sized `*data_size` in bytes (both may be null; a
// non-null `data` needs `data_size`). `*data_size` receives the data's size
// on success and on 234; 234 when the name or the data do not fit, and then
// nothing is copied. 259 past the end; 87 for a null `name` or `name_size`.
// Needs kKeyQueryValue (5).
std::uint32_t RegEnumValueA(RegistryKey key, std::uint32_t index, char* name,
                            std::uint32_t* name_size, std::uint32_t* type, std::uint8_t* data,
                            std::uint32_t* data_size) noexcept;

// ---- Values ----

// The type (into `*type`, may be null) and data of the value `name` of `key`.
// With a null `data` only the size is reported into `*data_size` (when not
// null). Otherwise `*data_size` is the buffer's size in bytes: when the data
// fit they are copied and `*data_size` becomes their size; when they do not,
// the answer is 234, `*data_size` the size needed, the buffer untouched.
// 2 when there is no such value; 87 for a non-null `data` with a null
// `data_size` or an invalid name. Needs kKeyQueryValue (5).
// The narrow form gives strings converted (see above); the sizes are those
// of that form.
std::uint32_t RegQueryValueExA(RegistryKey key, const char* name, std::uint32_t* type,
                               std::uint8_t* data, std::uint32_t* data_size) noexcept;
std::uint32_t RegQueryValueExW(RegistryKey key, const char16_t* name, std::uint32_t* type,
                               std::uint8_t* data, std::uint32_t* data_size) noexcept;

// Creates or replaces the value `name` of `key` with `type` and the
// `data_size` bytes at `data` (null with size 0: no bytes). The narrow form
// converts the data of string types to UTF-16 (a NUL byte giving a NUL
// unit); the wide form stores the bytes as given. 87 for a null `data` with
// a nonzero size, an invalid name, more than 1 MiB of data or narrow text
// that does not decode. Needs kKeySetValue (5).
std::uint32_t RegSetValueExA(RegistryKey key, const char* name, std::uint32_t type,
                             const std::uint8_t* data, std::uint32_t data_size) noexcept;
std::uint32_t RegSetValueExW(RegistryKey key, const char16_t* name, std::uint32_t type,
                             const std::uint8_t* data, std::uint32_t data_size) noexcept;

// ---- Deleting ----

// Deletes the key `sub_key` (a path below `key`) with its values. 5 when it
// has subkeys (delete them first, deepest first); 2 when it does not exist;
// 87 for a null or empty path. Handles open on the deleted key answer 1018
// from then on. RegDeleteKeyExA takes the view in `sam` (0, 0x100 or 0x200,
// used as in the open calls; other bits are ignored) and needs `reserved` 0
// (87).
std::uint32_t RegDeleteKeyA(RegistryKey key, const char* sub_key) noexcept;
std::uint32_t RegDeleteKeyExA(RegistryKey key, const char* sub_key, std::uint32_t sam,
                              std::uint32_t reserved) noexcept;

// ---- The delete-with-view call, found at run time ----
//
// Callers find RegDeleteKeyExA by name in the loaded registry library, as
// the original platform offers it only on newer systems, and fall back to
// RegDeleteKeyA without it. A test may hide it to take that road.
using RegDeleteKeyExAFunction = std::uint32_t (*)(RegistryKey key, const char* sub_key,
                                                  std::uint32_t sam,
                                                  std::uint32_t reserved) noexcept;

// RegDeleteKeyExA when `module_name` is "advapi32.dll" (in any case) and
// `function_name` is exactly "RegDeleteKeyExA" and the call is not hidden.
// Otherwise null, with last error 126 (module not found) for another or a
// null module, 127 (procedure not found) for another, a null or a hidden
// function.
RegDeleteKeyExAFunction FindRegDeleteKeyExA(const char* module_name,
                                            const char* function_name) noexcept;

// Hides (true) or shows (false) RegDeleteKeyExA from FindRegDeleteKeyExA for
// the whole process; answers the previous setting.
bool SetRegDeleteKeyExAHidden(bool hidden) noexcept;

}  // namespace zun::platform
