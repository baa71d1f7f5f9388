#include "platform/base_board/base_board.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors/last_error.h"
#include "platform/system_root/system_root.h"

namespace zun::platform {
namespace {

// The firmware's texts are short; a longer file is cut.
constexpr std::size_t kMaxText = 4096;

bool ReadLine(const char* path, std::string& text) {
  const int fd = ::open(SystemFilePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  char buffer[kMaxText];
  ssize_t n;
  do {
    n = ::read(fd, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  const int error = errno;
  ::close(fd);
  if (n < 0) {
    SetLastErrorFromErrno(error);
    return false;
  }
  text.assign(buffer, static_cast<std::size_t>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return true;
}

}  // namespace

bool ReadBaseBoard(std::string& product, std::string& serial) {
  return ReadLine("/sys/class/dmi/id/board_name", product) &&
         ReadLine("/sys/class/dmi/id/board_serial", serial);
}

}  // namespace zun::platform
