#include "system_info/principals/local_principal_iterator.h"

#include "platform/accounts/account_lookup.h"
#include "platform/check/internal_check.h"
#include "system_info/principals/principal.h"

namespace zun::system_info {
namespace {

bool KindMatches(bool group_entry, std::uint32_t use) {
  if (!group_entry) return use == platform::kSidTypeUser;
  return use == platform::kSidTypeGroup || use == platform::kSidTypeAlias ||
         use == platform::kSidTypeWellKnownGroup;
}

std::u16string ComputerName() {
  char16_t name[16];
  std::uint32_t size = sizeof name / sizeof name[0];
  return platform::GetComputerNameW(name, &size) ? std::u16string(name, size) : std::u16string();
}

}  // namespace

LocalPrincipalIterator::~LocalPrincipalIterator() { FreeList(); }

void LocalPrincipalIterator::FreeList() noexcept {
  platform::NetApiBufferFree(list_);
  list_ = nullptr;
  entries_ = 0;
}

result_t LocalPrincipalIterator::Start(std::uint32_t kinds) noexcept {
  ZUN_INTERNAL_CHECK(kinds != 0);
  requested_ = pending_ = kinds;
  index_ = -1;
  return Fetch();
}

result_t LocalPrincipalIterator::Fetch() noexcept {
  FreeList();
  std::uint32_t total = 0;
  std::uint32_t status;
  if (pending_ & principal_sources::kGroups)
    status = platform::NetLocalGroupEnum(0, &list_, &entries_, &total);
  else if (pending_ & principal_sources::kUsers)
    status = platform::NetUserEnum(0, platform::kFilterNormalAccount, &list_, &entries_, &total);
  else
    return results::kFalse;
  if (status != platform::kNerrSuccess) {
    FreeList();
    return results::kPlatformUnspecified;
  }
  return results::kOk;
}

result_t LocalPrincipalIterator::MoveNext() noexcept {
  for (;;) {
    if (++index_ < entries_) return results::kOk;
    if (pending_ & principal_sources::kGroups)
      pending_ &= ~principal_sources::kGroups;
    else
      pending_ &= ~principal_sources::kUsers;
    // An empty list of users after the groups ends the walk here too.
    index_ = -1;
    if (const result_t r = Fetch(); r != results::kOk) return r;
  }
}

result_t LocalPrincipalIterator::Reset() noexcept {
  pending_ = requested_;
  index_ = -1;
  return Fetch();
}

result_t LocalPrincipalIterator::Current(IPrincipal** principal) noexcept {
  if (!principal) return results::kInvalidArgument;
  if (index_ < 0 || index_ >= entries_ || pending_ == 0) return results::kInvalidState;
  return Guarded(tracer(), nullptr, [&]() -> result_t {
    const bool group_entry = (pending_ & principal_sources::kGroups) != 0;
    InterfacePtr<Principal> made = MakePrincipal(locator(), group_entry ? 400 : 428);
    NameAndDomain names{list_[index_].name, u""};
    SidVector sid;
    std::uint32_t use = 0;
    if (result_t r = LookupSidByName(names, sid, &use); Failed(r)) return r;
    if (!KindMatches(group_entry, use)) {
      // A name that stands for something else too: ask for the computer's own.
      names.domain = ComputerName();
      if (result_t r = LookupSidByName(names, sid, &use); Failed(r)) return r;
      if (!KindMatches(group_entry, use)) return results::kNotMatched;
    }
    made->set_kind(group_entry ? principal_kinds::kGroup : principal_kinds::kUser);
    made->set_sid(std::move(sid));
    return HandOut(made, principal);
  });
}

}  // namespace zun::system_info
