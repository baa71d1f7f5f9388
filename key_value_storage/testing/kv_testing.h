// Test helpers of the key/value storage: storages made through the module's
// own factories over the test services in a fresh directory, byte strings
// from text, the trace, and a raw SQLite connection of the test's own (the
// tests link libsqlite3; the module never does) to look at and change a
// database behind the storage's back.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "key_value_storage/factories/factory_getter.h"
#include "zun/key_value_storage/key_value_storage_factory.h"
#include "zun/rtl/fs/tests/fs_test_support.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::data_storage::testing {

inline Bytes B(std::string_view text) { return Bytes(text.begin(), text.end()); }
inline std::string S(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
inline wstring_t W(const std::u16string& text) { return wstring_t(std::u16string_view(text)); }

// Rows of text, NULL as "<null>".
using Rows = std::vector<std::vector<std::string>>;

// A connection of the test's own to a database file.
class RawDatabase {
 public:
  explicit RawDatabase(const std::string& path) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK)
        << path;
    sqlite3_busy_timeout(db_, 10000);
  }
  ~RawDatabase() { sqlite3_close(db_); }
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;

  Rows Query(const std::string& sql) {
    Rows rows;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(db_);
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const auto* text = sqlite3_column_text(statement, i);
        row.push_back(text ? reinterpret_cast<const char*>(text) : "<null>");
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
  }
  void Execute(const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << sql << ": " << (error ? error : "");
    sqlite3_free(error);
  }

 private:
  sqlite3* db_ = nullptr;
};

class KeyValueStorageTest : public zun::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    IObjectFactory* factory = nullptr;
    ASSERT_EQ(GetKeyValueStorageFactory(class_ids::kKeyValueStorageFileFactory, &factory), 0);
    ASSERT_EQ(factory->CreateInstance(&services, IKeyValueStorageFileFactory::kIid,
                                      reinterpret_cast<void**>(files.Out())),
              0);
  }
  void TearDown() override {
    files.reset();
    // Every object went, and gave back what it took.
    EXPECT_EQ(services.outstanding(), 0u);
    EXPECT_EQ(services.allocator.live_blocks(), 0);
    TempDirTest::TearDown();
  }

  std::string File(std::string_view name) const { return Path(name).string(); }

  // A storage on the file `name` of the test's directory.
  InterfacePtr<IKeyValueStorage> Open(std::string_view name) {
    InterfacePtr<IKeyValueStorage> storage;
    EXPECT_EQ(files->CreateStorage(W(Wide(name)), storage.Out()), 0) << Trace();
    return storage;
  }
  InterfacePtr<IKeyValueStorage> OpenInMemory(std::string_view name) {
    InterfacePtr<IKeyValueStorage> storage;
    EXPECT_EQ(files->OpenStorageInMemory(W(Wide(name)), storage.Out()), 0) << Trace();
    return storage;
  }

  // Key and value of every record, in record order.
  static std::vector<std::pair<std::string, std::string>> Records(IKeyValueStorage* storage) {
    std::vector<std::pair<std::string, std::string>> records;
    InterfacePtr<IKeyValueEnumerator> walk;
    EXPECT_EQ(storage->CreateEnumerator(walk.Out()), 0);
    if (!walk) return records;
    while (walk->Next() == 0) {
      Bytes key, value;
      EXPECT_EQ(walk->GetKey(&key), 0);
      EXPECT_EQ(walk->GetValue(&value), 0);
      records.emplace_back(S(key), S(value));
    }
    return records;
  }

  std::size_t TraceLines() const { return services.tracer.lines().size(); }
  bool Traced(std::string_view text) const { return services.tracer.Holds(text); }
  std::string Trace() const { return services.tracer.Dump(); }

  zun::testing::TestLocator services;
  InterfacePtr<IKeyValueStorageFileFactory> files;
};

}  // namespace zun::data_storage::testing
