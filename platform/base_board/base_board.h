// The main board's identity as the firmware tables give it:
// /sys/class/dmi/id/board_name and board_serial below the system root
// (system_root.h), each without its line end.
#pragma once

#include <string>

namespace zun::platform {

// False with the last error of the file that could not be read: 2 when it
// is missing, 5 when it may not be read (board_serial is readable by root
// only).
bool ReadBaseBoard(std::string& product, std::string& serial);

}  // namespace zun::platform
