// The proxy/stub factory table of the mail sender and the proxy resolver
// (class 0x3d9491cc): a factory registry filled at construction with the
// two interfaces, the mail sender first. Each entry makes its
// InterfacePSFactory on the first GetFactory and keeps it. A host registers
// the table with its proxy/stub factory registry (IPSFactoryTables::Register)
// beside the module's main table (class 0x2839fb5e).
#pragma once

#include <array>

#include "remoting/source/factories/ps_factory_table.h"
#include "zun/remoting/network_interfaces.h"

namespace zun::remoting {

class ProxyMailPSFactoryTable final : public PSFactoryTable<ProxyMailPSFactoryTable> {
 public:
  static constexpr clsid_t kClassId = class_ids::kProxyMailPSFactoryTable;

  // IMailSender, then IProxyResolver.
  static const std::array<FactoryTableEntry, 2> kTableEntries;

  explicit ProxyMailPSFactoryTable(IServiceLocator* locator) : PSFactoryTable(locator) {}
  // Adds the entries; an id that is there twice fails with 0x8000004d.
  result_t Construct();
};

}  // namespace zun::remoting
