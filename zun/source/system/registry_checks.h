// The argument checks of the root registries: a failed check is reported
// once per site and thrown as CheckFailedException naming the registry's
// source and the check's line; the interface turns it into 0x80000072.
#pragma once

#include "platform/check/internal_check.h"
#include "zun/rtl/exception.h"

#define ZUN_REGISTRY_CHECK(cond, source, line)         \
  do {                                                 \
    if (!(cond)) {                                     \
      ZUN_INTERNAL_CHECK_FAILED();                     \
      throw ::zun::CheckFailedException(source, line); \
    }                                                  \
  } while (0)
