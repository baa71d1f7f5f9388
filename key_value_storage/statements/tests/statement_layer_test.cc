// The statement layer on a database of its own in memory.
#include <gtest/gtest.h>

#include <string>

#include "platform/sqlite/binding_testing.h"
#include "key_value_storage/statements/sqlite_status.h"
#include "key_value_storage/statements/statement_layer.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::data_storage {
namespace {

// Opens up the protected constructor and connection holder, so a test can have a layer without the
// storage object and its factory.
class Layer : public StatementLayer {
 public:
  explicit Layer(ITracer* tracer) : StatementLayer(tracer) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite::Functions().sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    // Handed over even when the open failed, because SQLite may return a handle then too, and it
    // still has to be closed.
    connection_holder().reset(db);
  }
  // A count from the first column of `sql`'s first row.
  sqlite3_int64 Number(const char* sql) {
    // The number is read while the statement stands on its row; the holder finalises it on return.
    StatementHolder statement = PrepareOnce(sql);
    EXPECT_TRUE(Step(statement.get()));
    return safe_sqlite3::safe_sqlite3_column_int64(statement.get(), 0);
  }
};

class StatementLayerTest : public ::testing::Test {
 protected:
  // The result code of what `body` threw, and its message.
  template <class Body>
  std::pair<result_t, std::string> Thrown(Body&& body) {
    // The message is narrowed character by character, which suits the plain ASCII texts compared
    // here. A body that throws nothing gives a text no test expects, so the comparison fails
    // visibly.
    try {
      body();
    } catch (const ResultCodeException& e) {
      return {e.result(), std::string(e.message().begin(), e.message().end())};
    }
    return {0, "nothing thrown"};
  }
  std::string LastLine() const { return tracer.last(); }

  // Declared before the layer, which keeps a pointer to it: members are destroyed in reverse
  // order, so the tracer goes last.
  zun::testing::TestTracer tracer;
  Layer layer{&tracer};
};

TEST(ResultFromSqliteStatusTest, ByThePrimaryCode) {
  // The extended codes show the masking: SQLITE_CORRUPT_VTAB is 267, and 267 & 0xff is 11, while
  // SQLITE_LOCKED_SHAREDCACHE is 262 and comes down to 6, which has no case of its own.
  const struct {
    int status;
    result_t result;
  } cases[] = {
      {SQLITE_OK, 0},
      {SQLITE_CORRUPT, results::kBasesCorrupted},
      {SQLITE_NOTADB, results::kBasesCorrupted},
      {SQLITE_CORRUPT_VTAB, results::kBasesCorrupted},  // an extended code of 11
      {SQLITE_FULL, results::kUnspecified},
      {SQLITE_BUSY, results::kUnspecified},
      {SQLITE_LOCKED_SHAREDCACHE, results::kUnspecified},
      {SQLITE_MISUSE, results::kUnspecified},
  };
  for (const auto& c : cases) EXPECT_EQ(ResultFromSqliteStatus(c.status), c.result) << c.status;
}

TEST_F(StatementLayerTest, ExecuteOnceRunsEveryStatementOfTheText) {
  // Covers a gap of mixed white space between statements, no gap at all, and white space after the
  // last semicolon, which must not be prepared as a fourth statement.
  layer.ExecuteOnce("CREATE TABLE t (x);  \n\tINSERT INTO t VALUES (1);INSERT INTO t VALUES (2) ;  \n");
  EXPECT_EQ(layer.Number("SELECT count(*) FROM t"), 2);
  // White space alone never reaches Prepare; the comment below does, yields no statement and ends
  // the loop. Neither may leave a trace line.
  layer.ExecuteOnce("  \t\n");
  layer.ExecuteOnce("-- a comment alone");
  EXPECT_EQ(tracer.lines().size(), 0u);
}

TEST_F(StatementLayerTest, AFailedPreparationLeavesItsSlotEmpty) {
  // No table yet: the statement cannot be prepared.
  const auto [result, message] = Thrown([&] { layer.GetStatement(Statement::kFetchKey); });
  EXPECT_EQ(result, results::kUnspecified);
  EXPECT_EQ(message, "result");
  EXPECT_EQ(LastLine(), "SQLite error: sqlite3_prepare_v2 failed; returned 1");
  layer.ExecuteOnce("CREATE TABLE storage (id INTEGER PRIMARY KEY, keyhash, keylob, valuelob)");
  sqlite3_stmt* statement = layer.GetStatement(Statement::kFetchKey);
  ASSERT_NE(statement, nullptr);
  // The same pointer twice shows that the second call took the statement from its slot.
  EXPECT_EQ(layer.GetStatement(Statement::kFetchKey), statement);
}

