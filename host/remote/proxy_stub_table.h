// The module's proxy/stub factory table (class 0x2839fb5e) in a root's
// proxy/stub factory registry (IPSFactoryRegistry::kRegistryIid), where the
// root's connections look up the proxies and stubs of the interfaces the
// module carries. Register it before the first connection is made.
//
//   ProxyStubRegistration table;
//   RegisterProxyStubTable(root, table_factory, &table);
//   ... connections ...
//   table.Revoke();   // before the last Release of the root
//
// The registry lives inside the root and the table's factories hold the
// root, so a registration is a cycle: Revoke (or the destructor) breaks it,
// and the root can only go after that.
#pragma once

#include <vector>

#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/iobject.h"
#include "zun/system/ps_factory_registry.h"

namespace zunhost::remote {

// One table registered with one registry, until Revoke.
class ProxyStubRegistration {
 public:
  ProxyStubRegistration() noexcept = default;
  ~ProxyStubRegistration() { Revoke(); }
  ProxyStubRegistration(ProxyStubRegistration&&) noexcept = default;
  ProxyStubRegistration& operator=(ProxyStubRegistration&& other) noexcept;
  ProxyStubRegistration(const ProxyStubRegistration&) = delete;
  ProxyStubRegistration& operator=(const ProxyStubRegistration&) = delete;

  // Takes out of the registry what the registration put in and lets the
  // table go. Idempotent.
  void Revoke() noexcept;

  bool registered() const noexcept { return static_cast<bool>(table_); }
  // The table (no reference taken), or null.
  zun::IPSFactoryRegistry* table() const noexcept { return table_.get(); }

 private:
  friend zun::result_t RegisterProxyStubTable(zun::IServiceLocator*, zun::IObjectFactory*,
                                              ProxyStubRegistration*) noexcept;

  zun::InterfacePtr<zun::IPSFactoryRegistry> registry_;
  // Set when the registry keeps whole tables; the table went in as one.
  zun::InterfacePtr<zun::IPSFactoryTables> tables_;
  zun::InterfacePtr<zun::IPSFactoryRegistry> table_;
  // Otherwise the ids whose factories went in one by one.
  std::vector<zun::iid_t> copied_;
};

// Creates the table through `table_factory` (the module's factory of class
// 0x2839fb5e) with `root` and registers it with the root's registry: as a
// whole table (IPSFactoryTables::Register) when the registry keeps tables;
// otherwise factory by factory (RegisterFactory of each id the table
// lists), where an id that the registry serves already keeps its factory.
//
// 0 with the registration in `*registration`; 0x80000046 for a null
// argument or a `registration` that holds one already; otherwise the failure
// of the root, the factory, the table or the registry, with nothing left
// registered.
zun::result_t RegisterProxyStubTable(zun::IServiceLocator* root, zun::IObjectFactory* table_factory,
                                     ProxyStubRegistration* registration) noexcept;

}  // namespace zunhost::remote
