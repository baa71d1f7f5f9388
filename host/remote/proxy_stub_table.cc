/*
 * Puts a table of proxy/stub factories into a root's registry and takes it out again.
 * RegisterProxyStubTable builds the registration in a local object and moves it to the caller only
 * on success, so an early return lets the destructor undo what went in so far. The registration
 * remembers whether the table went in as one or factory by factory, because Revoke has to undo it
 * the same way.
 */
#include "host/remote/proxy_stub_table.h"

#include <new>
#include <utility>

namespace zunhost::remote {

namespace results = zun::results;
using zun::InterfacePtr;
using zun::IPSFactoryRegistry;
using zun::IPSFactoryTables;
using zun::result_t;

namespace {

// The root registry answers a taken id with 0x80000067, a registry of the
// framework's with 0x8000004d: either way the id is served already.
bool Taken(result_t r) noexcept { return r == results::kAlreadyDone || r == results::kFound; }

}  // namespace

// The registration held so far is revoked first, since overwriting the pointers would leave it in
// the registry with nothing to take it out. The ids in `other` are cleared because a moved-from
// vector is not guaranteed to be empty.
ProxyStubRegistration& ProxyStubRegistration::operator=(ProxyStubRegistration&& other) noexcept {
  if (this != &other) {
    Revoke();
    registry_ = std::move(other.registry_);
    tables_ = std::move(other.tables_);
    table_ = std::move(other.table_);
    copied_ = std::move(other.copied_);
    other.copied_.clear();
  }
  return *this;
}

// Unregisters while the pointers are still held and only then drops them; the emptied members make
// a second call do nothing.
void ProxyStubRegistration::Revoke() noexcept {
  if (tables_ && table_) tables_->Unregister(table_.get());
  if (registry_) {
    for (zun::iid_t id : copied_) registry_->UnregisterFactory(id);
  }
  copied_.clear();
  tables_.reset();
  table_.reset();
  registry_.reset();
}

result_t RegisterProxyStubTable(zun::IServiceLocator* root, zun::IObjectFactory* table_factory,
                                ProxyStubRegistration* registration) noexcept {
  if (!root || !table_factory || !registration || registration->registered())
    return results::kInvalidArgument;
  ProxyStubRegistration made;
  result_t r = root->GetInterface(IPSFactoryRegistry::kRegistryIid, 0, made.registry_.OutVoid());
  if (zun::Failed(r)) return r;
  if (!made.registry_) return results::kNoInterface;
  r = table_factory->CreateInstance(root, IPSFactoryRegistry::kIid, made.table_.OutVoid());
  if (zun::Failed(r)) return r;
  if (!made.table_) return results::kNoInterface;

  if (zun::Succeeded(made.registry_.As(made.tables_))) {
    r = made.tables_->Register(made.table_.get());
    if (zun::Failed(r)) {
      made.tables_.reset();  // nothing to take out again
      return r;
    }
    *registration = std::move(made);
    return results::kOk;
  }

  std::vector<zun::iid_t> ids;
  try {
    r = made.table_->GetFactoryIds(&ids);
    if (zun::Failed(r)) return r;
    // Room is made before the first factory goes in, so that running out of memory is met while
    // there is nothing to undo.
    made.copied_.reserve(ids.size());
  } catch (const std::bad_alloc&) {
    return results::kOutOfMemory;
  }
  for (zun::iid_t id : ids) {
    InterfacePtr<zun::IObject> factory;
    // `made` takes out again what went in when a later step fails.
    if (r = made.table_->GetFactory(id, factory.Out()); zun::Failed(r)) return r;
    r = made.registry_->RegisterFactory(id, factory.get());
    // A taken id is not noted in copied_, so Revoke leaves the factory of its earlier owner alone:
    // with ids 1, 2 and 3 and 2 taken, copied_ holds 1 and 3.
    if (Taken(r)) continue;
    if (zun::Failed(r)) return r;
    made.copied_.push_back(id);  // reserved above: cannot throw
  }
  *registration = std::move(made);
  return results::kOk;
}

}  // namespace zunhost::remote
