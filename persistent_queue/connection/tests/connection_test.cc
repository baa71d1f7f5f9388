// The queue's connection layer on real databases: opening, statements, the
// transaction guard, the queue's exception and the exception-to-result
// routine's lines.
#include <gtest/gtest.h>

#include <string>

#include "persistent_queue/connection/dispatch_exceptions.h"
#include "persistent_queue/connection/scoped_transaction.h"
#include "persistent_queue/connection/sqlite_connection.h"
#include "zun/rtl/fs/tests/fs_test_support.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/rtl/text_conversion.h"

namespace zun::persistent_queue {
namespace {

// GetDescription fills the string it is given and returns a reference to it, so out has to live
// until the narrowing is done.
std::string Description(const Exception& e) {
  wstring_t out;
  return Narrow(e.GetDescription(out).view()).c_str();
}

class ConnectionTest : public zun::testing::TempDirTest {
 protected:
  std::string File(const char* name) const { return Path(name).string(); }
  // The one value of a one-row query.
  static std::string Scalar(SqliteConnection& db, const char* sql) {
    auto statement = db.Prepare(sql, "prepare");
    EXPECT_EQ(SqliteConnection::Step(statement.get(), db), SQLITE_ROW) << sql;
    const auto* text = sqlite::Functions().sqlite3_column_text(statement.get(), 0);
    // SQL NULL comes back as a null pointer. Other text belongs to the statement and is copied
    // into the result before the statement is finalised on return.
    return text ? reinterpret_cast<const char*>(text) : "<null>";
  }
  std::string Trace() const { return services.tracer.Dump(); }

