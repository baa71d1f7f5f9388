// Local calendar fields of an instant, remembered per thread for the last
// whole second converted: the fields of one UTC second never change, and the
// zone lookup behind them costs far more than a trace line.
#pragma once

#include "zun/data_storage/local_time.h"

namespace zun::services::trace {

// As datetime::ToLocalParts (and throwing as it does), with the millisecond
// of `time` itself.
datetime::DateTimeParts LocalParts(datetime::DateTime time);

}  // namespace zun::services::trace
