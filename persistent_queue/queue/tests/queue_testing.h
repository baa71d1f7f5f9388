// Test helpers of the persistent queue: factories made through the getter
// over the test services with "%Data%" in a fresh directory, records from
// text, and a raw SQLite connection of the test's own (the tests link
// libsqlite3; the module never does) to look at the database.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/environment/host_environment.h"
#include "persistent_queue/queue/queue_getter.h"
#include "zun/persistent_queue/persistent_queue.h"
#include "zun/rtl/fs/tests/fs_test_support.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::persistent_queue::testing {

inline Bytes B(std::string_view text) { return Bytes(text.begin(), text.end()); }
inline std::string S(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The rows of `sql` on the database `path`, columns joined by "|".
inline std::vector<std::string> Query(const std::string& path, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  sqlite3_busy_timeout(db, 10000);
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
      << sql << ": " << sqlite3_errmsg(db);
  while (statement && sqlite3_step(statement) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const auto* text = sqlite3_column_text(statement, i);
      if (i) row += "|";
      row += text ? reinterpret_cast<const char*>(text) : "<null>";
    }
    rows.push_back(row);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

class QueueTest : public zun::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_EQ(zunhost::CreateHostEnvironment(Path("").parent_path().c_str(), &environment_), 0);
    services.more = environment_;
  }
  void TearDown() override {
    services.more = nullptr;
    environment_->Release();
    EXPECT_EQ(services.outstanding(), 0u) << Trace();
    EXPECT_EQ(services.allocator.live_blocks(), 0);
    TempDirTest::TearDown();
  }

  std::string Db() const { return Path("persistent_q.db").string(); }

  // A new factory on the directory's database; its creation's result in
  // `*status` when given.
  InterfacePtr<IPersistentQueueFactory> Factory(result_t* status = nullptr) {
    IObjectFactory* factory = nullptr;
    EXPECT_EQ(GetPersistentQueueFactory(class_ids::kPersistentQueueFactory, &factory), 0);
    InterfacePtr<IPersistentQueueFactory> made;
    const result_t r =
        factory->CreateInstance(&services, IPersistentQueueFactory::kIid, made.OutVoid());
    if (status)
      *status = r;
    else
      EXPECT_EQ(r, 0) << Trace();
    return made;
  }
  InterfacePtr<IQueueProducer> Producer(IPersistentQueueFactory* factory, const char* name,
                                        std::uint32_t limit = 0, result_t expected = 0) {
    InterfacePtr<IQueueProducer> producer;
    EXPECT_EQ(factory->CreateProducer(string_t(name), string_t(""), limit, producer.Out()),
              expected)
        << Trace();
    return producer;
  }
  InterfacePtr<IAckQueueConsumer> Consumer(IPersistentQueueFactory* factory, const char* name,
                                           result_t expected = 0) {
    InterfacePtr<IAckQueueConsumer> consumer;
    EXPECT_EQ(factory->CreateAckConsumer(string_t(name), string_t(""), consumer.Out()), expected)
        << Trace();
    return consumer;
  }
  // The size QueueInfoTable records for `table`, and the bytes it holds.
  std::string Sizes(const std::string& table) {
    const auto recorded = Query(Db(), "SELECT size FROM QueueInfoTable WHERE queueName = '" +
                                          table + "'");
    const auto stored = Query(Db(), "SELECT coalesce(sum(length(data)), 0) FROM \"" + table + "\"");
    return (recorded.empty() ? "<none>" : recorded[0]) + "/" + (stored.empty() ? "?" : stored[0]);
  }

  bool Traced(std::string_view text) const { return services.tracer.Holds(text); }
  std::string Trace() const { return services.tracer.Dump(); }

  zun::testing::TestLocator services;
  IServiceLocator* environment_ = nullptr;
};

}  // namespace zun::persistent_queue::testing