TEST_F(StatementLayerTest, AFetchOfAMissingRecordIsNotFound) {
  // An INTEGER PRIMARY KEY is the rowid itself, so this record has index 3. Its key x'6b' is "k"
  // and its value is NULL.
  layer.ExecuteOnce(
      "CREATE TABLE storage (id INTEGER PRIMARY KEY, keyhash, keylob, valuelob);"
      "INSERT INTO storage VALUES (3, 0, x'6b', NULL)");
  Bytes out;
  layer.FetchKey(3, out);
  EXPECT_EQ(std::string(out.begin(), out.end()), "k");
  // Makes `out` hold "kx", so the empty result below proves that a NULL clears old content.
  out.push_back('x');
  layer.FetchValue(3, out);
  EXPECT_TRUE(out.empty());
  const auto [result, message] = Thrown([&] { layer.FetchKey(4, out); });
  EXPECT_EQ(result, results::kNotFound);
  EXPECT_EQ(message, "Step(get)");
  // The statement was reset: the record is found again at once.
  layer.FetchKey(3, out);
  EXPECT_EQ(out.size(), 1u);
}

// The function table holds plain function pointers, which cannot capture, so the status to answer
// travels through a global.
int g_status = 0;
int FixedStatus(sqlite3_stmt*) { return g_status; }

TEST_F(StatementLayerTest, EveryFailingStepThrowsAfterOneLine) {
  // SQLITE_LOCKED has no row here: a fixed answer of it would send Step into its wait instead of
  // to the throw. SQLITE_IOERR_WRITE is 778, that is 10 + 3 * 256: the line shows the full status,
  // while the result follows the primary code 10.
  const struct {
    int status;
    result_t result;
    const char* line;
  } cases[] = {
      {SQLITE_CORRUPT, results::kBasesCorrupted, "SQLite error: 11"},
      {SQLITE_NOTADB, results::kBasesCorrupted, "SQLite error: 26"},
      {SQLITE_FULL, results::kUnspecified, "SQLite error: 13"},
      {SQLITE_BUSY, results::kUnspecified, "SQLite error: 5"},
      {SQLITE_IOERR_WRITE, results::kUnspecified, "SQLite error: 778"},
  };
  // Prepared before the step entry is replaced; the statement is never really run, as FixedStatus
  // ignores it.
  StatementHolder statement = layer.PrepareOnce("SELECT 1");
  sqlite::testing::ScopedEmptyEntries seam(false);
  seam.Replace(&sqlite::SqliteFunctionTable::sqlite3_step, &FixedStatus);
  for (const auto& c : cases) {
    g_status = c.status;
    const std::size_t before = tracer.lines().size();
    const auto [result, message] = Thrown([&] { layer.Step(statement.get()); });
    EXPECT_EQ(result, c.result) << c.status;
    EXPECT_EQ(message, "result");
    EXPECT_EQ(tracer.lines().size(), before + 1);
    EXPECT_EQ(LastLine(), c.line);
  }
  g_status = SQLITE_ROW;
  EXPECT_TRUE(layer.Step(statement.get()));
  g_status = SQLITE_DONE;
  EXPECT_FALSE(layer.Step(statement.get()));

  // An empty entry: the orderly failure of an exception inside SQLite.
  seam.Empty(&sqlite::SqliteFunctionTable::sqlite3_step);
  // The code in the line is 0xC0000005, the Windows access violation, written in decimal.
  const auto [result, message] = Thrown([&] { layer.Step(statement.get()); });
  EXPECT_EQ(result, results::kUnspecified);
  EXPECT_EQ(LastLine(), "Exception in SQLite:  Exception code 3221225477");
}

TEST_F(StatementLayerTest, TheCallCheckCarriesTheTextOfTheCall) {
  layer.CheckCall({SQLITE_OK, 0}, u"fine");
  EXPECT_EQ(tracer.lines().size(), 0u);
  auto [result, message] = Thrown([&] { layer.CheckCall({SQLITE_RANGE, 0}, u"bind(get, 9)"); });
  EXPECT_EQ(result, results::kUnspecified);
  EXPECT_EQ(message, "bind(get, 9)");
  EXPECT_EQ(LastLine(), "SQLite error: 25");
  // Assigns to the two names bound above, which works because they were declared without const.
  std::tie(result, message) =
      Thrown([&] { layer.CheckCall({safe_sqlite3::kSqliteException, 0xC0000005u}, u"call"); });
  EXPECT_EQ(result, results::kUnspecified);
  EXPECT_EQ(message, "call");
  EXPECT_EQ(LastLine(), "Exception in SQLite:  Exception code 3221225477");
}

}  // namespace
}  // namespace zun::data_storage
