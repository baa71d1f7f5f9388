// The self test: each built subsystem's main road through the module, one
// printed step at a time.
#pragma once

#include <string>

#include "zun/module.h"

namespace zunhost {

struct Module {
  zunGetObjectFactory_t get_factory;
  zunCanUnloadModule_t can_unload;
  const char* path;     // what a second host process loads
  const char* program;  // this program, which the self test starts again
  const char* data;     // "%Data%" of the host's environment service (UTF-8)
};

// "text of a result code" for printing.
std::string Text(zun::result_t code);

// 0 when every step succeeded. The self test's own trace goes through the
// module's rotating trace channel into `trace_dir` (a temporary directory,
// removed afterwards, when empty).
int SelfTest(const Module& module, const std::string& trace_dir);

// The second host process of the self test: serves its root's scheduler to
// the peer on the seqpacket socket `fd` until the peer closes it. 0 when it
// ended that way.
int ServeScheduler(const Module& module, int fd);

}  // namespace zunhost
