/*
 * Treats a type-erased schedule record according to the serialization id in its descriptor.
 * Validation picks the kind by id, checks that the described size covers it, and only then reads
 * its fields; a failure at any step refuses the record. Copying needs no kind, since the
 * descriptor's own create operation makes the new object. No state is kept between calls.
 */
#include "zun/source/scheduler/set/schedule_record.h"

#include "zun/rtl/heap.h"

namespace zun::scheduler {

namespace {

constexpr std::uint32_t kSecondsPerDay = 86400;

// The cast checks no type, so the caller must have matched the id to Kind first. Null means the
// record is too small to read.
template <class Kind>
const Kind* As(const AnyObject& schedule) noexcept {
  // A descriptor of the same id but another size would make us read past
  // the record.
  if (schedule.descriptor->size < sizeof(Kind)) return nullptr;
  return static_cast<const Kind*>(schedule.object);
}

// A duration of 0 switches the conditions off, and the window start is then ignored: a start of
// 90000 passes with duration 0 and fails with duration 60.
bool WithinLimits(const ScheduleBase& base) noexcept {
  return base.conditions.duration == 0 || base.conditions.from < kSecondsPerDay;
}

}  // namespace

result_t ValidateSchedule(const AnyObject& schedule) noexcept {
  if (!schedule.object || !schedule.descriptor) return results::kInvalidArgument;
  // Stays false for an unknown id and for a null from As, so both end as an invalid argument.
  bool valid = false;
  switch (schedule.descriptor->id) {
    case SerializationIdOf<SecondsSchedule>():
      if (const auto* s = As<SecondsSchedule>(schedule))
        valid = WithinLimits(*s) && s->periodInSeconds != 0;
      break;
    case SerializationIdOf<DailySchedule>():
      if (const auto* s = As<DailySchedule>(schedule))
        valid = WithinLimits(*s) && s->periodInDays != 0 && s->timeOfDay < kSecondsPerDay;
      break;
    case SerializationIdOf<WeeklySchedule>():
      // Only the low seven bits count as days: 0x80 alone is refused, 0x81 passes. The month mask
      // below is treated alike with its low 31 bits.
      if (const auto* s = As<WeeklySchedule>(schedule))
        valid = WithinLimits(*s) && (s->weekDays & 0x7F) != 0 && s->timeOfDay < kSecondsPerDay;
      break;
    case SerializationIdOf<MonthlySchedule>():
      if (const auto* s = As<MonthlySchedule>(schedule))
        valid =
            WithinLimits(*s) && (s->monthDays & 0x7FFFFFFF) != 0 && s->timeOfDay < kSecondsPerDay;
      break;
    case SerializationIdOf<ExactTimeSchedule>():
      // The instant itself is not limited, so zero or a past time passes.
      if (const auto* s = As<ExactTimeSchedule>(schedule)) valid = WithinLimits(*s);
      break;
    case SerializationIdOf<OnStartSchedule>():
      if (const auto* s = As<OnStartSchedule>(schedule)) valid = WithinLimits(*s);
      break;
    default:
      break;
  }
  return valid ? results::kOk : results::kInvalidArgument;
}

bool IsLoadableKind(std::uint32_t id) noexcept {
  switch (id) {
    case SerializationIdOf<ScheduleBase>():
    case SerializationIdOf<SecondsSchedule>():
    case SerializationIdOf<DailySchedule>():
    case SerializationIdOf<WeeklySchedule>():
    case SerializationIdOf<MonthlySchedule>():
    case SerializationIdOf<ExactTimeSchedule>():
    case SerializationIdOf<OnStartSchedule>():
      return true;
    default:
      return false;
  }
}

bool CountsFromDayStarts(std::uint32_t id) noexcept {
  return id == SerializationIdOf<DailySchedule>() || id == SerializationIdOf<WeeklySchedule>() ||
         id == SerializationIdOf<MonthlySchedule>();
}

void CopySchedule(const AnyObject& source, IAllocator* allocator, AnyObjectPtr* out) {
  AnyObjectPtr copy;
  if (source.object && source.descriptor) {
    // With neither an allocator nor a holder nothing can be made, which ends in BadAllocation like
    // exhausted memory.
    if (!allocator) allocator = source.holder;
    void* made =
        allocator ? source.descriptor->operations->create(allocator, source.object) : nullptr;
    if (!made) throw BadAllocation();
    copy.object = made;
    copy.descriptor = source.descriptor;
    copy.holder = allocator;
    // The copy keeps its allocator alive with a reference of its own, taken once nothing more can
    // fail.
    allocator->AddRef();
  }
  // The former content of `out` moves into `copy` and is released on return; after a throw `out`
  // is untouched.
  out->swap(copy);
}

}  // namespace zun::scheduler
