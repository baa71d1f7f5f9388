/*
 * Matches a class id against ThreadPool1 and ThreadManager and hands out the static factory of the
 * one that fits.
 */
#include "zun/source/system/threads/threads_factory.h"

#include "zun/rtl/static_factory.h"
#include "zun/source/system/threads/thread_manager.h"
#include "zun/source/system/threads/thread_pool1.h"

namespace zun::services {

result_t GetThreadsFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetFactoryOf<ThreadPool1, ThreadManager>(class_id, factory);
}

}  // namespace zun::services
