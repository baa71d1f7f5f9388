#include "platform/random/random.h"

#include <sys/random.h>

#include <cerrno>

#include "platform/errors/last_error.h"

namespace zun::platform {

bool FillRandom(void* out, std::size_t length) noexcept {
  auto* place = static_cast<unsigned char*>(out);
  while (length > 0) {
    const ssize_t got = getrandom(place, length, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno(errno);
      return false;
    }
    place += got;
    length -= static_cast<std::size_t>(got);
  }
  return true;
}

std::uint16_t Random16() noexcept {
  std::uint16_t value = 0;
  return FillRandom(&value, sizeof value) ? value : 0;
}

}  // namespace zun::platform
