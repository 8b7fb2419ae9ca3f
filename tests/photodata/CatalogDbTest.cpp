/*
 * Checks the catalog index against SQLite files in temporary folders. Helpers first leave a file
 * in a chosen state through a separate connection or by patching bytes; TCatalogDb then opens it,
 * and the outcome is read through its queries, from the raw file or with the sqlite3 shell. The
 * schema version decides what opening does: 1 is upgraded, 2 is current, 3 is refused with the
 * file untouched, and a damaged file is set aside for a fresh index. The last tests cover moving
 * and deleting an index together with its companion files.
 */
#include "photodata/CatalogDb.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "tests/support/TempFolder.h"

namespace {

// A database made the way another program version would have left it.
void MakeDatabase(const QString& file, int userVersion, const QStringList& statements,
                  const QString& journalMode = "WAL") {
  // The journal mode matters to the callers: WAL is recorded in the file header, so tests that
  // compare bytes choose the mode themselves.
  TSqliteConnection db({{"Database", file}, {"JournalMode", journalMode}});
  db.Connect();
  for (const QString& sql : statements)
    db.ExecSQL(sql);
  db.ExecSQL(QStringLiteral("PRAGMA user_version = %1").arg(userVersion));
  // Brings the log's pages into the main file, so a caller that reads or cuts that file finds the
  // whole content there. Without a write-ahead log this does nothing.
  db.ExecSQL("PRAGMA wal_checkpoint(TRUNCATE)");
}

// A sound index of this version, with its statements run on it afterwards.
void MakeIndex(const QString& file, const QString& journalMode, const QStringList& statements) {
  // The temporary is destroyed at the end of this statement, so the schema is in place before the
  // second connection opens the file in the requested mode.
  TCatalogDb(file).Open();
  TSqliteConnection db({{"Database", file}, {"JournalMode", journalMode}});
  db.Connect();
  for (const QString& sql : statements)
    db.ExecSQL(sql);
}

// Names starting with sqlite_ belong to SQLite itself, such as the automatic indexes behind UNIQUE
// constraints, and are left out. The type comes first in each entry, so indexes sort before
// tables.
QStringList SchemaNames(TCatalogDb& db) {
  return db.QueryColumn(
      "SELECT type || ' ' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY 1");
}

// Kept in the order SchemaNames sorts by, since the lists are compared whole. A table or index
// added to the schema needs its entry at the sorted place.
const QStringList Version2Names = {
    "index photo_tags_tag", "index photos_rating", "index photos_taken",
    "index versions_photo", "table info",          "table photo_tags",
    "table photos",         "table tags",          "table versions"};

// A file that cannot be opened reads as empty, the same as one of no length.
QByteArray ReadFile(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Asks the sqlite3 shell, a reader independent of our connection class.
QString Shell(const QString& file, const QString& sql) {
  // Needs the sqlite3 program on the search path. A failed run comes back as text, so the caller's
  // comparison fails and prints the shell's own error.
  QProcess shell;
  shell.start("sqlite3", {file, sql});
  if (!shell.waitForFinished(30000) || shell.exitCode() != 0)
    return "sqlite3 failed: " + shell.readAllStandardError();
  return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

TEST(CatalogDb, OpenCreatesFolderFileAndSchema) {
  TTempFolder dir;
  // Neither folder of this path exists yet, so opening has to create both.
  const QString file = dir.File("deep/er/Trips.db");
  TCatalogDb db(file);
  db.Open();
  ASSERT_TRUE(db.IsOpen());
  EXPECT_TRUE(db.WalActive());
  EXPECT_FALSE(db.Recovered());
  EXPECT_EQ(db.QueryInt("PRAGMA user_version"), CatalogDbVersion);
  EXPECT_EQ(SchemaNames(db), Version2Names);
  EXPECT_EQ(db.QueryColumn("SELECT key || '=' || value FROM info"),
            QStringList("created_by=Kelvo"));
  EXPECT_EQ(db.QueryInt("PRAGMA foreign_keys"), 1);
  EXPECT_EQ(db.QueryInt("PRAGMA busy_timeout"), CatalogDbBusyTimeoutMs);
  db.Open();  // nothing happens on an open index
  db.Close();
  // QFileInfo gives size 0 for a missing file too, so this also holds when closing removes the
  // log.
  EXPECT_FALSE(db.IsOpen());
  // The truncating checkpoint leaves the log empty, and another reader finds a sound file.
  EXPECT_EQ(QFileInfo(file + "-wal").size(), 0);
  EXPECT_EQ(Shell(file, "PRAGMA integrity_check; PRAGMA journal_mode; PRAGMA user_version;"),
            "ok\nwal\n2");
}

TEST(CatalogDb, Version1GainsTheStatusColumnAndKeepsItsRows) {
  TTempFolder dir;
  // MakeIndex builds the current schema first; dropping the column and setting the version back
  // then turns it into a version 1 file holding one row.
  const QString file = dir.File("c.db");
  // The first schema: photos without the review status.
  MakeIndex(file, "WAL",
            {"ALTER TABLE photos DROP COLUMN status", "PRAGMA user_version = 1",
             "INSERT INTO photos (folder, file, rating, label) VALUES ('/p', 'a.nef', 4, 2)"});
  TCatalogDb db(file);
  db.Open();
  EXPECT_FALSE(db.Recovered());
  EXPECT_EQ(db.QueryInt("PRAGMA user_version"), 2);
  // Rating 4, label 2 and the new status 0 join to "420". A NULL status would make the whole
  // result NULL, so this also shows that old rows get a value.
  EXPECT_EQ(db.QueryString("SELECT rating || label || status FROM photos WHERE file = 'a.nef'"),
            "420");
}

// Also a rollback-journal file, whose header a switch to the write-ahead log would rewrite.
TEST(CatalogDb, NewerSchemaIsRefusedAndLeftUnchanged) {
  for (const char* journal : {"WAL", "Delete"}) {
    SCOPED_TRACE(journal);
    TTempFolder dir;
    const QString file = dir.File("c.db");
    MakeDatabase(file, 3, {"CREATE TABLE future (x)"}, journal);
    const QByteArray before = ReadFile(file);
    TCatalogDb db(file);
    // The second attempt shows that a refusal leaves nothing behind that would let a later Open
    // through.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        db.Open();
        FAIL() << "no exception";
      } catch (const ECatalogDbTooNew& error) {
        EXPECT_TRUE(error.Message().contains("(schema 3, this one knows 2)"))
            << error.Message().toStdString();
      }
      EXPECT_FALSE(db.IsOpen());
    }
    // Closing after a refused Open is allowed and must not write to the file either, which is why
    // the bytes are compared only afterwards.
    db.Close();
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_FALSE(db.Recovered());
    if (QString(journal) == "Delete") {
      EXPECT_FALSE(dir.Exists("c.db-wal"));
    }
  }
}

// A rollback-journal index with the bytes at the offset overwritten.
void PatchIndex(const QString& file, qint64 offset, const QByteArray& bytes) {
  // The Delete journal keeps the row and schema in the main file, where the patch is applied. A
  // failed ASSERT below leaves only this helper; the calling test goes on.
  MakeIndex(file, "Delete", {"INSERT INTO photos (folder, file) VALUES ('/p', 'a.nef')"});
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.seek(offset));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// The make function gets a path in an empty folder and must leave a file there, since the test
// reads its bytes straight afterwards. The name labels the failures of its case. A patch replaces
// just the bytes given: the page size case writes 0x03E8, which is 1000 and no power of two, as
// SQLite requires.
struct TDamageCase {
  const char* name;
  std::function<void(const QString& file)> make;
};

// Each leaves something in place of the database that is set aside for a fresh index.
const TDamageCase DamageCases[] = {
    {"random bytes",
     [](const QString& file) {
       QByteArray bytes(8192, '\0');
       // A fixed seed gives the same bytes on every run, so a failure can be repeated.
       QRandomGenerator gen(7);
       for (char& b : bytes)
         b = char(gen.bounded(256));
       QFile f(file);
       f.open(QIODevice::WriteOnly);
       f.write(bytes);
     }},
    {"cut inside page 1",
     [](const QString& file) {
       MakeDatabase(file, 2, {"CREATE TABLE t (x)", "INSERT INTO t VALUES (randomblob(9000))"});
       // SQLite's file header takes 100 bytes, so only half of it is left.
       QFile(file).resize(50);
     }},
    {"negative schema version", [](const QString& file) { MakeDatabase(file, -1, {}); }},
    // Damage in the header of a rollback-journal file, which must be kept as it was found.
    {"not the magic text", [](const QString& file) { PatchIndex(file, 0, "SQLite format 4"); }},
    {"newer write format", [](const QString& file) { PatchIndex(file, 18, "\x03"); }},
    {"newer read format", [](const QString& file) { PatchIndex(file, 19, "\x03"); }},
    {"page size 1000", [](const QString& file) { PatchIndex(file, 16, "\x03\xE8"); }},
    {"payload fraction", [](const QString& file) { PatchIndex(file, 21, "\x10"); }},
    {"schema page", [](const QString& file) { PatchIndex(file, 100, "\xFF"); }},
    {"schema format 5",
     [](const QString& file) { PatchIndex(file, 44, QByteArray::fromHex("00000005")); }},
    {"schema format 0",
     [](const QString& file) { PatchIndex(file, 44, QByteArray::fromHex("00000000")); }},
    // Damage that SQLite reads without complaint, after which every statement on the lost
    // column fails.
    {"a column lost from the schema text",
     [](const QString& file) {
       // With writable_schema on, the stored CREATE TABLE text can be edited like any row. The
       // pages stay well formed, so opening has to notice the missing column itself.
       MakeIndex(file, "WAL",
                 {"PRAGMA writable_schema = ON",
                  "UPDATE sqlite_master SET sql = replace(sql, 'camera TEXT, ', '') "
                  "WHERE name = 'photos'"});
     }},
    {"tables in a file without schema version",
     [](const QString& file) { MakeDatabase(file, 0, {"CREATE TABLE info (key TEXT)"}); }},
};

TEST(CatalogDb, DamagedFileIsSetAsideAndAFreshIndexStarted) {
  for (const TDamageCase& c : DamageCases) {
    SCOPED_TRACE(c.name);
    TTempFolder dir;
    const QString file = dir.File("c.db");
    c.make(file);
    // Taken before Open, to compare with the copy that is set aside.
    const QByteArray damaged = ReadFile(file);
    // Leftover companions belong to the damaged file; taken for those of the fresh index, they
    // could spoil it.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
      dir.Write(QString("c.db") + suffix, "junk");

    TCatalogDb db(file);
    db.Open();
    EXPECT_TRUE(db.Recovered());
    // For example c.db.damaged-20240101-101010: eight digits, a hyphen, six digits.
    EXPECT_TRUE(QRegularExpression("^c\\.db\\.damaged-\\d{8}-\\d{6}$")
                    .match(QFileInfo(db.DamagedCopy()).fileName())
                    .hasMatch())
        << db.DamagedCopy().toStdString();
    EXPECT_EQ(ReadFile(db.DamagedCopy()), damaged);
    // Only the rollback journal is checked, because the fresh index, open in write-ahead mode, has
    // a -wal and -shm of its own.
    EXPECT_FALSE(dir.Exists("c.db-journal"));
    EXPECT_EQ(db.QueryInt("PRAGMA user_version"), 2);
    EXPECT_EQ(SchemaNames(db), Version2Names);
    // Uses the camera column, which one of the cases had lost.
    db.ExecSQL("INSERT INTO photos (folder, file, camera) VALUES ('/p', 'a.nef', 'Z 8')");
    EXPECT_EQ(db.QueryString("SELECT camera FROM photos"), "Z 8");
    db.Close();
    EXPECT_EQ(Shell(file, "PRAGMA integrity_check"), "ok");
    // The next start finds the fresh index sound.
    TCatalogDb again(file);
    again.Open();
    EXPECT_FALSE(again.Recovered());
    EXPECT_EQ(again.QueryString("SELECT camera FROM photos"), "Z 8");
  }
}

TEST(CatalogDb, ClosedIndexRefusesEveryStatement) {
  TTempFolder dir;
  TCatalogDb db(dir.File("c.db"));
  // FAIL returns from this lambda only, so the calls after a failing one are still tried. An
  // exception of an unrelated type is not caught here and ends the test.
  const auto expectNotOpen = [](const std::function<void()>& call) {
    try {
      call();
      FAIL() << "no exception";
    } catch (const ECatalogDb& error) {
      EXPECT_EQ(error.Message(), "The catalog index is not open");
    }
  };
  expectNotOpen([&] { db.ExecSQL("SELECT 1"); });
  expectNotOpen([&] { db.QueryInt("SELECT 1"); });
  expectNotOpen([&] { db.QueryString("SELECT 1"); });
  expectNotOpen([&] { db.QueryColumn("SELECT 1"); });
  // Stays false only if the transaction is refused before its body is called.
  bool ran = false;
  expectNotOpen([&] { db.InTransaction([&] { ran = true; }); });
  EXPECT_FALSE(ran);
  db.Close();
  // Neither the refused calls nor Close may create the file.
  EXPECT_FALSE(dir.Exists("c.db"));
}

TEST(CatalogDb, FailedTransactionRollsBackAndReportsItsOwnFailure) {
  TTempFolder dir;
  TCatalogDb db(dir.File("c.db"));
  db.Open();
  // The first insert is valid and the second breaks a foreign key, as no photo or tag 999 exists.
  // The count of 0 afterwards shows that the valid one was undone too.
  EXPECT_THROW(db.InTransaction([&] {
    db.ExecSQL("INSERT INTO photos (folder, file) VALUES (:folder, :file)",
               {QString("/p"), QString("a.nef")});
    db.ExecSQL("INSERT INTO photo_tags (photo_id, tag_id) VALUES (:photo, :tag)", {999, 999});
  }),
               ESqliteError);  // foreign keys are on
  EXPECT_EQ(db.QueryInt("SELECT count(*) FROM photos"), 0);
  // A second transaction succeeds only if the failed one is no longer open.
  db.InTransaction([&] { db.ExecSQL("INSERT INTO photos (folder, file) VALUES ('/p', 'b.nef')"); });
  EXPECT_EQ(db.QueryInt("SELECT count(*) FROM photos"), 1);
}

TEST(CatalogDb, WritesTakeTheWriteLockAtOnceWhileReadersGoOn) {
  TTempFolder dir;
  TCatalogDb db(dir.File("c.db"));
  db.Open();
  db.ExecSQL("INSERT INTO photos (folder, file) VALUES ('/p', 'a.nef')");
  // With a busy timeout of 0 the other connection is refused at once instead of waiting for the
  // lock.
  TSqliteConnection other({{"Database", dir.File("c.db")}, {"BusyTimeout", "0"}});
  other.Connect();
  // The other writer tries before this body has written anything, so the lock must come from the
  // start of the transaction. A deferred BEGIN would take it only at the first write and let the
  // other in.
  db.InTransaction([&] {
    try {
      other.ExecSQL("BEGIN IMMEDIATE");
      ADD_FAILURE() << "a second writer got in";
    } catch (const ESqliteError& error) {
      EXPECT_EQ(error.PrimaryCode(), SQLITE_BUSY);
    }
    db.ExecSQL("DELETE FROM photos");
    EXPECT_EQ(other.QueryInt("SELECT count(*) FROM photos"), 1);  // the log keeps the reader's view
  });
  // The transaction is committed by now, and a new read sees the deletion.
  EXPECT_EQ(other.QueryInt("SELECT count(*) FROM photos"), 0);
}

TEST(CatalogDb, DatabaseFileForReplacesTheExtension) {
  EXPECT_EQ(TCatalogDb::DatabaseFileFor("/data/catalogs/Trips 2024.json"),
            "/data/catalogs/Trips 2024.db");
  // The dot in the folder name is not an extension, so the suffix is appended to the file name.
  EXPECT_EQ(TCatalogDb::DatabaseFileFor("/data/v1.2/Trips"), "/data/v1.2/Trips.db");
}

TEST(CatalogDbFiles, MoveFilesCarriesCompanionsAndDamagedCopies) {
  TTempFolder dir;
  // Each file holds its own name, so its content later tells where it came from. The file ab.db
  // merely starts with the same letter and must stay.
  for (const char* name : {"a.db", "a.db-wal", "a.db.damaged-20240101-101010", "ab.db", "b.db-wal"})
    dir.Write(name, name);
  TCatalogDb::MoveFiles(dir.File("a.db"), dir.File("b.db"));
  EXPECT_EQ(dir.Read("b.db"), "a.db");
  EXPECT_EQ(dir.Read("b.db-wal"), "a.db-wal");  // an existing companion of the target is replaced
  EXPECT_EQ(dir.Read("b.db.damaged-20240101-101010"), "a.db.damaged-20240101-101010");
  EXPECT_FALSE(dir.Exists("a.db") || dir.Exists("a.db-wal") ||
               dir.Exists("a.db.damaged-20240101-101010"));
  EXPECT_TRUE(dir.Exists("ab.db"));

  // Names differing only in letter case go through ".rename".
  TCatalogDb::MoveFiles(dir.File("b.db"), dir.File("B.db"));
  EXPECT_EQ(dir.Read("B.db"), "a.db");
  EXPECT_EQ(dir.Read("B.db-wal"), "a.db-wal");
  // Capitals sort before small letters here. The full list also proves that no ".rename" file is
  // left over.
  EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files, QDir::Name),
            QStringList({"B.db", "B.db-wal", "B.db.damaged-20240101-101010", "ab.db"}));
}

