// The host's environment service (0x6dd4bcbb): variables a host defines for
// the module's components, asked for through the service locator. No code
// of the module implements it; a host offers it (zunhost: host/environment).
#pragma once

#include "zun/rtl/iobject.h"
#include "zun/rtl/string.h"

namespace zun {

struct IHostEnvironment : IObject {
  static constexpr iid_t kIid = 0x6dd4bcbb;

  // Writes `text` into `*expanded` with every "%Name%" replaced by the
  // variable's value; text outside percent signs is copied as it is. An
  // unknown variable (or a lone "%") answers 0x8000004c ("Not found") and
  // leaves `*expanded` as it was; null arguments answer 0x80000046.
  virtual result_t ExpandString(const char16_t* text, wstring_t* expanded) = 0;

 protected:
  ~IHostEnvironment() = default;
};

}  // namespace zun
