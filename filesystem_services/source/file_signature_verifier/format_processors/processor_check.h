// The processors' check record: a failed step traces its expression (as the
// record names it), result and message under the processor's `kSourceFile`
// through the `tracer` in scope, and returns the result.
#pragma once

#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"

#define ZUN_FORMAT_CHECK(expression, text, message)                                          \
  do {                                                                                       \
    if (const result_t zun_r_ = (expression); Failed(zun_r_))                                \
      return TraceCryptCheckFailure(tracer, kSourceFile, __LINE__, text, zun_r_, (message)); \
  } while (0)