  // Connections and guards keep a bare pointer to this locator; as a fixture member it outlives
  // the locals of a test body.
  zun::testing::TestLocator services;
};

// The create flag makes a missing file but not a missing directory, so SQLite answers 14
// (SQLITE_CANTOPEN). The constructor passes no error text with that code, hence the empty
// parentheses in the description.
TEST_F(ConnectionTest, AnOpenInAMissingDirectoryFailsWithoutErrorText) {
  try {
    SqliteConnection db(File("missing/q.db"), &services, true, nullptr);
    FAIL() << "opened";
  } catch (const SqliteException& e) {
    EXPECT_EQ(e.code(), SQLITE_CANTOPEN);
    EXPECT_EQ(e.result(), results::kUnspecified);
    EXPECT_EQ(Description(e), "Failed to open DB: SQLite error: 14 ()");
  }
}

// The journal mode is stored in the database file, whereas synchronous belongs to the connection.
// The inner scope closes the configured connection, so the second one shows what the file alone
// has kept.
TEST_F(ConnectionTest, ConfigurationSetsTheWriteAheadLogInTheFile) {
  {
    SqliteConnection db(File("q.db"), &services, true, nullptr);
    EXPECT_EQ(Scalar(db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(Scalar(db, "PRAGMA synchronous"), "0");
    EXPECT_EQ(Scalar(db, "PRAGMA cache_size"), "128");
    // A statement with a row of its own is stepped over.
    db.Execute("PRAGMA journal_mode = WAL;");
  }
  // Opened without configuration: it still finds "wal", but synchronous is back at SQLite's
  // default 2 instead of the 0 set above.
  SqliteConnection plain(File("q.db"), &services, false, nullptr);
  EXPECT_EQ(Scalar(plain, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(Scalar(plain, "PRAGMA synchronous"), "2");
  EXPECT_TRUE(services.tracer.lines().empty()) << Trace();
}

// Covers both places where Execute can fail, told apart by the message. An unknown table is found
// while preparing; a duplicate key shows up when the prepared insert is stepped.
TEST_F(ConnectionTest, FailingStatementsThrowWithSqlitesText) {
  SqliteConnection db(File("q.db"), &services, false, nullptr);
  try {
    db.Execute("SELECT * FROM nowhere");
    FAIL();
  } catch (const SqliteException& e) {
    EXPECT_EQ(e.code(), SQLITE_ERROR);
    EXPECT_EQ(Description(e),
              "Failed to prepare non returning statement: SQLite error: 1 (no such table: "
              "nowhere)");
  }
  db.Execute("CREATE TABLE t (a INTEGER PRIMARY KEY)");
  db.Execute("INSERT INTO t VALUES (1)");
  try {
    db.Execute("INSERT INTO t VALUES (1)");
    FAIL();
  } catch (const SqliteException& e) {
    EXPECT_EQ(e.code(), SQLITE_CONSTRAINT);
    // rfind with position 0 can match just at the start, so a result of 0 means "begins with".
    // SQLite's own wording after the parenthesis is left open.
    EXPECT_EQ(Description(e).rfind("Failed to execute non returning statement: SQLite error: 19 (",
                                   0),
              0u);
  }
}

TEST_F(ConnectionTest, AGuardRollsBackUnlessItWasCommitted) {
  SqliteConnection db(File("q.db"), &services, true, nullptr);
  db.Execute("CREATE TABLE t (a)");
  {
    // This guard ends unmarked, so its destructor rolls the insert back and the count below is 0.
    ScopedTransaction transaction(&db, &services);
    db.Execute("INSERT INTO t VALUES (1)");
  }
  EXPECT_EQ(Scalar(db, "SELECT count(*) FROM t"), "0");
  {
    ScopedTransaction transaction(&db, &services);
    db.Execute("INSERT INTO t VALUES (2)");
    // The commit comes before the mark: if it threw, the guard would still be unmarked and would
    // roll back.
    db.Commit();
    transaction.MarkCommitted();
  }
  EXPECT_EQ(Scalar(db, "SELECT group_concat(a) FROM t"), "2");
  // A guard whose rollback fails (the transaction is gone) traces it.
  {
    ScopedTransaction transaction(&db, &services);
    // Committed but not marked, so the destructor sends a ROLLBACK that SQLite refuses.
    db.Commit();
  }
  // An ASSERT, because the next line reads element 0. The count of one also shows that the two
  // earlier guards traced nothing.
  ASSERT_EQ(services.tracer.lines().size(), 1u) << Trace();
  const auto line = services.tracer.lines()[0];
  EXPECT_EQ(line.level, 700u);
  EXPECT_EQ(line.text.rfind("persistent_q\t[scoped_transaction.cc:", 0), 0u) << line.text;
  EXPECT_NE(line.text.find("] ScopedTransaction::~ScopedTransaction() Rollback failed: "
                           "SqliteException - Failed to execute non returning statement: SQLite error: 1 "
                           "(cannot rollback - no transaction is active)"),
            std::string::npos)
      << line.text;
  // Nested begins are SQLite's error.
  ScopedTransaction outer(&db, &services);
  // The inner guard throws in its constructor and so never rolls back; the outer transaction is
  // left for its own guard to end.
  EXPECT_THROW(ScopedTransaction inner(&db, &services), SqliteException);
}

TEST(SqliteExceptionTest, Descriptions) {
  struct Case {
    int code;
    const char* message;
    const char* error;
    const char* description;
  };
  // An empty message drops the ": " in front of "SQLite error", while an empty error text keeps
  // its parentheses, as in "14 ()".
  const Case cases[] = {
      {5, "Failed to execute select statement", "database is locked",
       "Failed to execute select statement: SQLite error: 5 (database is locked)"},
      {1, "", "no such table: q", "SQLite error: 1 (no such table: q)"},
      {14, "Failed to open DB", "", "Failed to open DB: SQLite error: 14 ()"},
      {21, "Null blob pointer", "not an error", "Null blob pointer: SQLite error: 21 (not an error)"},
  };
  for (const Case& c : cases) {
    // The file and line given here do not show up in the description.
    const SqliteException e(c.code, c.message, c.error, "a/b.cc", 7);
    EXPECT_EQ(Description(e), c.description);
    EXPECT_STREQ(e.what(), "SqliteException");
    EXPECT_EQ(e.result(), results::kUnspecified);
    const SqliteException copy(e);
    EXPECT_EQ(Description(copy), c.description);
    EXPECT_EQ(copy.code(), c.code);
    // The clone is held through the base class, so the matching description shows that it kept the
    // derived type with its code and text.
    std::unique_ptr<Exception> clone(e.Clone());
    EXPECT_EQ(Description(*clone), c.description);
    // Catching it as SqliteException proves that Rethrow does not slice the object down to its
    // base.
    EXPECT_THROW(clone->Rethrow(), SqliteException);
  }
}

TEST(DispatchExceptionsTest, OneLineAndOneResultPerKind) {
  struct Case {
    // A plain function pointer is enough, since the lambdas below capture nothing.
    void (*raise)();
    const char* line_begins;
    const char* line_holds;
    result_t result;
  };
  // The expected beginning tells the handlers apart: result-code exceptions start straight with
  // the operation, the others with the tag and source location. The first and third rows keep the
  // exception's own code, the rest give kUnspecified.
  const Case cases[] = {
      {[] { throw SystemException("x.cc", 1, results::kNotFound, u"gone"); },
       "persistent_q\t[dispatch_exceptions.cc:", "] Push() SystemException - gone: 0x8000004c",
       results::kNotFound},
      {[] { throw SqliteException(5, "Failed to bind blob", "busy", "x.cc", 2); }, "Push() ",
       "Push() SqliteException - Failed to bind blob: SQLite error: 5 (busy)",
       results::kUnspecified},
      {[] { throw InvalidArgumentException("x.cc", 3, results::kInvalidArgument, u"name"); },
       "Push() ", "Push() InvalidArgumentException - name: 0x80000046",
       results::kInvalidArgument},
      {[] { throw std::runtime_error("boom"); }, "persistent_q\t[dispatch_exceptions.cc:",
       "] Push() std::exception boom", results::kUnspecified},
      {[] { throw 42; }, "persistent_q\t[dispatch_exceptions.cc:", "] Push() Unknown exception",
       results::kUnspecified},
  };
  for (const Case& c : cases) {
    // A new locator for each row keeps earlier lines out of the count below.
    zun::testing::TestLocator services;
    // No row expects 0, so a row whose exception never reached the handler would fail the
    // comparison.
    result_t r = 0;
    try {
      c.raise();
    } catch (...) {
      r = DispatchExceptions(&services, "Push");
    }
    EXPECT_EQ(r, c.result) << c.line_holds;
    const auto lines = services.tracer.lines();
    ASSERT_EQ(lines.size(), 1u) << c.line_holds;
    EXPECT_EQ(lines[0].level, 300u);
    EXPECT_EQ(lines[0].text.rfind(c.line_begins, 0), 0u) << lines[0].text;
    EXPECT_NE(lines[0].text.find(c.line_holds), std::string::npos) << lines[0].text;
  }
}

TEST(QuotedIdentifierTest, QuotesAreDoubled) {
  EXPECT_EQ(QuotedIdentifier("q1"), "\"q1\"");
  EXPECT_EQ(QuotedIdentifier("a\"b"), "\"a\"\"b\"");
  // The quote after x is doubled, so the semicolon and the rest stay part of one long identifier
  // instead of starting a new statement.
  EXPECT_EQ(QuotedIdentifier("x\"; DROP TABLE QueueInfoTable; --"),
            "\"x\"\"; DROP TABLE QueueInfoTable; --\"");
  // An empty name still gets its pair of quotes.
  EXPECT_EQ(QuotedIdentifier(""), "\"\"");
}

}  // namespace
}  // namespace zun::persistent_queue
