// The persistent queue (class 0x6bbea5ca): named queues of byte records that
// survive a restart, kept in one SQLite database, "%Data%/persistent_q.db"
// as the host's environment service (IHostEnvironment) expands it, else
// "./persistent_q.db" (docs/formats/persistent_queue.md).
//
//   IPersistentQueueFactory* factory;   // CreateInstance of 0x6bbea5ca
//   IQueueProducer* producer;           // name "jobs", suffix "_v1"
//   factory->CreateProducer("jobs", "_v1", 0, &producer);
//   producer->Push(record);
//   IAckQueueConsumer* consumer;
//   factory->CreateAckConsumer("jobs", "_v1", &consumer);
//   consumer->Pop(&data, &rowid);       // taken: not handed out again ...
//   consumer->Ack(rowid);               // ... until acknowledged (deleted)
//
// A queue's table name is its name followed by its suffix ("ab" + "c" and
// "a" + "bc" are one queue). A record taken and not acknowledged comes back
// (unread) after the next start of a factory. A factory whose database was
// found damaged copies it to "persistent_q.db.bak" and starts a new one;
// the first producer and the first consumer of each table name then answer
// 0x20000001 instead of 0. Failures of the database answer 0x8000004b.
#pragma once

#include <cstdint>
#include <vector>

#include "zun/rtl/bytes.h"
#include "zun/rtl/iobject.h"
#include "zun/rtl/std_allocator.h"
#include "zun/rtl/string.h"

namespace zun {

// The consumer side of a queue.
struct IAckQueueConsumer : IObject {
  static constexpr iid_t kIid = 0x218626d5;

  // Takes the oldest unread record: its bytes replace `*data`, its row id
  // goes to `*rowid`. 1 ("False") when no record is unread (outputs
  // untouched).
  virtual result_t Pop(Bytes* data, std::int64_t* rowid) = 0;
  // Deletes the record (taken or not); 0x8000004b when there is none.
  virtual result_t Ack(const std::int64_t& rowid) = 0;
  // Makes a taken record unread again, before every later one; a row id
  // that is not there changes nothing and answers 0.
  virtual result_t Revert(const std::int64_t& rowid) = 0;

 protected:
  ~IAckQueueConsumer() = default;
};

// The producer side of a queue.
struct IQueueProducer : IObject {
  static constexpr iid_t kIid = 0x7c92a48c;

  // Appends a record. 1 ("False") for empty data, which is not stored;
  // 0x80000062 ("Out of space") when the bytes the queue holds would pass
  // the producer's limit.
  virtual result_t Push(const Bytes& data) = 0;

 protected:
  ~IQueueProducer() = default;
};

using QueueNames = std::vector<string_t, StdAllocator<string_t>>;

// The queues whose table names begin with the manager's name.
struct IQueueManager : IObject {
  static constexpr iid_t kIid = 0x02ff4a7c;

  // Deletes every record of the queue (name + suffix); a queue that does not
  // exist answers 0. The recorded size is corrected at the next start.
  virtual result_t PurgeQueue(const string_t& suffix) = 0;
  // The suffixes of every table whose name matches the manager's name under
  // SQLite's LIKE (case-insensitive for ASCII; "_" and "%" are wildcards),
  // in order of name; replaces `*queues`.
  virtual result_t EnumerateQueues(QueueNames* queues) = 0;

 protected:
  ~IQueueManager() = default;
};

struct IPersistentQueueFactory : IObject {
  static constexpr iid_t kIid = 0x03ed713c;

  // The consumer of the queue `name` + `suffix` (created when missing); an
  // empty table name (name and suffix both empty) answers 0x80000046.
  virtual result_t CreateAckConsumer(const string_t& name, const string_t& suffix,
                                     IAckQueueConsumer** consumer) = 0;
  // The producer of that queue, which is registered so that every start
  // repairs it; `sizeLimit` in bytes, 0 for none.
  virtual result_t CreateProducer(const string_t& name, const string_t& suffix,
                                  std::uint32_t sizeLimit, IQueueProducer** producer) = 0;
  virtual result_t CreateManager(const string_t& name, IQueueManager** manager) = 0;

 protected:
  ~IPersistentQueueFactory() = default;
};

namespace class_ids {
inline constexpr clsid_t kPersistentQueueFactory = 0x6bbea5ca;
}

namespace results {
// A factory answers it for the first producer and consumer of each table
// name after it recreated a damaged database.
inline constexpr result_t kQueueDatabaseRecreated = 0x20000001;
}  // namespace results

}  // namespace zun
