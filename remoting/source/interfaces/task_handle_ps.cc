/*
 * Builds the task handle's entry at compile time from its proxy and method table.
 */
#include "remoting/source/interfaces/task_handle_ps.h"

#include "remoting/source/interfaces/carried_interfaces.h"

namespace zun::remoting {

constinit const PSInterfaceEntry kTaskHandleEntry =
    marshal::kInterfaceEntry<TaskHandleProxy, task_handle_ps::Methods>;

}  // namespace zun::remoting
