// Hardware information (class 0x87fb2816): the machine's identity as narrow
// text. Every call asks the system afresh; the object keeps no state.
#pragma once

#include "zun/rtl/iobject.h"
#include "zun/rtl/string.h"

namespace zun {

namespace class_ids {
inline constexpr clsid_t kHardwareInfo = 0x87fb2816;
}

struct IHardwareInfo : IObject {
  static constexpr iid_t kIid = 0x7f157c47;
  // The machine's security identifier in its text form ("S-1-5-21-...").
  virtual result_t GetMachineSid(string_t* sid) = 0;
  // The serial number of the physical disk that holds the mount path
  // `drive` (UTF-16, zero-terminated): 0x80000046 for a path that is not on
  // a fixed disk, 0x8000004c (the text emptied) when the disk reports none.
  virtual result_t GetPhysicalDriveSerial(const char16_t* drive, string_t* serial) = 0;
  // The main board's product name followed by its serial number: 0x8000004b
  // when either cannot be read, 0x8000004c (the text emptied) when the
  // serial is "None".
  virtual result_t GetBaseBoardId(string_t* id) = 0;

 protected:
  ~IHardwareInfo() = default;
};

}  // namespace zun
