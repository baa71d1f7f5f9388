#include "platform/working_set/working_set.h"

#include <malloc.h>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"

namespace zun::platform {

bool SetProcessWorkingSetSize(std::size_t minimum, std::size_t maximum) noexcept {
  if (minimum != kEmptyWorkingSet || maximum != kEmptyWorkingSet)
    return FailWith(kErrorNotSupported);
  ::malloc_trim(0);
  return true;
}

}  // namespace zun::platform
