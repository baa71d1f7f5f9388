// Security identifiers (IsValidSid, GetLengthSid, CopySid, EqualSid,
// ConvertSidToStringSidA) and the ones the account stand-ins hand out.
//
// The binary form: revision 1, the count of sub-authorities (at most 15),
// the 48-bit authority big-endian, then the sub-authorities as 32-bit
// little-endian numbers; the text form is "S-1-<authority>-<sub>-...".
//
// Linux accounts are numbered by uid and gid, in the identifiers of the
// authority 22: S-1-22-1-<uid> for users and S-1-22-2-<gid> for groups.
// "Everyone" is S-1-1-0; the machine is S-1-5-21-a-b-c, its three numbers
// from the first 96 bits of /etc/machine-id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zun::platform {

using Sid = std::vector<std::uint8_t>;
using SidBytes = std::span<const std::uint8_t>;

inline constexpr std::size_t kMaxSidSize = 68;

// A well-formed identifier that fits in `sid`.
bool IsValidSid(SidBytes sid) noexcept;
// 8 + 4 * the count of sub-authorities of a valid identifier.
std::uint32_t GetLengthSid(SidBytes sid) noexcept;
// Copies a valid identifier: false with the last error 122 when it does not
// fit in `destination_size` bytes, 87 when `source` is not valid.
bool CopySid(std::uint32_t destination_size, std::uint8_t* destination, SidBytes source) noexcept;
// Both valid and the same identifier.
bool EqualSid(SidBytes a, SidBytes b) noexcept;

Sid MakeSid(std::uint64_t authority, std::initializer_list<std::uint32_t> sub_authorities);

// The text form; false with the last error 87 for an identifier that is not
// valid.
bool ConvertSidToStringSid(SidBytes sid, std::string& text);
// The binary form of a text such as "S-1-22-1-1000"; false when malformed.
bool ConvertStringSidToSid(std::string_view text, Sid& sid);

Sid UserSid(std::uint32_t uid);
Sid GroupSid(std::uint32_t gid);
Sid EveryoneSid();
// From the machine id below the system root (system_root.h): false with the
// last error 2 when it is missing, 13 when it is not 32 hexadecimal digits.
bool GetMachineSid(Sid& sid);

// The uid or gid of an identifier of the authority 22, if it is one.
bool UidOfSid(SidBytes sid, std::uint32_t* uid) noexcept;
bool GidOfSid(SidBytes sid, std::uint32_t* gid) noexcept;

}  // namespace zun::platform
