// HardwareInfo: the hardware information object
// (zun/system_info/hardware_info.h says what it answers).
#pragma once

#include "zun/rtl/object.h"
#include "zun/system_info/hardware_info.h"

namespace zun::system_info {

class HardwareInfo final : public ServiceObject<HardwareInfo, IHardwareInfo> {
 public:
  static constexpr clsid_t kClassId = class_ids::kHardwareInfo;

  explicit HardwareInfo(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t GetMachineSid(string_t* sid) noexcept override;
  result_t GetPhysicalDriveSerial(const char16_t* drive, string_t* serial) noexcept override;
  result_t GetBaseBoardId(string_t* id) noexcept override;
};

// 0 and the class's one factory for 0x87fb2816; 0x80000043 and null for any
// other id.
result_t GetHardwareInfoFactory(IServiceLocator* locator, clsid_t class_id,
                                IObjectFactory** factory) noexcept;

}  // namespace zun::system_info
