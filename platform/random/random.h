// Random bytes from the kernel's generator (getrandom), for values that an
// outsider must not predict, such as DNS query ids.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zun::platform {

// Fills `length` bytes. Answers false (last error: the Win32 number of the
// failure) when the kernel gives fewer; what was written is then unusable.
bool FillRandom(void* out, std::size_t length) noexcept;

// One random 16-bit value; 0 when the kernel gives none.
std::uint16_t Random16() noexcept;

}  // namespace zun::platform
