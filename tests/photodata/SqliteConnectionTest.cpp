/*
 * Runs the SQLite wrapper against real database files in temporary folders. Named settings are
 * checked and applied on Connect; after that, statements take their values by placeholder
 * position, and failures arrive as ESqliteError with SQLite's result codes. The fixture gives each
 * test a fresh database with one empty table, while the settings tests build their own connections
 * to see Connect fail.
 */
#include "photodata/SqliteConnection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "tests/support/TempFolder.h"

namespace {

TSqliteParams ParamsFor(const QString& file) {
  return {{"Database", file},
          {"OpenMode", "CreateUTF8"},
          {"JournalMode", "WAL"},
          {"ForeignKeys", "On"},
          {"BusyTimeout", "1000"}};
}

class SqliteConnection : public testing::Test {
 protected:
  void SetUp() override {
    fDb.Connect();
    fDb.ExecSQL(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT UNIQUE, n INTEGER, x REAL, b BLOB)");
  }
  TTempFolder fDir;
  // Must stay below fDir: its initialiser uses the folder, and members are destroyed in reverse
  // order, so the connection goes before the folder.
  TSqliteConnection fDb{ParamsFor(fDir.File("a.db"))};
};

TEST_F(SqliteConnection, BindsValuesToNamedPlaceholdersInOrderOfAppearance) {
  // The names do not matter, only where each placeholder first appears.
  fDb.ExecSQL("INSERT INTO t (n, name, x, b) VALUES (:zz, :aa, :mm, :bb)",
              {qint64(1) << 40, QString("caf\u00e9 ' ; DROP TABLE t"), 2.5, QByteArray("\0\1", 2)});
  // 1 << 40 does not fit 32 bits, so this also shows that integers pass through at full width.
  EXPECT_EQ(fDb.QueryInt("SELECT n FROM t"), qint64(1) << 40);
  EXPECT_EQ(fDb.QueryString("SELECT name FROM t WHERE n = :n", {qint64(1) << 40}),
            QString("caf\u00e9 ' ; DROP TABLE t"));
  EXPECT_EQ(fDb.QueryString("SELECT x FROM t"), "2.5");
  // The blob starts with a zero byte; a length of 2 shows it was not cut there as a C string would
  // be.
  EXPECT_EQ(fDb.QueryInt("SELECT length(b) FROM t WHERE typeof(b) = 'blob'"), 2);
  // A placeholder used twice takes one value.
  EXPECT_EQ(fDb.QueryInt("SELECT :v + :v", {21}), 42);
}

TEST_F(SqliteConnection, ScalarQueriesGiveZeroOrEmptyForNoRowAndNull) {
  // An empty QVariant is bound as NULL.
  fDb.ExecSQL("INSERT INTO t (name, n) VALUES (:name, :n)", {QVariant(), QVariant()});
  EXPECT_EQ(fDb.QueryInt("SELECT n FROM t"), 0);
  EXPECT_EQ(fDb.QueryString("SELECT name FROM t"), QString());
  // A missing row gives the same answer as NULL, so a caller who needs to tell them apart must ask
  // differently.
  EXPECT_EQ(fDb.QueryInt("SELECT n FROM t WHERE id = 99"), 0);
  EXPECT_EQ(fDb.QueryString("SELECT name FROM t WHERE id = 99"), QString());
}

TEST_F(SqliteConnection, QueryColumnKeepsRowOrder) {
  for (const char* name : {"b", "c", "a"})
    fDb.ExecSQL("INSERT INTO t (name) VALUES (:name)", {QString(name)});
  // The ids follow insertion, b, c, a, so descending order gives a, c, b, which sorting by name
  // would not.
  EXPECT_EQ(fDb.QueryColumn("SELECT name FROM t ORDER BY id DESC"), QStringList({"a", "c", "b"}));
  EXPECT_EQ(fDb.QueryColumn("SELECT name FROM t WHERE n > :n", {5}), QStringList());
}

TEST_F(SqliteConnection, EngineFailuresCarryTheResultCode) {
  fDb.ExecSQL("INSERT INTO t (name) VALUES ('x')");
  try {
    fDb.ExecSQL("INSERT INTO t (name) VALUES (:name)", {QString("x")});
    FAIL() << "no exception";
  } catch (const ESqliteError& error) {
    // The primary code is the low byte of the extended one: 2067 for the unique constraint, and
    // 2067 & 0xFF is 19.
    EXPECT_EQ(error.PrimaryCode(), SQLITE_CONSTRAINT);
    EXPECT_EQ(error.ResultCode(), SQLITE_CONSTRAINT_UNIQUE);
  }
  // The statement is usable again after a failure.
  fDb.ExecSQL("INSERT INTO t (name) VALUES (:name)", {QString("y")});
  EXPECT_EQ(fDb.QueryInt("SELECT count(*) FROM t"), 2);
  EXPECT_THROW(fDb.ExecSQL("SELECT nope FROM t"), ESqliteError);
}

TEST_F(SqliteConnection, RefusesWrongValueCountsAndSecondStatements) {
  EXPECT_THROW(fDb.ExecSQL("INSERT INTO t (name) VALUES (:name)"), ESqliteError);
  EXPECT_THROW(fDb.ExecSQL("INSERT INTO t (name) VALUES (:name)", {1, 2}), ESqliteError);
  EXPECT_THROW(fDb.ExecSQL("DELETE FROM t; DROP TABLE t"), ESqliteError);
  // The table still exists, so the second statement was not run.
  EXPECT_EQ(fDb.QueryInt("SELECT count(*) FROM sqlite_master WHERE name = 't'"), 1);
  // A closing semicolon followed by blanks does not count as a second statement.
  fDb.ExecSQL("DELETE FROM t;  ");
}

TEST_F(SqliteConnection, ManyDistinctStatementsRunBesideTheKeptOnes) {
  // The second round repeats the same 150 texts with another value, so a statement that is kept
  // must take the new one: for i = 7 the results are 7, then 8.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 150; ++i)
      ASSERT_EQ(fDb.QueryInt(QString("SELECT %1 + :n").arg(i), {round}), i + round);
  // This text already ran in the loop with a value; leaving the value out must raise, not reuse
  // the earlier one.
  EXPECT_THROW(fDb.QueryInt("SELECT 1 + :n"), ESqliteError);
  EXPECT_THROW(fDb.ExecSQL("INSERT INTO nowhere VALUES (1)"), ESqliteError);
  fDb.ExecSQL("INSERT INTO t (name) VALUES (:name)", {QString("still works")});
  EXPECT_EQ(fDb.QueryColumn("SELECT name FROM t"), QStringList("still works"));
}

TEST_F(SqliteConnection, AppliesTheNamedSettings) {
  // Asks the engine itself, so a setting that was accepted but not applied would show.
  EXPECT_EQ(fDb.QueryString("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(fDb.QueryInt("PRAGMA foreign_keys"), 1);
  EXPECT_EQ(fDb.QueryInt("PRAGMA busy_timeout"), 1000);
}

TEST(SqliteConnectionSettings, UnknownNamesAndWordsAreRefusedBeforeOpening) {
  TTempFolder dir;
  for (const TSqliteParams& params :
       {TSqliteParams{{"Database", dir.File("x.db")}, {"JournalMode", "WAL; DROP TABLE t"}},
        TSqliteParams{{"Database", dir.File("x.db")}, {"Colour", "Blue"}},
        TSqliteParams{{"Database", dir.File("x.db")}, {"BusyTimeout", "soon"}}, TSqliteParams{}}) {
    // Constructing with bad settings does not raise; the check comes in Connect. The last set is
    // empty and so names no database.
    TSqliteConnection db(params);
    EXPECT_THROW(db.Connect(), ESqliteError);
    EXPECT_FALSE(db.Connected());
  }
  EXPECT_FALSE(dir.Exists("x.db"));
}

TEST(SqliteConnectionSettings, ReadWriteDoesNotCreateAndNothingRunsWhileClosed) {
  TTempFolder dir;
  // ReadWrite opens only a file that exists, so the missing one gives SQLITE_CANTOPEN.
  TSqliteConnection db({{"Database", dir.File("missing.db")}, {"OpenMode", "ReadWrite"}});
  try {
    db.Connect();
    FAIL() << "no exception";
  } catch (const ESqliteError& error) {
    EXPECT_EQ(error.PrimaryCode(), SQLITE_CANTOPEN);
  }
  EXPECT_FALSE(dir.Exists("missing.db"));
  // After the failed Connect the object stays closed, and a query raises.
  EXPECT_THROW(db.QueryInt("SELECT 1"), ESqliteError);
}

}  // namespace
