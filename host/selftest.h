// The self test: each built subsystem's main road through the module, one
// printed step at a time.
#pragma once

#include <string>

#include "zun/module.h"

namespace zunhost {

struct Module {
  zunGetObjectFactory_t get_factory;
  zunCanUnloadModule_t can_unload;
};

// "text of a result code" for printing.
std::string Text(zun::result_t code);

// 0 when every step succeeded. The self test's own trace goes through the
// module's rotating trace channel into `trace_dir` (a temporary directory,
// removed afterwards, when empty).
int SelfTest(const Module& module, const std::string& trace_dir);

}  // namespace zunhost