TEST(CatalogDbFiles, DamagedCopyIsNeverReplaced) {
  TTempFolder dir;
  dir.Write("a.db.damaged-1", "a");
  dir.Write("b.db.damaged-1", "b");
  // No a.db is needed for this: the clash of the two damaged copies alone stops the move, and both
  // keep their content.
  EXPECT_THROW(TCatalogDb::MoveFiles(dir.File("a.db"), dir.File("b.db")), EInOutError);
  EXPECT_EQ(dir.Read("b.db.damaged-1"), "b");
  EXPECT_EQ(dir.Read("a.db.damaged-1"), "a");
}

TEST(CatalogDbFiles, DeleteAllFilesTakesDamagedCopiesButNotOtherIndexes) {
  TTempFolder dir;
  for (const char* name :
       {"a.db", "a.db-shm", "a.db-journal", "a.db.damaged-x", "ab.db", "b.db.damaged-x"})
    dir.Write(name, "x");
  // The plain delete takes the index and its companions but keeps damaged copies; DeleteAllFiles
  // below takes those as well.
  TCatalogDb::DeleteFiles(dir.File("a.db"));
  EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files, QDir::Name),
            QStringList({"a.db.damaged-x", "ab.db", "b.db.damaged-x"}));
  TCatalogDb::DeleteAllFiles(dir.File("a.db"));
  EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files, QDir::Name),
            QStringList({"ab.db", "b.db.damaged-x"}));
  // A folder that does not exist is no error.
  TCatalogDb::DeleteAllFiles(dir.File("missing/a.db"));
}

}  // namespace
