// A held schedule record read as one of the six kinds.
#pragma once

#include "zun/serialization/any_object.h"
#include "zun/serialization/describe.h"
#include "zun/serialization/schedule_types.h"

namespace zun::scheduler {

// The record as kind T when its holder carries T's serialization id (and a
// descriptor of T's size, so a foreign type under a borrowed id is never
// read as T); else null.
template <class T>
const T* ScheduleAs(const AnyObject& schedule) noexcept {
  if (!schedule.object || !schedule.descriptor ||
      schedule.descriptor->id != SerializationIdOf<T>() || schedule.descriptor->size != sizeof(T))
    return nullptr;
  return static_cast<const T*>(schedule.object);
}

// The common part of any record built on ScheduleBase: a bare one, or one
// whose descriptor begins with ScheduleBase as its base; else null.
inline const ScheduleBase* CommonPartOf(const AnyObject& schedule) noexcept {
  if (!schedule.object || !schedule.descriptor) return nullptr;
  const SerializationDescriptor& d = *schedule.descriptor;
  constexpr std::uint32_t kBaseId = SerializationIdOf<ScheduleBase>();
  const bool bare = d.id == kBaseId && d.size == sizeof(ScheduleBase);
  const bool derived = d.fields && d.size >= sizeof(ScheduleBase) && !d.fields[0].IsEnd() &&
                       d.fields[0].kind() == field_flags::kKindBase && d.fields[0].type == kBaseId;
  return bare || derived ? static_cast<const ScheduleBase*>(schedule.object) : nullptr;
}

}  // namespace zun::scheduler
