// The host codes of failed system calls.
#pragma once

#include "zun/host/host_objects.h"

namespace zun::host {

// An existing file is kAlreadyExists; everything else the framework code of
// the matching Win32 error (a missing file 0x80010102, access denied
// 0x80000045, a sharing conflict 0x80010104, ...), which the bridge keeps.
host_code_t HostCodeFromErrno(int errno_value) noexcept;

}  // namespace zun::host
