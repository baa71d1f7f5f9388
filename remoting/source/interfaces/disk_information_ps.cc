/*
 * Fills the factory-table entries of seven disk interfaces, pairing each proxy class with the
 * method table that describes the same calls to the stub. The entries are constinit, so they hold
 * their values before any dynamic initializer runs and no start-up order between source files
 * matters.
 */
#include "remoting/source/interfaces/disk_information_ps.h"

#include "remoting/source/interfaces/carried_interfaces.h"

namespace zun::remoting {

using namespace disk_ps;
using marshal::kInterfaceEntry;

constinit const PSInterfaceEntry kDiskPartitionEntry =
    kInterfaceEntry<DiskPartitionProxy, PartitionMethods>;
// EnumeratorProxy derives its own table from these two types, so they must be the ones
// PartitionEnumeratorMethods is built from.
constinit const PSInterfaceEntry kDiskPartitionEnumeratorEntry =
    kInterfaceEntry<EnumeratorProxy<IDiskPartitionEnumerator, IDiskPartition>,
                    PartitionEnumeratorMethods>;
constinit const PSInterfaceEntry kDiskInformationEntry =
    kInterfaceEntry<DiskInformationProxy, InformationMethods>;
constinit const PSInterfaceEntry kLogicalDriveEntry =
    kInterfaceEntry<LogicalDriveProxy, DriveMethods>;
constinit const PSInterfaceEntry kLogicalDriveEnumeratorEntry =
    kInterfaceEntry<EnumeratorProxy<ILogicalDriveEnumerator, ILogicalDrive>,
                    DriveEnumeratorMethods>;
constinit const PSInterfaceEntry kPhysicalDiskEntry =
    kInterfaceEntry<PhysicalDiskProxy, DiskMethods>;
constinit const PSInterfaceEntry kPhysicalDiskEnumeratorEntry =
    kInterfaceEntry<EnumeratorProxy<IPhysicalDiskEnumerator, IPhysicalDisk>, DiskEnumeratorMethods>;

}  // namespace zun::remoting
