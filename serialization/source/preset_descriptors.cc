// Descriptors of the structures that the preset registries hold (other than
// the address types, which are with their operations).
#include "zun/serialization/disk_types.h"
#include "zun/serialization/schedule_types.h"
#include "zun/serialization/thread_settings.h"

namespace zun {

namespace codes = type_codes;

ZUN_DEFINE_SERIALIZABLE(ThreadPoolParams,
                        ZUN_FIELD_AS(ThreadPoolParams, MinimumThreads, codes::kInt32),
                        ZUN_FIELD_AS(ThreadPoolParams, MaximumThreads, codes::kInt32),
                        ZUN_FIELD_AS(ThreadPoolParams, DefaultThreadPriority, codes::kInt32),
                        ZUN_FIELD(ThreadPoolParams, AllowTerminating),
                        ZUN_FIELD_AS(ThreadPoolParams, TerminateTimeout, codes::kInt32),
                        ZUN_FIELD_AS(ThreadPoolParams, YieldTimeout, codes::kInt32),
                        ZUN_FIELD_AS(ThreadPoolParams, TasksQueueMaxLen, codes::kInt32),
                        ZUN_FIELD_AS(ThreadPoolParams, MaxIdleTimeout, codes::kInt32))
ZUN_DEFINE_SERIALIZABLE(ThreadPoolSettings,
                        ZUN_FIELD_AS(ThreadPoolSettings, minimumThreads, codes::kInt32),
                        ZUN_FIELD_AS(ThreadPoolSettings, maximumThreads, codes::kInt32),
                        ZUN_FIELD_AS(ThreadPoolSettings, taskQueueMaxLength, codes::kInt32),
                        ZUN_FIELD_AS(ThreadPoolSettings, idleTimeout, codes::kInt32),
                        ZUN_FIELD(ThreadPoolSettings, asyncReservation))
ZUN_DEFINE_SERIALIZABLE(ThreadManagerSettings,
                        ZUN_FIELD_AS(ThreadManagerSettings, maximumThreads, codes::kInt32),
                        ZUN_FIELD_AS(ThreadManagerSettings, idleTimeout, codes::kInt32))

ZUN_DEFINE_SERIALIZABLE(PhysicalDiskGeometry, ZUN_FIELD(PhysicalDiskGeometry, Cylinders),
                        ZUN_FIELD(PhysicalDiskGeometry, TracksPerCylinder),
                        ZUN_FIELD(PhysicalDiskGeometry, SectorsPerTrack),
                        ZUN_FIELD(PhysicalDiskGeometry, BytesPerSector))
ZUN_DEFINE_SERIALIZABLE(DiskPartitionLocation, ZUN_FIELD(DiskPartitionLocation, FirstSector),
                        ZUN_FIELD(DiskPartitionLocation, LastSector))
ZUN_DEFINE_SERIALIZABLE(LogicalDriveInfo, ZUN_FIELD(LogicalDriveInfo, DeviceType),
                        ZUN_FIELD(LogicalDriveInfo, SerialNumber),
                        ZUN_FIELD(LogicalDriveInfo, FileSystemType),
                        ZUN_FIELD(LogicalDriveInfo, Clusters),
                        ZUN_FIELD(LogicalDriveInfo, BytesPerCluster),
                        ZUN_FIELD(LogicalDriveInfo, Bootable),
                        ZUN_FIELD(LogicalDriveInfo, Removable))

ZUN_DEFINE_SERIALIZABLE(ScheduleConditions, ZUN_FIELD_AS(ScheduleConditions, from, codes::kInt32),
                        ZUN_FIELD_AS(ScheduleConditions, duration, codes::kInt32),
                        ZUN_FIELD_AS(ScheduleConditions, weekDays, codes::kByte),
                        ZUN_FIELD_AS(ScheduleConditions, monthDays, codes::kInt32),
                        ZUN_FIELD_AS(ScheduleConditions, scheduleFrom, codes::kDateTime),
                        ZUN_FIELD_AS(ScheduleConditions, scheduleTo, codes::kDateTime))
ZUN_DEFINE_SERIALIZABLE(ScheduleBase, ZUN_FIELD_AS(ScheduleBase, flags, codes::kInt32),
                        ZUN_FIELD_AS(ScheduleBase, executionCount, codes::kInt32),
                        ZUN_FIELD_AS(ScheduleBase, postponeTime, codes::kInt32),
                        ZUN_FIELD(ScheduleBase, conditions),
                        ZUN_FIELD_AS(ScheduleBase, timeType, codes::kInt32))
ZUN_DEFINE_SERIALIZABLE(SecondsSchedule, ZUN_BASE(SecondsSchedule, ScheduleBase),
                        ZUN_FIELD_AS(SecondsSchedule, periodInSeconds, codes::kInt32))
ZUN_DEFINE_SERIALIZABLE(DailySchedule, ZUN_BASE(DailySchedule, ScheduleBase),
                        ZUN_FIELD_AS(DailySchedule, periodInDays, codes::kInt32),
                        ZUN_FIELD_AS(DailySchedule, timeOfDay, codes::kInt32))
ZUN_DEFINE_SERIALIZABLE(WeeklySchedule, ZUN_BASE(WeeklySchedule, ScheduleBase),
                        ZUN_FIELD_AS(WeeklySchedule, weekDays, codes::kByte),
                        ZUN_FIELD_AS(WeeklySchedule, timeOfDay, codes::kInt32))
ZUN_DEFINE_SERIALIZABLE(MonthlySchedule, ZUN_BASE(MonthlySchedule, ScheduleBase),
                        ZUN_FIELD_AS(MonthlySchedule, monthDays, codes::kInt32),
                        ZUN_FIELD_AS(MonthlySchedule, timeOfDay, codes::kInt32))
ZUN_DEFINE_SERIALIZABLE(ExactTimeSchedule, ZUN_BASE(ExactTimeSchedule, ScheduleBase),
                        ZUN_FIELD_AS(ExactTimeSchedule, exactTime, codes::kDateTime))
ZUN_DEFINE_SERIALIZABLE(OnStartSchedule, ZUN_BASE(OnStartSchedule, ScheduleBase),
                        ZUN_FIELD_AS(OnStartSchedule, delayInSeconds, codes::kInt32))
ZUN_DEFINE_SERIALIZABLE(ScheduleDescriptor, ZUN_FIELD(ScheduleDescriptor, scheduleReceiverId),
                        ZUN_FIELD_AS(ScheduleDescriptor, scheduleId, codes::kInt32),
                        ZUN_FIELD_OBJECT(ScheduleDescriptor, schedule, ScheduleBase))
ZUN_DEFINE_SERIALIZABLE(ScheduleEntry, ZUN_FIELD(ScheduleEntry, schedule),
                        ZUN_FIELD_AS(ScheduleEntry, lastDeliveryTimeForStorage, codes::kDateTime))
ZUN_DEFINE_SERIALIZABLE(SchedulerSettings,
                        ZUN_FIELD(SchedulerSettings, asyncConcurrentSchedulesProcessing))

}  // namespace zun
