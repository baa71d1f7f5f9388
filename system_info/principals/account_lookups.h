// The account lookups the principals share, over the platform's account
// calls (platform/accounts), with the buffers grown as the calls report.
#pragma once

#include <cstdint>
#include <string>

#include "zun/rtl/result.h"
#include "zun/system_info/principals.h"

namespace zun::system_info {

struct NameAndDomain {
  std::u16string name;
  std::u16string domain;
};

// "domain\name", or the name alone when the domain is empty.
std::u16string AccountText(const NameAndDomain& names);

// The name and domain of an identifier: 0x80000046 for an empty or invalid
// one, 0x80000051 when seven attempts found no answer.
result_t LookupSidNames(const SidVector& sid, NameAndDomain& names);

// The identifier of a name (qualified by its domain when that is not
// empty), and the system's kind of account when `use` is not null:
// 0x80000046 for an empty name, the mapped error of a failed lookup.
result_t LookupSidByName(const NameAndDomain& names, SidVector& sid, std::uint32_t* use = nullptr);

// principal_kinds of an identifier; 0x8000004c for an account of another
// kind.
result_t GetPrincipalKind(const SidVector& sid, std::uint32_t* kind);

// The display name of an account; fails when it has none.
result_t TranslateDisplayName(const SidVector& sid, std::u16string& display);

// 0 when `user` belongs to the local group `group`, 1 when not.
result_t IsMemberOfLocalGroup(const SidVector& group, const SidVector& user);

// Throws CheckResultFailedException of `result`, from the helper's source
// file and `line`, when it is a failure.
void ThrowIfFailedAt(result_t result, int line);

}  // namespace zun::system_info
