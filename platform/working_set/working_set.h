// The working set of this process (SetProcessWorkingSetSize).
#pragma once

#include <cstddef>

namespace zun::platform {

// Both sizes SIZE_MAX: the emptying form, which hands the heap's free memory
// back to the system (malloc_trim) and cannot fail. Linux keeps no working
// set limits: any other pair answers false with the last error 50.
inline constexpr std::size_t kEmptyWorkingSet = static_cast<std::size_t>(-1);
bool SetProcessWorkingSetSize(std::size_t minimum, std::size_t maximum) noexcept;

}  // namespace zun::platform
