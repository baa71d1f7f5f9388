// The persistent queue's exception-to-result routine, for the catch-all
// handlers of its interface operations:
//
//   } catch (...) {
//     return DispatchExceptions(locator(), "Push");
//   }
//
// One trace line at level 300, then the result:
//   SystemException          "persistent_q\t[file:line] Push() " + text   its code
//   ResultCodeException (so  "Push() " + text                            its code
//     SqliteException too)                                         (0x8000004b)
//   std::exception           "persistent_q\t[file:line] Push() std::exception " + what
//                                                                  0x8000004b
//   anything else            "persistent_q\t[file:line] Push() Unknown exception"
//                                                                  0x8000004b
#pragma once

#include "zun/rtl/iobject.h"

namespace zun::persistent_queue {

// Call only inside a catch handler.
result_t DispatchExceptions(IServiceLocator* locator, const char* operation) noexcept;

}  // namespace zun::persistent_queue
