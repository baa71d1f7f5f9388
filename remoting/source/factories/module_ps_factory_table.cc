#include "remoting/source/factories/module_ps_factory_table.h"

#include "remoting/source/factories/interface_ps_factory.h"
#include "remoting/source/interfaces/carried_interfaces.h"
#include "zun/remoting/disk_information.h"
#include "zun/rtl/static_factory.h"
#include "zun/system/scheduler.h"
#include "zun/system/threads.h"

namespace zun::remoting {

// Constant data: the ids are the interfaces' own; each entry's creator
// makes the factory over that interface's PSInterfaceEntry.
constinit const std::array<FactoryTableEntry, 10> ModulePSFactoryTable::kTableEntries{{
    {IServiceLocator::kIid, &MakeInterfacePSFactory<kServiceLocatorEntry>},
    {IScheduler::kIid, &MakeInterfacePSFactory<kSchedulerEntry>},
    {ITaskHandle::kIid, &MakeInterfacePSFactory<kTaskHandleEntry>},
    {IDiskPartition::kIid, &MakeInterfacePSFactory<kDiskPartitionEntry>},
    {IDiskPartitionEnumerator::kIid, &MakeInterfacePSFactory<kDiskPartitionEnumeratorEntry>},
    {IDiskInformation::kIid, &MakeInterfacePSFactory<kDiskInformationEntry>},
    {ILogicalDrive::kIid, &MakeInterfacePSFactory<kLogicalDriveEntry>},
    {ILogicalDriveEnumerator::kIid, &MakeInterfacePSFactory<kLogicalDriveEnumeratorEntry>},
    {IPhysicalDisk::kIid, &MakeInterfacePSFactory<kPhysicalDiskEntry>},
    {IPhysicalDiskEnumerator::kIid, &MakeInterfacePSFactory<kPhysicalDiskEnumeratorEntry>},
}};

constinit const std::array<FactoryTableEntry, 1> ModulePSFactoryTable::kFurtherEntries{{
    {IScheduleReceiver::kIid, &MakeInterfacePSFactory<kScheduleReceiverEntry>},
}};

result_t ModulePSFactoryTable::Construct() {
  if (result_t r = AddEntries(kTableEntries.data(), kTableEntries.size()); Failed(r)) return r;
  return AddEntries(kFurtherEntries.data(), kFurtherEntries.size());
}

result_t GetPSFactoryTableFactory(IServiceLocator*, clsid_t class_id, IObjectFactory** factory) {
  return GetFactoryOf<ModulePSFactoryTable>(class_id, factory);
}

}  // namespace zun::remoting
