#include "system_info/principals/principal_enumerator.h"

#include <string>

#include "zun/rtl/utf8.h"
#include "system_info/principals/domain_principal_iterator.h"
#include "system_info/principals/local_principal_iterator.h"
#include "system_info/principals/principal.h"
#include "platform/host_name/computer_name.h"

namespace zun::system_info {
namespace {

constexpr int kComputerNameLine = 70;

// The computer's physical fully qualified name up to its first dot.
std::u16string ShortComputerName() {
  const std::string_view full = platform::ComputerName();
  std::u16string name;
  if (!Utf8ToUtf16(full.substr(0, full.find('.')), name))
    ThrowIfFailedAt(results::kPlatformUnspecified, kComputerNameLine);
  return name;
}

template <class Iterator, class... Args>
result_t HandIterator(IServiceLocator* locator, IPrincipalIterator** out, Args&&... args) {
  Iterator* made = nullptr;
  if (result_t r = CreateObject(locator, &made, std::forward<Args>(args)...); Failed(r)) return r;
  *out = made;
  return results::kOk;
}

}  // namespace

result_t PrincipalEnumerator::GetPrincipalByName(const wstring_t& name, const wstring_t& domain,
                                                 IPrincipal** principal) noexcept {
  if (!principal) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&]() -> result_t {
    InterfacePtr<Principal> made = MakePrincipal(locator(), __LINE__);
    const NameAndDomain names{std::u16string(name.view()), std::u16string(domain.view())};
    SidVector sid;
    if (result_t r = LookupSidByName(names, sid); Failed(r)) return r;
    made->set_names(names);
    made->set_sid(std::move(sid));
    return HandOut(made, principal);
  });
}

result_t PrincipalEnumerator::GetPrincipalBySid(const SidVector& sid, const wstring_t& domain,
                                                IPrincipal** principal) noexcept {
  if (!principal) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&]() -> result_t {
    InterfacePtr<Principal> made = MakePrincipal(locator(), __LINE__);
    made->set_domain(std::u16string(domain.view()));
    made->set_sid(sid);
    return HandOut(made, principal);
  });
}

result_t PrincipalEnumerator::CreateIterator(const wstring_t& source, std::uint32_t kinds,
                                             IPrincipalIterator** iterator) noexcept {
  if (!iterator) return results::kInvalidArgument;
  *iterator = nullptr;
  if (kinds == 0) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&]() -> result_t {
    // Exactly the computer's own name: letter case makes another name, a
    // directory domain.
    if (source.empty() || source.view() == ShortComputerName())
      return HandIterator<LocalPrincipalIterator>(locator(), iterator, kinds);
    return HandIterator<DomainPrincipalIterator>(locator(), iterator,
                                                 std::u16string(source.view()), kinds);
  });
}

}  // namespace zun::system_info
