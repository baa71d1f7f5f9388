// The lists of the network management calls on the local computer
// (NetLocalGroupEnum, NetUserEnum, NetUserGetLocalGroups, NetApiBufferFree),
// at level 0: a list of names.
//
// Each answers a status (0 success, a Win32 or NERR number otherwise) and,
// on success, one buffer of `*entries` names that the caller frees with
// NetApiBufferFree. Lists are read whole: the total always equals the
// count read.
#pragma once

#include <cstdint>

namespace zun::platform {

// LOCALGROUP_INFO_0, USER_INFO_0 and LOCALGROUP_USERS_INFO_0 alike.
struct NetNameEntry {
  const char16_t* name;
};

inline constexpr std::uint32_t kNerrSuccess = 0;
inline constexpr std::uint32_t kNerrUserNotFound = 2221;
inline constexpr std::uint32_t kNerrInvalidLevel = 124;  // ERROR_INVALID_LEVEL
inline constexpr std::uint32_t kFilterNormalAccount = 2;
inline constexpr std::uint32_t kLgIncludeIndirect = 1;
inline constexpr std::uint32_t kMaxPreferredLength = 0xFFFFFFFF;

// The groups of local_accounts.h.
std::uint32_t NetLocalGroupEnum(std::uint32_t level, NetNameEntry** buffer,
                                std::uint32_t* entries, std::uint32_t* total) noexcept;
// The users of local_accounts.h; `filter` must be kFilterNormalAccount (87).
std::uint32_t NetUserEnum(std::uint32_t level, std::uint32_t filter, NetNameEntry** buffer,
                          std::uint32_t* entries, std::uint32_t* total) noexcept;
// The names of the groups `user` ("name" or "DOMAIN\name") belongs to, as
// NSS tells them (getgrouplist, its primary group included); 2221 for a
// user NSS does not know.
std::uint32_t NetUserGetLocalGroups(const char16_t* user, std::uint32_t level,
                                    std::uint32_t flags, NetNameEntry** buffer,
                                    std::uint32_t* entries, std::uint32_t* total) noexcept;

void NetApiBufferFree(void* buffer) noexcept;

}  // namespace zun::platform
