// The proxy and stub of a task handle of a thread pool in another process.
#pragma once

#include "remoting/source/core/interface_bindings.h"
#include "zun/system/threads.h"

namespace zun::remoting {

namespace task_handle_ps {
using namespace marshal;
using Methods = MethodTable<
    ITaskHandle, Method<static_cast<result_t (ITaskHandle::*)()>(&ITaskHandle::Wait)>,
    Method<static_cast<result_t (ITaskHandle::*)(std::uint32_t)>(&ITaskHandle::Wait), In<U32>>,
    Method<&ITaskHandle::Cancel>>;
}  // namespace task_handle_ps

class TaskHandleProxy final
    : public marshal::InterfaceProxy<TaskHandleProxy, task_handle_ps::Methods> {
 public:
  result_t Wait() noexcept override { return Call<0>(); }
  // WaitFor on the wire.
  result_t Wait(std::uint32_t timeout_ms) noexcept override { return Call<1>(timeout_ms); }
  result_t Cancel() noexcept override { return Call<2>(); }
};

}  // namespace zun::remoting
