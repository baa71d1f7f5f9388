#include "platform/accounts/account_lookup.h"

#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "platform/accounts/nss_accounts.h"
#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/host_name/host_name.h"
#include "zun/rtl/utf8.h"

namespace zun::platform {
namespace {

constexpr std::size_t kComputerNameLength = 15;
constexpr char16_t kEveryone[] = u"Everyone";

struct Account {
  std::u16string name;
  std::u16string domain;
  Sid sid;
  std::uint32_t use = 0;
};

std::u16string ComputerName() {
  std::string host;
  if (!GetHostName(host)) return {};
  host = host.substr(0, host.find('.'));
  std::u16string name;
  if (!Utf8ToUtf16(host, name)) return {};
  if (name.size() > kComputerNameLength) name.resize(kComputerNameLength);
  return name;
}

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char16_t c) {
      return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::u16string Wide(const std::string& utf8) {
  std::u16string wide;
  Utf8ToUtf16(utf8, wide);
  return wide;
}

std::optional<Account> ByName(std::u16string_view name) {
  if (name == kEveryone) return Account{kEveryone, u"", EveryoneSid(), kSidTypeWellKnownGroup};
  const std::string utf8 = Utf16ToUtf8(name);
  if (auto user = detail::FindUser(utf8))
    return Account{Wide(user->name), ComputerName(), UserSid(user->uid), kSidTypeUser};
  if (auto group = detail::FindGroup(utf8))
    return Account{Wide(group->name), ComputerName(), GroupSid(group->gid), kSidTypeAlias};
  const std::u16string computer = ComputerName();
  Sid machine;
  if (!computer.empty() && EqualsIgnoringAsciiCase(name, computer) && GetMachineSid(machine))
    return Account{computer, computer, machine, kSidTypeDomain};
  return std::nullopt;
}

std::optional<Account> BySid(SidBytes sid) {
  std::uint32_t id = 0;
  if (UidOfSid(sid, &id)) {
    if (auto user = detail::FindUser(id))
      return Account{Wide(user->name), ComputerName(), Sid(sid.begin(), sid.end()), kSidTypeUser};
    return std::nullopt;
  }
  if (GidOfSid(sid, &id)) {
    if (auto group = detail::FindGroup(id))
      return Account{Wide(group->name), ComputerName(), Sid(sid.begin(), sid.end()),
                     kSidTypeAlias};
    return std::nullopt;
  }
  if (EqualSid(sid, EveryoneSid()))
    return Account{kEveryone, u"", EveryoneSid(), kSidTypeWellKnownGroup};
  Sid machine;
  if (GetMachineSid(machine) && EqualSid(sid, machine)) {
    const std::u16string computer = ComputerName();
    return Account{computer, computer, machine, kSidTypeDomain};
  }
  return std::nullopt;
}

// The name after the last backslash of "DOMAIN\name".
std::u16string_view NamePart(std::u16string_view account) {
  const std::size_t slash = account.rfind(u'\\');
  return slash == std::u16string_view::npos ? account : account.substr(slash + 1);
}

bool Fits(std::u16string_view text, const char16_t* buffer, std::uint32_t size) {
  return buffer && text.size() + 1 <= size;
}

void Put(std::u16string_view text, char16_t* buffer, std::uint32_t* size) {
  std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
  buffer[text.size()] = u'\0';
  *size = static_cast<std::uint32_t>(text.size());
}

std::uint32_t Needed(std::u16string_view text) {
  return static_cast<std::uint32_t>(text.size() + 1);
}

template <class Body>
bool Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return FailWith(kErrorNotEnoughMemory);
  } catch (...) {
    return FailWith(kErrorGenFailure);
  }
}

}  // namespace

bool GetComputerNameW(char16_t* buffer, std::uint32_t* size) noexcept {
  return Guarded([&] {
    if (!size) return FailWith(kErrorInvalidParameter);
    const std::u16string name = ComputerName();
    if (name.empty()) return FailWith(kErrorInvalidFunction);
    if (!Fits(name, buffer, *size)) {
      *size = Needed(name);
      return FailWith(kErrorBufferOverflow);
    }
    Put(name, buffer, size);
    return true;
  });
}

bool LookupAccountNameW(const char16_t* account, std::uint8_t* sid, std::uint32_t* sid_size,
                        char16_t* domain, std::uint32_t* domain_size,
                        std::uint32_t* use) noexcept {
  return Guarded([&] {
    if (!account || !sid_size || !domain_size || !use) return FailWith(kErrorInvalidParameter);
    const std::u16string_view name = NamePart(account);
    if (name.empty()) return FailWith(kErrorNoneMapped);
    const std::optional<Account> found = ByName(name);
    if (!found) return FailWith(kErrorNoneMapped);
    const auto length = static_cast<std::uint32_t>(found->sid.size());
    if (!sid || *sid_size < length || !Fits(found->domain, domain, *domain_size)) {
      *sid_size = length;
      *domain_size = Needed(found->domain);
      return FailWith(kErrorInsufficientBuffer);
    }
    std::memcpy(sid, found->sid.data(), length);
    *sid_size = length;
    Put(found->domain, domain, domain_size);
    *use = found->use;
    return true;
  });
}

bool LookupAccountSidW(SidBytes sid, char16_t* name, std::uint32_t* name_size, char16_t* domain,
                       std::uint32_t* domain_size, std::uint32_t* use) noexcept {
  return Guarded([&] {
    if (!name_size || !domain_size || !use) return FailWith(kErrorInvalidParameter);
    if (!IsValidSid(sid)) return FailWith(kErrorInvalidParameter);
    const std::optional<Account> found = BySid(sid);
    if (!found) return FailWith(kErrorNoneMapped);
    if (!Fits(found->name, name, *name_size) || !Fits(found->domain, domain, *domain_size)) {
      *name_size = Needed(found->name);
      *domain_size = Needed(found->domain);
      return FailWith(kErrorInsufficientBuffer);
    }
    Put(found->name, name, name_size);
    Put(found->domain, domain, domain_size);
    *use = found->use;
    return true;
  });
}

bool TranslateNameW(const char16_t* account, std::uint32_t from_format, std::uint32_t to_format,
                    char16_t* name, std::uint32_t* size) noexcept {
  return Guarded([&] {
    if (!account || !size || from_format != kNameSamCompatible || to_format != kNameDisplay)
      return FailWith(kErrorInvalidParameter);
    const std::optional<detail::UserEntry> user = detail::FindUser(Utf16ToUtf8(NamePart(account)));
    if (!user) return FailWith(kErrorNoneMapped);
    const std::u16string display = Wide(user->gecos.substr(0, user->gecos.find(',')));
    if (display.empty()) return FailWith(kErrorNoneMapped);
    if (!Fits(display, name, *size)) {
      *size = Needed(display);
      return FailWith(kErrorInsufficientBuffer);
    }
    Put(display, name, size);
    return true;
  });
}

}  // namespace zun::platform
