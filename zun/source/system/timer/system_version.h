// The system version, queried once for the process.
#pragma once

#include "platform/system_version/system_version.h"
#include "zun/rtl/result.h"

namespace zun::services {

// 0 and the version; 0x8000004b (numbers 0) when the query failed. The
// query runs once; its answer stays for the life of the process.
result_t QuerySystemVersion(platform::SystemVersion* version) noexcept;

}  // namespace zun::services
