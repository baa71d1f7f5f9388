// The module's proxy/stub factory table (class 0x2839fb5e): a factory
// registry filled at construction with the interfaces whose proxies and
// stubs this module carries. Each entry makes its InterfacePSFactory on the
// first GetFactory and keeps it, so every later request gets the same one.
// A host registers the table with the framework's proxy/stub factory
// registry (IPSFactoryTables::Register).
#pragma once

#include <array>

#include "remoting/source/factories/ps_factory_table.h"

namespace zun::remoting {

class ModulePSFactoryTable final : public PSFactoryTable<ModulePSFactoryTable> {
 public:
  static constexpr clsid_t kClassId = class_ids::kPSFactoryRegistry;

  // The ten interfaces of the table, in its order: the service locator, the
  // scheduler, the task handle and the seven disk information interfaces.
  static const std::array<FactoryTableEntry, 10> kTableEntries;
  // Carried besides: the schedule receiver, which the scheduler's methods
  // pass across.
  static const std::array<FactoryTableEntry, 1> kFurtherEntries;

  explicit ModulePSFactoryTable(IServiceLocator* locator) : PSFactoryTable(locator) {}
  // Adds the entries; an id that is there twice fails with 0x8000004d.
  result_t Construct();
};

// The getter of the table's class: 0 and the static factory of 0x2839fb5e,
// 0x80000043 and null for any other id.
result_t GetPSFactoryTableFactory(IServiceLocator* locator, clsid_t class_id,
                                  IObjectFactory** factory);

}  // namespace zun::remoting
