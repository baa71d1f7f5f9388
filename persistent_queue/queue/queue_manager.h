// The queues whose table names begin with one name: purging one, listing
// them. Operations run on the factory's connection under the factory's
// lock. Made by the factory (sqlite_factory.h) on the module's heap.
#pragma once

#include <memory>
#include <string>

#include "persistent_queue/connection/sqlite_connection.h"
#include "zun/persistent_queue/persistent_queue.h"
#include "zun/rtl/object.h"

namespace zun::persistent_queue {

class QueueManager final : public HeapObject<QueueManager, IQueueManager> {
 public:
  explicit QueueManager(IServiceLocator* locator) : services_(locator) {}

  result_t Init(std::shared_ptr<SqliteConnection> connection,
                std::shared_ptr<platform::CriticalSection> lock, const std::string& prefix) noexcept;

  result_t PurgeQueue(const string_t& suffix) noexcept override;
  result_t EnumerateQueues(QueueNames* queues) noexcept override;

 private:
  friend class Object<QueueManager, IQueueManager>;
  ~QueueManager() = default;

  ComponentHeader services_;
  std::string prefix_;
  std::shared_ptr<SqliteConnection> connection_;
  std::shared_ptr<platform::CriticalSection> lock_;
};

}  // namespace zun::persistent_queue
