#include "system_info/principals/account_lookups.h"

#include "platform/accounts/account_lookup.h"
#include "platform/accounts/net_accounts.h"
#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/win32_result.h"

namespace zun::system_info {
namespace {

constexpr const char* kHelperFile = "windows/principal_enumerator_helper";
constexpr int kNameAttempts = 7;
constexpr int kKindAttempts = 5;
constexpr int kDisplayAttempts = 5;

platform::SidBytes Bytes(const SidVector& sid) { return {sid.data(), sid.size()}; }

// A buffer that holds `size` units with the terminator, when the call
// reported a size.
void Grow(std::u16string& text, std::uint32_t size) {
  if (size > 0) text.resize(size - 1);
}
std::uint32_t SizeOf(const std::u16string& text) {
  return static_cast<std::uint32_t>(text.size() + 1);
}

result_t LastError() { return ResultFromWin32Error(platform::GetLastError()); }

// One LookupAccountSidW into `names`; on a failure the buffers grow as it
// reported.
bool LookupSidOnce(const SidVector& sid, NameAndDomain& names, std::uint32_t* use) {
  std::uint32_t name_size = SizeOf(names.name);
  std::uint32_t domain_size = SizeOf(names.domain);
  if (platform::LookupAccountSidW(Bytes(sid), names.name.data(), &name_size,
                                  names.domain.data(), &domain_size, use)) {
    names.name.resize(name_size);
    names.domain.resize(domain_size);
    return true;
  }
  if (platform::GetLastError() == platform::kErrorInsufficientBuffer) {
    Grow(names.name, name_size);
    Grow(names.domain, domain_size);
  }
  return false;
}

}  // namespace

std::u16string AccountText(const NameAndDomain& names) {
  return names.domain.empty() ? names.name : names.domain + u"\\" + names.name;
}

void ThrowIfFailedAt(result_t result, int line) {
  if (Failed(result)) throw CheckResultFailedException(kHelperFile, line, result);
}

result_t LookupSidNames(const SidVector& sid, NameAndDomain& names) {
  if (sid.empty() || !platform::IsValidSid(Bytes(sid))) return results::kInvalidArgument;
  NameAndDomain found;
  std::uint32_t use = 0;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // The error is not looked at: the buffers grow and the call is repeated.
    if (LookupSidOnce(sid, found, &use)) {
      names = std::move(found);
      return results::kOk;
    }
  }
  return results::kCancelled;
}

result_t LookupSidByName(const NameAndDomain& names, SidVector& sid, std::uint32_t* use) {
  if (names.name.empty()) return results::kInvalidArgument;
  const std::u16string account = AccountText(names);
  std::uint8_t buffer[platform::kMaxSidSize];
  std::uint32_t sid_size = 0;
  std::u16string domain;
  std::uint32_t kind = 0;
  for (int attempt = 0;; ++attempt) {
    std::uint32_t domain_size = SizeOf(domain);
    if (platform::LookupAccountNameW(account.c_str(), buffer, &sid_size, domain.data(),
                                     &domain_size, &kind))
      break;
    const std::uint32_t error = platform::GetLastError();
    if (error != platform::kErrorInsufficientBuffer) return ResultFromWin32Error(error);
    if (attempt + 1 == kNameAttempts) return results::kCancelled;
    if (sid_size > sizeof buffer) return results::kUnexpected;
    Grow(domain, domain_size);
  }
  const platform::SidBytes found(buffer, sid_size);
  SidVector copy(platform::GetLengthSid(found));
  if (!platform::CopySid(static_cast<std::uint32_t>(copy.size()), copy.data(), found))
    return LastError();
  sid = std::move(copy);
  if (use) *use = kind;
  return results::kOk;
}

result_t GetPrincipalKind(const SidVector& sid, std::uint32_t* kind) {
  NameAndDomain names;
  std::uint32_t use = 0;
  for (int attempt = 0;; ++attempt) {
    if (LookupSidOnce(sid, names, &use)) break;
    if (platform::GetLastError() != platform::kErrorInsufficientBuffer) return LastError();
    if (attempt + 1 == kKindAttempts) return results::kCancelled;
  }
  switch (use) {
    case platform::kSidTypeUser:
      *kind = principal_kinds::kUser;
      return results::kOk;
    case platform::kSidTypeGroup:
    case platform::kSidTypeAlias:
    case platform::kSidTypeWellKnownGroup:
      *kind = principal_kinds::kGroup;
      return results::kOk;
    default:
      return results::kNotFound;
  }
}

result_t TranslateDisplayName(const SidVector& sid, std::u16string& display) {
  if (sid.empty() || !platform::IsValidSid(Bytes(sid))) return results::kInvalidArgument;
  // One count of attempts for both calls.
  int attempts = 0;
  NameAndDomain names;
  std::uint32_t use = 0;
  while (!LookupSidOnce(sid, names, &use)) {
    if (++attempts == kDisplayAttempts) return results::kCancelled;
  }
  const std::u16string account = AccountText(names);
  display.clear();
  for (;;) {
    std::uint32_t size = SizeOf(display);
    if (platform::TranslateNameW(account.c_str(), platform::kNameSamCompatible,
                                 platform::kNameDisplay, display.data(), &size)) {
      display.resize(size);
      return results::kOk;
    }
    const std::uint32_t error = platform::GetLastError();
    if (error != platform::kErrorInsufficientBuffer) return ResultFromWin32Error(error);
    if (++attempts >= kDisplayAttempts) return results::kCancelled;
    if (size == 0) return results::kUnexpected;
    display.resize(size - 1);
  }
}

result_t IsMemberOfLocalGroup(const SidVector& group, const SidVector& user) {
  if (group.empty() || user.empty() || !platform::IsValidSid(Bytes(group)) ||
      !platform::IsValidSid(Bytes(user)))
    return results::kInvalidArgument;
  NameAndDomain group_names;
  if (result_t r = LookupSidNames(group, group_names); Failed(r)) return r;
  if (group_names.domain.empty() && group_names.name == u"Everyone") return results::kOk;
  if (group_names.domain == u"BUILTIN") return results::kFalse;
  NameAndDomain user_names;
  if (result_t r = LookupSidNames(user, user_names); Failed(r)) return r;
  const std::u16string account = AccountText(user_names);
  platform::NetNameEntry* entries = nullptr;
  std::uint32_t read = 0;
  std::uint32_t total = 0;
  const std::uint32_t status =
      platform::NetUserGetLocalGroups(account.c_str(), 0, platform::kLgIncludeIndirect, &entries,
                                      &read, &total);
  struct Free {
    platform::NetNameEntry* p;
    ~Free() { platform::NetApiBufferFree(p); }
  } free_entries{entries};
  switch (status) {
    case 0:
      break;
    case 5:
      return results::kAccessDenied;
    case 8:
      return results::kOutOfMemory;
    case 87:
      return results::kInvalidArgument;
    case 234:
      return results::kBufferTooSmall;
    default:
      return results::kPlatformUnspecified;
  }
  if (read != total) return results::kBufferTooSmall;
  for (std::uint32_t i = 0; i < read; ++i) {
    if (group_names.name == entries[i].name) return results::kOk;
  }
  return results::kFalse;
}

}  // namespace zun::system_info
