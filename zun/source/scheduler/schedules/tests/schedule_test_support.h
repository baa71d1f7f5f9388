// Shared pieces of the schedules tests: a clock and generator under the
// test's control, instants written as calendar fields, records made in a
// counting allocator, and a guard that runs a test under a time zone.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zun/data_storage/date_time.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/serialization/any_object.h"
#include "zun/serialization/schedule_types.h"
#include "zun/source/scheduler/schedules/time_source.h"
#include "zun/source/scheduler/testing/test_clock.h"

namespace zun::scheduler::testing {

// Makes records of kind T in the test's allocator.
template <class T>
using Setup = std::function<void(T&)>;

template <class T>
AnyObjectPtr MakeRecord(IAllocator* allocator, const Setup<T>& setup = {}) {
  AnyObjectPtr record;
  T* made = record.Create<T>(DescriptorOf<T>(), allocator);
  if (setup) setup(*made);
  return record;
}

}  // namespace zun::scheduler::testing
