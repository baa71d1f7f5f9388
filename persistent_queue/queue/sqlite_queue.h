// One persistent queue: its table of the queue database, a producer side
// that appends records and an acknowledging consumer side. Every operation
// is one "BEGIN IMMEDIATE" transaction on the connection that all queue
// objects of the table name share, under their shared queue lock. Made by
// the factory (sqlite_factory.h) on the module's heap.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "persistent_queue/connection/sqlite_connection.h"
#include "persistent_queue/queue/statement_holder.h"
#include "zun/persistent_queue/persistent_queue.h"
#include "zun/rtl/object.h"

namespace zun::persistent_queue {

class SqliteQueue final : public HeapObject<SqliteQueue, IAckQueueConsumer, IQueueProducer> {
 public:
  explicit SqliteQueue(IServiceLocator* locator) : services_(locator) {}

  // Creates the table when missing (CreateTable). `limit` in bytes, 0 for
  // none. Runs inside whatever transaction the connection has open.
  result_t Init(const std::string& table, std::uint32_t limit,
                std::shared_ptr<SqliteConnection> connection,
                std::shared_ptr<platform::CriticalSection> lock) noexcept;

  // Creates the queue table `table` unless it exists; throws SqliteException.
  static void CreateTable(SqliteConnection& connection, const std::string& table);

  result_t Pop(Bytes* data, std::int64_t* rowid) noexcept override;
  result_t Ack(const std::int64_t& rowid) noexcept override;
  result_t Revert(const std::int64_t& rowid) noexcept override;
  result_t Push(const Bytes& data) noexcept override;

 private:
  friend class Object<SqliteQueue, IAckQueueConsumer, IQueueProducer>;
  ~SqliteQueue();

  enum Slot : std::size_t {
    kInsert,
    kSelectOldest,
    kMarkTaken,
    kMarkUnread,
    kSelectLength,
    kDelete,
    kSelectSize,
    kAddSize,
    kSubtractSize,
    kSlotCount
  };
  // The statement of `slot`, prepared on first use.
  sqlite3_stmt* Statement(Slot slot);
  void Bind64(sqlite3_stmt* statement, int index, std::int64_t value, const char* message);

  ComponentHeader services_;
  std::shared_ptr<platform::CriticalSection> lock_;
  std::string table_;
  std::uint32_t limit_ = 0;
  std::shared_ptr<SqliteConnection> connection_;
  std::array<SharedStatement, kSlotCount> statements_;
};

}  // namespace zun::persistent_queue
