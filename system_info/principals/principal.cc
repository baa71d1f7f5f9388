#include "system_info/principals/principal.h"

#include "platform/accounts/sid.h"
#include "platform/registry/registry_location.h"
#include "zun/rtl/path.h"
#include "zun/rtl/fs/fs_helpers.h"

namespace zun::system_info {

InterfacePtr<Principal> MakePrincipal(IServiceLocator* locator, int line) {
  Principal* raw = nullptr;
  ThrowIfFailedAt(CreateObject(locator, &raw), line);
  return InterfacePtr<Principal>::Adopt(raw);
}

result_t Principal::EnsureNames() {
  if (!names_.name.empty()) return results::kOk;
  return LookupSidNames(sid_, names_);
}

result_t Principal::GetDisplayName(wstring_t* name) noexcept {
  if (!name) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&]() -> result_t {
    if (display_name_.empty() && Failed(TranslateDisplayName(sid_, display_name_))) {
      if (result_t r = EnsureNames(); Failed(r)) return r;
      display_name_ = AccountText(names_);
    }
    name->assign(std::u16string_view(display_name_));
    return results::kOk;
  });
}

result_t Principal::GetName(wstring_t* name) noexcept {
  if (!name) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&]() -> result_t {
    if (result_t r = EnsureNames(); Failed(r)) return r;
    name->assign(std::u16string_view(names_.name));
    return results::kOk;
  });
}

result_t Principal::GetDomain(wstring_t* domain) noexcept {
  if (!domain) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&]() -> result_t {
    if (result_t r = EnsureNames(); Failed(r)) return r;
    domain->assign(std::u16string_view(names_.domain));
    return results::kOk;
  });
}

result_t Principal::GetSid(SidVector* sid) noexcept {
  if (!sid) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&]() -> result_t {
    *sid = sid_;
    return results::kOk;
  });
}

result_t Principal::GetType(std::uint32_t* kind) noexcept {
  if (!kind) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&]() -> result_t {
    if (kind_ == kUnknownKind) {
      std::uint32_t found = 0;
      if (result_t r = GetPrincipalKind(sid_, &found); Failed(r)) return r;
      kind_ = found;
    }
    *kind = kind_;
    return results::kOk;
  });
}

result_t Principal::IsMemberOf(const SidVector& group, bool* member) noexcept {
  if (!member) return results::kInvalidArgument;
  *member = false;
  return Guarded(tracer(), nullptr, [&]() -> result_t {
    if (platform::EqualSid({group.data(), group.size()}, {sid_.data(), sid_.size()})) {
      *member = true;
      return results::kOk;
    }
    const result_t r = IsMemberOfLocalGroup(group, sid_);
    if (Failed(r)) return r;
    *member = r == results::kOk;
    return results::kOk;
  });
}

result_t Principal::GetProfileTime(std::uint64_t* time) noexcept {
  if (!time) return results::kInvalidArgument;
  if (profile_.empty()) return results::kNotSupported;
  return Guarded(tracer(), nullptr, [&]() -> result_t {
    wstring_t hive{std::u16string_view(profile_)};
    AppendPathComponent(hive, platform::kUserHiveInHome);
    platform::FileAttributeData data;
    if (result_t r = system::GetFileAttributeData(hive.view(), &data); Failed(r)) return r;
    *time = data.times.last_write;
    return results::kOk;
  });
}

}  // namespace zun::system_info
