#include "remoting/source/factories/module_ps_factory_table.h"

#include "remoting/source/factories/interface_ps_factory.h"
#include "remoting/source/interfaces/carried_interfaces.h"
#include "zun/remoting/disk_information.h"
#include "zun/rtl/static_factory.h"
#include "zun/system/scheduler.h"
#include "zun/system/threads.h"

namespace zun::remoting {

namespace {

template <const PSInterfaceEntry& kEntry>
result_t MakeFactory(IServiceLocator* locator, IObject** out) {
  return InterfacePSFactory::Create(locator, kEntry, out);
}

}  // namespace

// Constant data: the ids are the interfaces' own; each entry's creator
// makes the factory over that interface's PSInterfaceEntry.
constinit const std::array<FactoryTableEntry, 10> ModulePSFactoryTable::kTableEntries{{
    {IServiceLocator::kIid, &MakeFactory<kServiceLocatorEntry>},
    {IScheduler::kIid, &MakeFactory<kSchedulerEntry>},
    {ITaskHandle::kIid, &MakeFactory<kTaskHandleEntry>},
    {IDiskPartition::kIid, &MakeFactory<kDiskPartitionEntry>},
    {IDiskPartitionEnumerator::kIid, &MakeFactory<kDiskPartitionEnumeratorEntry>},
    {IDiskInformation::kIid, &MakeFactory<kDiskInformationEntry>},
    {ILogicalDrive::kIid, &MakeFactory<kLogicalDriveEntry>},
    {ILogicalDriveEnumerator::kIid, &MakeFactory<kLogicalDriveEnumeratorEntry>},
    {IPhysicalDisk::kIid, &MakeFactory<kPhysicalDiskEntry>},
    {IPhysicalDiskEnumerator::kIid, &MakeFactory<kPhysicalDiskEnumeratorEntry>},
}};

constinit const std::array<FactoryTableEntry, 1> ModulePSFactoryTable::kFurtherEntries{{
    {IScheduleReceiver::kIid, &MakeFactory<kScheduleReceiverEntry>},
}};

result_t ModulePSFactoryTable::Construct() {
  if (result_t r = registry_.RegisterTable(kTableEntries.data(), kTableEntries.size()); Failed(r))
    return r;
  return registry_.RegisterTable(kFurtherEntries.data(), kFurtherEntries.size());
}

result_t GetPSFactoryTableFactory(IServiceLocator*, clsid_t class_id, IObjectFactory** factory) {
  if (class_id != ModulePSFactoryTable::kClassId) {
    *factory = nullptr;
    return results::kNotImplemented;
  }
  *factory = StaticFactory<ModulePSFactoryTable>::Get();
  return results::kOk;
}

}  // namespace zun::remoting
