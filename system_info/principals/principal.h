// Principal: one account. Its creator sets what it knows (an identifier at
// least, or a name to look up); the rest is looked up when first asked and
// then kept. A principal of a user profile also knows the profile's
// directory. Not synchronised: share it between threads only once its
// fields are known.
#pragma once

#include <cstdint>
#include <string>

#include "system_info/principals/account_lookups.h"
#include "zun/rtl/object.h"
#include "zun/system_info/principals.h"

namespace zun::system_info {

class Principal final : public ServiceObject<Principal, IPrincipal> {
 public:
  static constexpr std::uint32_t kUnknownKind = 0xFFFF;

  explicit Principal(IServiceLocator* locator) : ServiceObject(locator) {}

  void set_kind(std::uint32_t kind) { kind_ = kind; }
  void set_names(NameAndDomain names) { names_ = std::move(names); }
  void set_domain(std::u16string domain) { names_.domain = std::move(domain); }
  void set_display_name(std::u16string name) { display_name_ = std::move(name); }
  void set_sid(SidVector sid) { sid_ = std::move(sid); }
  void set_profile_directory(std::u16string directory) { profile_ = std::move(directory); }
  const SidVector& sid() const { return sid_; }

  // ---- IPrincipal ----
  result_t GetDisplayName(wstring_t* name) noexcept override;
  result_t GetName(wstring_t* name) noexcept override;
  result_t GetDomain(wstring_t* domain) noexcept override;
  result_t GetSid(SidVector* sid) noexcept override;
  result_t GetType(std::uint32_t* kind) noexcept override;
  result_t IsMemberOf(const SidVector& group, bool* member) noexcept override;
  // The hive of a profile is its account's registry file in the profile's
  // directory (platform/registry); a principal without a directory answers
  // 0x80000042.
  result_t GetProfileTime(std::uint64_t* time) noexcept override;

 private:
  result_t EnsureNames();

  std::u16string display_name_;
  std::uint32_t kind_ = kUnknownKind;
  NameAndDomain names_;
  SidVector sid_;
  std::u16string profile_;
};

// A new principal on `locator`; throws CheckResultFailedException of the
// creation's failure from `line`.
InterfacePtr<Principal> MakePrincipal(IServiceLocator* locator, int line);

// Hands `made` out as an IPrincipal with a reference of its own: 0.
inline result_t HandOut(const InterfacePtr<Principal>& made, IPrincipal** out) {
  made->AddRef();
  *out = made.get();
  return results::kOk;
}

}  // namespace zun::system_info
