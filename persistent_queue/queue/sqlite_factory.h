// The persistent queue's factory (class 0x6bbea5ca): the queue database,
// checked (and, when damaged, backed up and made anew) once at creation and
// repaired at every start, and the queues and managers on it.
//
// At creation: integrity check, QueueInfoTable, then for every registered
// queue in one "BEGIN IMMEDIATE" transaction each: its table made when it
// is missing, taken records unread again and its size recounted. A
// registration no queue can have (a reserved name, a name taken by an index
// or a view) is skipped with a trace line. A damaged database (SQLite code
// 11 or 26, an integrity check that is not exactly one "ok") is copied to
// ".bak" (its "-wal" to ".bak-wal"), deleted with its "-wal" and "-shm",
// and created anew; the first producer and the first consumer of each table
// name then answer 0x20000001. Any other failure (busy past 10 s, disk
// full, cannot open) fails the creation with 0x8000004b and leaves the file
// alone.
//
// A producer's registration and the creation of its table are one
// "BEGIN IMMEDIATE" transaction, undone when the table cannot be made.
// Table names that SQLite or the queue keeps ("QueueInfoTable" and names
// beginning "sqlite_", ASCII letters in any case) are refused with
// 0x80000046.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "persistent_queue/connection/sqlite_connection.h"
#include "zun/persistent_queue/persistent_queue.h"
#include "zun/rtl/object.h"

namespace zun::persistent_queue {

class SqliteFactory final : public ServiceObject<SqliteFactory, IPersistentQueueFactory> {
 public:
  static constexpr clsid_t kClassId = class_ids::kPersistentQueueFactory;

  explicit SqliteFactory(IServiceLocator* locator) : ServiceObject(locator) {}
  // FinalConstruct: 0, 0x20000001 after a recreation, or the failure.
  result_t Construct() noexcept;

  result_t CreateAckConsumer(const string_t& name, const string_t& suffix,
                             IAckQueueConsumer** consumer) noexcept override;
  result_t CreateProducer(const string_t& name, const string_t& suffix, std::uint32_t sizeLimit,
                          IQueueProducer** producer) noexcept override;
  result_t CreateManager(const string_t& name, IQueueManager** manager) noexcept override;

 private:
  friend class Object<SqliteFactory, IPersistentQueueFactory>;
  friend class ServiceObject<SqliteFactory, IPersistentQueueFactory>;
  ~SqliteFactory() = default;

  struct QueueEntry {
    std::shared_ptr<platform::CriticalSection> lock;
    std::shared_ptr<SqliteConnection> connection;
    std::uint32_t flags = 0;  // bit 0: a producer was made, bit 1: a consumer
  };
  enum class Check { kOk, kDamaged, kFailed };

  result_t FinalConstruct();
  std::string GetDbPath();
  Check OpenAndCheck(const std::string& path);
  bool CheckIntegrity(SqliteConnection& db);
  void ReconcileQueues(SqliteConnection& db);
  void RecreateDatabase(const std::string& path);
  QueueEntry& GetOrCreateQueueEntry(const std::string& table);
  void RepairQueue(SqliteConnection& db, const std::string& name);
  // Inside the transaction that creates the queue's table.
  void RegisterQueue(SqliteConnection& db, const std::string& table);
  template <class I>
  result_t CreateQueue(const string_t& name, const string_t& suffix, std::uint32_t limit,
                       std::uint32_t role, I** out, const char* operation);

  std::shared_ptr<SqliteConnection> connection_;
  std::shared_ptr<platform::CriticalSection> factory_lock_;
  std::string path_;
  result_t startup_status_ = results::kOk;
  platform::CriticalSection creation_lock_;
  std::map<std::string, QueueEntry> registry_;
};

}  // namespace zun::persistent_queue
