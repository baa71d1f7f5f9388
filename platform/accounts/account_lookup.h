// Accounts by name and by identifier (LookupAccountNameW, LookupAccountSidW,
// TranslateNameW, GetComputerNameW), over NSS.
//
// Every account NSS knows is an account of this computer: its domain is the
// computer name (the short host name, as GetComputerNameW gives it). A name
// is "Everyone" (S-1-1-0, no domain), a user, a group, or the computer name
// itself (the machine's identifier, sid.h), tried in that order, so a name
// finds a user before a group. A domain before a backslash is accepted and
// not checked: NSS has one name space. Users and groups map to identifiers
// by uid and gid (sid.h).
//
// Buffers follow the original calls: sizes count UTF-16 units with the
// terminator on the way in. When a name or a domain does not fit, the call
// fails with 122 and sets both sizes to what is needed (with terminators);
// on success they become the lengths without terminators. An unknown name
// or identifier fails with 1332 and leaves the sizes alone.
#pragma once

#include <cstdint>

#include "platform/accounts/sid.h"

namespace zun::platform {

// The kinds of account (SID_NAME_USE).
inline constexpr std::uint32_t kSidTypeUser = 1;
inline constexpr std::uint32_t kSidTypeGroup = 2;
inline constexpr std::uint32_t kSidTypeDomain = 3;
inline constexpr std::uint32_t kSidTypeAlias = 4;  // a group of this computer
inline constexpr std::uint32_t kSidTypeWellKnownGroup = 5;

inline constexpr std::uint32_t kErrorNoneMapped = 1332;

// The computer name: the host name up to its first dot, at most 15
// characters (what a NetBIOS name holds). `*size` counts units with the
// terminator: 111 (with the size needed) when it does not fit, 87 for null
// arguments; on success the length without it. Fails with 1 when the host
// has no name.
bool GetComputerNameW(char16_t* buffer, std::uint32_t* size) noexcept;

// `sid` is a buffer of `*sid_size` bytes; 122 when the identifier does not
// fit (the size needed in `*sid_size`). `*use` gets the kind.
bool LookupAccountNameW(const char16_t* account, std::uint8_t* sid, std::uint32_t* sid_size,
                        char16_t* domain, std::uint32_t* domain_size,
                        std::uint32_t* use) noexcept;

// 87 for an identifier that is not valid.
bool LookupAccountSidW(SidBytes sid, char16_t* name, std::uint32_t* name_size, char16_t* domain,
                       std::uint32_t* domain_size, std::uint32_t* use) noexcept;

// Name formats of TranslateNameW.
inline constexpr std::uint32_t kNameSamCompatible = 2;  // "DOMAIN\name"
inline constexpr std::uint32_t kNameDisplay = 3;

// From the SAM-compatible form to the display form only (87 otherwise): a
// user's display name is the first field of its GECOS text; a user without
// one, and every other account, is 1332. `*size` as GetComputerNameW, with
// 122 when the name does not fit.
bool TranslateNameW(const char16_t* account, std::uint32_t from_format, std::uint32_t to_format,
                    char16_t* name, std::uint32_t* size) noexcept;

}  // namespace zun::platform
