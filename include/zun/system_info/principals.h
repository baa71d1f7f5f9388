// Principals: user and group accounts as objects, found by name, by
// security identifier or by enumeration, and the user profiles of the
// machine.
//
// The principal enumerator (class 0xf294e839) finds one principal or makes
// an iterator over the users and groups of this computer (groups first) or
// of a directory domain; the profile enumerator (class 0xf897565b) is an
// iterator over the machine's user profiles. Names are UTF-16; identifiers
// travel as byte vectors holding a binary security identifier.
#pragma once

#include <cstdint>
#include <vector>

#include "zun/rtl/iobject.h"
#include "zun/rtl/string.h"

namespace zun {

namespace class_ids {
inline constexpr clsid_t kPrincipalEnumerator = 0xf294e839;
inline constexpr clsid_t kProfileEnumerator = 0xf897565b;
}  // namespace class_ids

// A binary security identifier.
using SidVector = std::vector<std::uint8_t>;

namespace principal_kinds {
inline constexpr std::uint32_t kUser = 0;
inline constexpr std::uint32_t kGroup = 1;
}  // namespace principal_kinds

// What CreateIterator lists.
namespace principal_sources {
inline constexpr std::uint32_t kUsers = 0x1;
inline constexpr std::uint32_t kGroups = 0x2;
}  // namespace principal_sources

struct IPrincipal : IObject {
  static constexpr iid_t kIid = 0x9b8368f7;
  virtual result_t GetDisplayName(wstring_t* name) = 0;
  virtual result_t GetName(wstring_t* name) = 0;
  virtual result_t GetDomain(wstring_t* domain) = 0;
  // A copy of the identifier, as given when the principal was made.
  virtual result_t GetSid(SidVector* sid) = 0;
  // A principal_kinds value; 0x8000004c for an account that is neither.
  virtual result_t GetType(std::uint32_t* kind) = 0;
  virtual result_t IsMemberOf(const SidVector& group, bool* member) = 0;
  // The last change of a profile's registry hive, as a file time;
  // 0x80000042 for a principal without a profile.
  virtual result_t GetProfileTime(std::uint64_t* time) = 0;

 protected:
  ~IPrincipal() = default;
};

struct IPrincipalIterator : IObject {
  static constexpr iid_t kIid = 0x731e4202;
  // A new principal for the current element; 0x8000006a without one.
  virtual result_t Current(IPrincipal** principal) = 0;
  // 0 when an element is current, 1 when none is left.
  virtual result_t MoveNext() = 0;
  // Back before the first element.
  virtual result_t Reset() = 0;

 protected:
  ~IPrincipalIterator() = default;
};

struct IPrincipalEnumerator : IObject {
  static constexpr iid_t kIid = 0x18b77e6c;
  virtual result_t GetPrincipalByName(const wstring_t& name, const wstring_t& domain,
                                      IPrincipal** principal) = 0;
  // The identifier is taken as it is; the lookups of the principal check it.
  virtual result_t GetPrincipalBySid(const SidVector& sid, const wstring_t& domain,
                                     IPrincipal** principal) = 0;
  // `source` empty or this computer's short name: the local accounts;
  // otherwise a directory domain, a host name, an IPv4 or a bracketed IPv6
  // address with an optional ":port" (anything else is 0x80000046).
  // `kinds` is a mask of principal_sources.
  virtual result_t CreateIterator(const wstring_t& source, std::uint32_t kinds,
                                  IPrincipalIterator** iterator) = 0;

 protected:
  ~IPrincipalEnumerator() = default;
};

}  // namespace zun
