#include "platform/accounts/net_accounts.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/accounts/local_accounts.h"
#include "platform/accounts/nss_accounts.h"
#include "platform/errors/win32_error.h"
#include "zun/rtl/utf8.h"

namespace zun::platform {
namespace {

// One block: the entries, then the names they point at.
std::uint32_t Hand(const std::vector<std::string>& names, NetNameEntry** buffer,
                   std::uint32_t* entries, std::uint32_t* total) {
  std::vector<std::u16string> wide(names.size());
  std::size_t size = names.size() * sizeof(NetNameEntry);
  for (std::size_t i = 0; i < names.size(); ++i) {
    Utf8ToUtf16(names[i], wide[i]);
    size += (wide[i].size() + 1) * sizeof(char16_t);
  }
  auto* block = static_cast<NetNameEntry*>(std::malloc(size ? size : 1));
  if (!block) return kErrorNotEnoughMemory;
  auto* text = reinterpret_cast<char16_t*>(block + names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    block[i].name = text;
    std::memcpy(text, wide[i].c_str(), (wide[i].size() + 1) * sizeof(char16_t));
    text += wide[i].size() + 1;
  }
  *buffer = block;
  *entries = *total = static_cast<std::uint32_t>(names.size());
  return kNerrSuccess;
}

template <class Body>
std::uint32_t Guarded(NetNameEntry** buffer, std::uint32_t* entries, std::uint32_t* total,
                      std::uint32_t level, Body&& body) noexcept {
  if (!buffer || !entries || !total) return kErrorInvalidParameter;
  *buffer = nullptr;
  *entries = *total = 0;
  if (level != 0) return kNerrInvalidLevel;
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return kErrorNotEnoughMemory;
  }
}

}  // namespace

std::uint32_t NetLocalGroupEnum(std::uint32_t level, NetNameEntry** buffer,
                                std::uint32_t* entries, std::uint32_t* total) noexcept {
  return Guarded(buffer, entries, total, level, [&] {
    std::vector<std::string> names;
    for (const LocalGroup& group : ListLocalGroups()) names.push_back(group.name);
    return Hand(names, buffer, entries, total);
  });
}

std::uint32_t NetUserEnum(std::uint32_t level, std::uint32_t filter, NetNameEntry** buffer,
                          std::uint32_t* entries, std::uint32_t* total) noexcept {
  return Guarded(buffer, entries, total, level, [&]() -> std::uint32_t {
    if (filter != kFilterNormalAccount) return kErrorInvalidParameter;
    std::vector<std::string> names;
    for (const LocalUser& user : ListLocalUsers()) names.push_back(user.name);
    return Hand(names, buffer, entries, total);
  });
}

std::uint32_t NetUserGetLocalGroups(const char16_t* user, std::uint32_t level, std::uint32_t,
                                    NetNameEntry** buffer, std::uint32_t* entries,
                                    std::uint32_t* total) noexcept {
  return Guarded(buffer, entries, total, level, [&]() -> std::uint32_t {
    if (!user) return kErrorInvalidParameter;
    std::u16string_view text(user);
    if (const std::size_t slash = text.rfind(u'\\'); slash != text.npos)
      text.remove_prefix(slash + 1);
    const auto entry = detail::FindUser(Utf16ToUtf8(text));
    if (!entry) return kNerrUserNotFound;
    std::vector<std::string> names;
    for (const std::uint32_t gid : detail::GroupsOf(*entry)) {
      if (auto group = detail::FindGroup(gid)) names.push_back(group->name);
    }
    return Hand(names, buffer, entries, total);
  });
}

void NetApiBufferFree(void* buffer) noexcept { std::free(buffer); }

}  // namespace zun::platform
