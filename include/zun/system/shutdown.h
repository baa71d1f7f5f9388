// The stop interface of objects that own threads or services: after Shutdown
// the object takes no new work, and Shutdown returns once what it ran has
// ended.
#pragma once

#include "zun/rtl/iobject.h"

namespace zun {

struct IShutdown : IObject {
  static constexpr iid_t kIid = 0xfe614bf3;
  // Runs once; later calls answer 0 at once.
  virtual result_t Shutdown() = 0;

 protected:
  ~IShutdown() = default;
};

}  // namespace zun
