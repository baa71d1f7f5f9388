#include "serialization/source/preset_registries.h"

#include "zun/serialization/disk_types.h"
#include "zun/serialization/schedule_types.h"
#include "zun/serialization/thread_settings.h"
#include "zun/serialization/value_types.h"

namespace zun::services {

namespace {

template <class... T>
constexpr std::array<const SerializationDescriptor*, sizeof...(T)> Set() {
  return {DescriptorOf<T>()...};
}

constexpr auto kScheduleSet =
    Set<ScheduleConditions, ScheduleBase, DailySchedule, ExactTimeSchedule, MonthlySchedule,
        OnStartSchedule, SecondsSchedule, WeeklySchedule, ScheduleDescriptor, ScheduleEntry,
        SchedulerSettings, PhysicalDiskGeometry, DiskPartitionLocation, LogicalDriveInfo>();
constexpr auto kThreadSet = Set<ThreadPoolSettings, ThreadManagerSettings, ThreadPoolParams>();
constexpr auto kFrameworkSet =
    Set<ipv4_t, ipv6_t, ip_t, ipv4_endpoint_t, ipv6_endpoint_t, ip_endpoint_t, ScheduleConditions,
        ScheduleBase, DailySchedule, ExactTimeSchedule, MonthlySchedule, OnStartSchedule,
        SecondsSchedule, WeeklySchedule, ScheduleDescriptor, ScheduleEntry, SchedulerSettings,
        ThreadManagerSettings, ThreadPoolSettings>();

static_assert(kScheduleSet.size() == 14 && kThreadSet.size() == 3 && kFrameworkSet.size() == 19);

}  // namespace

std::span<const SerializationDescriptor* const> PresetSet(clsid_t class_id) noexcept {
  switch (class_id) {
    case class_ids::kScheduleMetaInfoRegistry:
      return kScheduleSet;
    case class_ids::kThreadMetaInfoRegistry:
      return kThreadSet;
    case class_ids::kFrameworkMetaInfoRegistry:
      return kFrameworkSet;
    default:
      return {};
  }
}

}  // namespace zun::services
