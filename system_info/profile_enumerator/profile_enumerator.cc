#include "system_info/profile_enumerator/profile_enumerator.h"

#include "platform/check/internal_check.h"
#include "system_info/principals/principal.h"
#include "system_info/principals/principal_enumerator.h"
#include "system_info/profile_enumerator/wildcard.h"
#include "zun/data_storage/registry_storage.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/static_factory.h"
#include "zun/serialization/variant.h"

namespace zun::system_info {
namespace {

constexpr const char* kHelperFile = "windows/profile_enumerator_helper";
constexpr const char* kProfileList = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
// The local system, local service and network service accounts.
constexpr const char* kServiceAccounts[] = {"S-1-5-18", "S-1-5-19", "S-1-5-20"};

void Check(result_t r, int line) {
  if (Failed(r)) throw CheckResultFailedException(kHelperFile, line, r);
}

}  // namespace

result_t ProfileEnumerator::Construct() {
  InterfacePtr<data_storage::IRegistryStorageFactory> factory;
  result_t r =
      locator()->GetInterface(data_storage::IRegistryStorageFactory::kIid, 0, factory.OutVoid());
  if (Succeeded(r) && !factory) r = results::kNoInterface;
  Check(r, 46);
  InterfacePtr<data_storage::IStorageNode> machine;
  Check(factory->Open("HKLM", machine.Out(), false), 48);
  Check(machine->GetNode(kProfileList, list_.Out()), 49);
  Check(list_->GetNodesCount(&count_), 50);
  return results::kOk;
}

std::string ProfileEnumerator::NameOf(data_storage::IStorageNode* node) {
  std::uint32_t size = 0;
  if (Failed(node->GetName(nullptr, &size)) || size == 0) return {};
  std::string name(size - 1, '\0');
  if (Failed(node->GetName(name.data(), &size))) return {};
  name.resize(size);
  return name;
}

result_t ProfileEnumerator::MoveNext() noexcept {
  return Guarded(tracer(), nullptr, [&]() -> result_t {
    while (index_ + 1 < count_) {
      ++index_;
      sid_.clear();
      InterfacePtr<data_storage::IStorageNode> child;
      Check(list_->GetNode(static_cast<std::uint32_t>(index_), child.Out()), 82);
      const std::string name = NameOf(child.get());
      if (name.empty()) continue;
      bool service_account = false;
      for (const char* pattern : kServiceAccounts)
        service_account |= name.size() > 1 && MatchWildcard(pattern, name);
      if (service_account) continue;
      Variant sid = Variant::Of<variant_tags::kByteVector>({});
      if (Failed(child->GetValue("Sid", &sid, nullptr))) continue;
      const ByteVector* bytes = sid.Value<variant_tags::kByteVector>();
      if (!bytes || bytes->empty()) continue;
      NameAndDomain names;
      if (Failed(LookupSidNames(*bytes, names))) continue;
      Variant path;
      if (Failed(child->GetValue("ProfileImagePath", &path, nullptr)) ||
          path.tag() != variant_tags::kWideString)
        continue;
      sid_ = *bytes;
      names_ = std::move(names);
      directory_ = std::u16string(path.Value<variant_tags::kWideString>()->view());
      return results::kOk;
    }
    // Past the end nothing is current.
    sid_.clear();
    return results::kFalse;
  });
}

result_t ProfileEnumerator::Reset() noexcept {
  index_ = -1;
  sid_.clear();
  return results::kOk;
}

result_t ProfileEnumerator::Current(IPrincipal** principal) noexcept {
  if (!principal) return results::kInvalidArgument;
  if (sid_.empty()) return results::kInvalidState;
  return Guarded(tracer(), nullptr, [&]() -> result_t {
    InterfacePtr<Principal> made = MakePrincipal(locator(), __LINE__);
    ZUN_INTERNAL_CHECK(!directory_.empty());
    made->set_profile_directory(directory_);
    made->set_names(names_);
    made->set_sid(sid_);
    return HandOut(made, principal);
  });
}

result_t GetPrincipalsFactory(IServiceLocator*, clsid_t class_id,
                              IObjectFactory** factory) noexcept {
  return GetFactoryOf<PrincipalEnumerator, ProfileEnumerator>(class_id, factory);
}

}  // namespace zun::system_info
