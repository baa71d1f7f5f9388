// The module's default per-thread context of pool workers: the thread's
// file-system redirection is switched off while a worker of the pool runs
// on it and restored when the worker leaves. (A native Linux process has no
// such redirection; the switches succeed doing nothing.)
#pragma once

#include "zun/system/threads.h"

namespace zun::services {

// A static object: valid for the life of the module.
IThreadContextGenerator& DefaultContextGenerator() noexcept;

}  // namespace zun::services
