#include "platform/accounts/sid.h"

#include <cstdio>
#include <cstring>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/system_root/system_root.h"

namespace zun::platform {
namespace {

constexpr std::uint8_t kRevision = 1;
constexpr std::size_t kMaxSubAuthorities = 15;
constexpr std::uint64_t kUnixAuthority = 22;

std::uint32_t SubAuthority(SidBytes sid, std::size_t index) {
  const std::uint8_t* p = sid.data() + 8 + 4 * index;
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t Authority(SidBytes sid) {
  std::uint64_t value = 0;
  for (std::size_t i = 2; i < 8; ++i) value = value << 8 | sid[i];
  return value;
}

bool UnixIdOfSid(SidBytes sid, std::uint32_t kind, std::uint32_t* id) {
  if (!IsValidSid(sid) || sid[1] != 2 || Authority(sid) != kUnixAuthority ||
      SubAuthority(sid, 0) != kind)
    return false;
  *id = SubAuthority(sid, 1);
  return true;
}

}  // namespace

bool IsValidSid(SidBytes sid) noexcept {
  return sid.size() >= 8 && sid[0] == kRevision && sid[1] <= kMaxSubAuthorities &&
         sid.size() >= 8u + 4u * sid[1];
}

std::uint32_t GetLengthSid(SidBytes sid) noexcept {
  return IsValidSid(sid) ? 8u + 4u * sid[1] : 0u;
}

bool CopySid(std::uint32_t destination_size, std::uint8_t* destination, SidBytes source) noexcept {
  if (!IsValidSid(source)) return FailWith(kErrorInvalidParameter);
  const std::uint32_t length = GetLengthSid(source);
  if (!destination || destination_size < length) return FailWith(kErrorInsufficientBuffer);
  std::memcpy(destination, source.data(), length);
  return true;
}

bool EqualSid(SidBytes a, SidBytes b) noexcept {
  if (!IsValidSid(a) || !IsValidSid(b)) return false;
  const std::uint32_t length = GetLengthSid(a);
  return length == GetLengthSid(b) && std::memcmp(a.data(), b.data(), length) == 0;
}

Sid MakeSid(std::uint64_t authority, std::initializer_list<std::uint32_t> sub_authorities) {
  Sid sid(8 + 4 * sub_authorities.size());
  sid[0] = kRevision;
  sid[1] = static_cast<std::uint8_t>(sub_authorities.size());
  for (int i = 7; i >= 2; --i, authority >>= 8) sid[i] = static_cast<std::uint8_t>(authority);
  std::size_t at = 8;
  for (std::uint32_t sub : sub_authorities) {
    for (int shift = 0; shift < 32; shift += 8) sid[at++] = static_cast<std::uint8_t>(sub >> shift);
  }
  return sid;
}

bool ConvertSidToStringSid(SidBytes sid, std::string& text) {
  if (!IsValidSid(sid)) return FailWith(kErrorInvalidParameter);
  const std::uint64_t authority = Authority(sid);
  char buffer[32];
  // Large authorities are written in hexadecimal, as the standard form has it.
  if (authority >= (1ull << 32))
    std::snprintf(buffer, sizeof buffer, "S-1-0x%012llx", static_cast<unsigned long long>(authority));
  else
    std::snprintf(buffer, sizeof buffer, "S-1-%llu", static_cast<unsigned long long>(authority));
  text = buffer;
  for (std::size_t i = 0; i < sid[1]; ++i) text += "-" + std::to_string(SubAuthority(sid, i));
  return true;
}

bool ConvertStringSidToSid(std::string_view text, Sid& sid) {
  if (text.substr(0, 4) != "S-1-") return false;
  text.remove_prefix(4);
  std::vector<std::uint64_t> numbers;
  while (true) {
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(text[digits] - '0');
      if (++digits > 15) return false;
    }
    if (digits == 0) return false;
    numbers.push_back(value);
    text.remove_prefix(digits);
    if (text.empty()) break;
    if (text.front() != '-') return false;
    text.remove_prefix(1);
  }
  if (numbers.size() > kMaxSubAuthorities + 1 || numbers[0] >= (1ull << 48)) return false;
  sid = MakeSid(numbers[0], {});
  sid[1] = static_cast<std::uint8_t>(numbers.size() - 1);
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    if (numbers[i] > 0xFFFFFFFFu) return false;
    for (int shift = 0; shift < 32; shift += 8)
      sid.push_back(static_cast<std::uint8_t>(numbers[i] >> shift));
  }
  return true;
}

Sid UserSid(std::uint32_t uid) { return MakeSid(kUnixAuthority, {1, uid}); }
Sid GroupSid(std::uint32_t gid) { return MakeSid(kUnixAuthority, {2, gid}); }
Sid EveryoneSid() { return MakeSid(1, {0}); }

bool GetMachineSid(Sid& sid) {
  std::FILE* file = std::fopen(SystemFilePath("/etc/machine-id").c_str(), "re");
  if (!file) return FailWith(kErrorFileNotFound);
  char text[40] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  std::size_t digits = 0;
  while (digits < n && std::strchr("0123456789abcdefABCDEF", text[digits]) && text[digits])
    ++digits;
  if (digits != 32) return FailWith(kErrorInvalidData);
  std::uint32_t parts[3] = {};
  for (std::size_t i = 0; i < 24; ++i) {
    const char c = text[i];
    const std::uint32_t digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    parts[i / 8] = parts[i / 8] << 4 | digit;
  }
  sid = MakeSid(5, {21, parts[0], parts[1], parts[2]});
  return true;
}

bool UidOfSid(SidBytes sid, std::uint32_t* uid) noexcept { return UnixIdOfSid(sid, 1, uid); }
bool GidOfSid(SidBytes sid, std::uint32_t* gid) noexcept { return UnixIdOfSid(sid, 2, gid); }

}  // namespace zun::platform
