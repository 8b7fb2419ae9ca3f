/*
 * Tests the catalogue tables that hold each photo's rating, label, status and tags. The fixture
 * opens a fresh database in a temporary folder for each test, writes marks through the index
 * routines and reads the tables back with plain SQL, so the stored form is checked apart from the
 * routines' own answers. Two further groups work without the fixture: one calls the routines on a
 * database that was not opened, the other damages a finished file page by page and expects the
 * index to replace itself.
 */
#include "photodata/MarksIndex.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

#include "tests/photodata/MarksFixture.h"
#include "tests/support/TempFolder.h"

namespace {

// Compares primary result codes, so extended SQLite codes must be reduced to their primary part
// before they are passed in.
bool IsDamageCode(int primary) {
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

class MarksIndex : public testing::Test {
 protected:
  void SetUp() override { fDb.Open(); }
  // Looks the photo up by file name alone, so it suits only tests where that name occurs in one
  // folder.
  QString Row(const QString& file) {
    return fDb.Connection().QueryString(
        "SELECT folder || '|' || size || '|' || modified || '|' || rating || '|' || label || '|' "
        "|| status "
        "FROM photos WHERE file = :file",
        {file});
  }
  QStringList TagsOf(const QString& file) {
    return fDb.Connection().QueryColumn(
        "SELECT t.name FROM tags t JOIN photo_tags p ON p.tag_id = t.id JOIN "
        "photos f ON f.id = p.photo_id WHERE f.file = :file ORDER BY t.name",
        {file});
  }
  // The folder must be declared before the database: the database path is made from it, and
  // members are destroyed in reverse order, so the file is let go before its folder is removed.
  TTempFolder fDir;
  TCatalogDb fDb{fDir.File("c.db")};
};

TEST_F(MarksIndex, RecordsNormalisedMarksAndReplacesTagsOnTheSameRow) {
  // Marks are normalised on the way in: rating 9 is cut to 5, the comma and double blank in " sea,
  // sky" shrink to one space because a comma cannot be part of a tag, and "BEACH" merges with the
  // earlier "beach".
  IndexPhotoMarks(fDb, "/p", "a.nef",
                  Marks(9, mcAzure, rsRejected, {" sea,  sky", "beach", "BEACH"}), 123,
                  1700000000000);
  EXPECT_EQ(Row("a.nef"), "/p|123|1700000000000|5|5|4");
  EXPECT_EQ(TagsOf("a.nef"), QStringList({"beach", "sea sky"}));

  // The same folder and file again must update the row and replace its tags, not add to either.
  IndexPhotoMarks(fDb, "/p", "a.nef", Marks(2, mcNone, rsApproved, {"dunes"}), 124, 5);
  EXPECT_EQ(fDb.QueryInt("SELECT count(*) FROM photos"), 1);
  EXPECT_EQ(Row("a.nef"), "/p|124|5|2|0|1");
  EXPECT_EQ(TagsOf("a.nef"), QStringList("dunes"));
  EXPECT_EQ(fDb.QueryColumn("SELECT name FROM tags"),
            QStringList("dunes"));  // unused tags are gone

  // Empty marks keep the row, without tags.
  IndexPhotoMarks(fDb, "/p", "a.nef", TPhotoMarks::None(), 124, 5);
  EXPECT_EQ(Row("a.nef"), "/p|124|5|0|0|0");
  EXPECT_TRUE(UsedTags(fDb).isEmpty());
}

TEST_F(MarksIndex, PhotosAreKeyedByExactFolderAndFile) {
  IndexPhotoMarks(fDb, "/p", "a.nef", Marks(1, mcNone, rsUnset, {}), 1, 1);
  IndexPhotoMarks(fDb, "/p", "A.NEF", Marks(2, mcNone, rsUnset, {}), 1, 1);
  IndexPhotoMarks(fDb, "/P", "a.nef", Marks(3, mcNone, rsUnset, {}), 1, 1);
  EXPECT_EQ(fDb.QueryInt("SELECT count(*) FROM photos"), 3);
  // Only the exact spelling may go; a lookup that ignored case would also remove the row with
  // rating 1.
  ForgetPhoto(fDb, "/p", "A.NEF");
  EXPECT_EQ(fDb.QueryColumn("SELECT rating FROM photos ORDER BY rating"), QStringList({"1", "3"}));
}

TEST_F(MarksIndex, TagsDifferingInCaseShareTheFirstSpelling) {
  IndexPhotoMarks(fDb, "/p", "a.nef", Marks(0, mcNone, rsUnset, {"Sea"}), 1, 1);
  // "sea" finds the stored "Sea" and links to it, so two tag rows serve three links.
  IndexPhotoMarks(fDb, "/p", "b.nef", Marks(0, mcNone, rsUnset, {"sea", "sky"}), 1, 1);
  EXPECT_EQ(UsedTags(fDb), QStringList({"Sea", "sky"}));
  EXPECT_EQ(fDb.QueryInt("SELECT count(*) FROM tags"), 2);
}

TEST_F(MarksIndex, ForgettingTheLastCarrierDropsTheTag) {
  IndexPhotoMarks(fDb, "/p", "a.nef", Marks(0, mcNone, rsUnset, {"only", "shared"}), 1, 1);
  IndexPhotoMarks(fDb, "/p", "b.nef", Marks(0, mcNone, rsUnset, {"shared"}), 1, 1);
  ForgetPhoto(fDb, "/p", "a.nef");
  EXPECT_EQ(UsedTags(fDb), QStringList("shared"));
  EXPECT_EQ(fDb.QueryInt("SELECT count(*) FROM tags"), 1);
  EXPECT_EQ(fDb.QueryInt("SELECT count(*) FROM photo_tags"), 1);
  // Forgetting a photo that was never recorded must pass without an exception.
  ForgetPhoto(fDb, "/p", "missing.nef");
}

TEST_F(MarksIndex, UsedTagsMostUsedFirstThenByNameIgnoringCase) {
  // Carried by five photos, "mid" leads. "zeta" and "Alpha" tie at three, as the lower case
  // "alpha" counts for the first spelling, and the tie is settled by name.
  const QStringList counts[] = {{"zeta", "Alpha", "mid"},
                                {"zeta", "Alpha", "mid"},
                                {"zeta", "alpha", "mid"},
                                {"mid"},
                                {"mid"}};
  int n = 0;
  for (const QStringList& tags : counts)
    IndexPhotoMarks(fDb, "/p", QString("%1.nef").arg(n++), Marks(0, mcNone, rsUnset, tags), 1, 1);
  EXPECT_EQ(UsedTags(fDb), QStringList({"mid", "Alpha", "zeta"}));
}

TEST_F(MarksIndex, FailedWriteLeavesThePreviousRecord) {
  IndexPhotoMarks(fDb, "/p", "a.nef", Marks(3, mcRed, rsUnset, {"kept"}), 1, 1);
  // Added only after the first write, which it would refuse as well. The next write fails when it
  // links its tag, so the old row and the old tag can survive only if the whole write is undone as
  // one.
  fDb.ExecSQL(
      "CREATE TRIGGER refuse BEFORE INSERT ON photo_tags BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_THROW(IndexPhotoMarks(fDb, "/p", "a.nef", Marks(5, mcNone, rsUnset, {"new"}), 1, 1),
               ESqliteError);
  EXPECT_EQ(Row("a.nef"), "/p|1|1|3|2|0");
  EXPECT_EQ(UsedTags(fDb), QStringList("kept"));
}

TEST(MarksIndexClosed, EveryRoutineRaisesOnAClosedIndex) {
  TTempFolder dir;
  TCatalogDb db(dir.File("c.db"));
  EXPECT_THROW(IndexPhotoMarks(db, "/p", "a.nef", TPhotoMarks::None(), 1, 1), ECatalogDb);
  EXPECT_THROW(ForgetPhoto(db, "/p", "a.nef"), ECatalogDb);
  EXPECT_THROW(UsedTags(db), ECatalogDb);
}

// Damage that the open does not see (it reads the first page only) is found by the first statement
// that reads the damaged page: that statement fails, the index is set aside and a fresh one
// started, so the tag suggestions work again instead of failing at every use.
TEST(MarksIndexDamaged, DamagedPageReplacesTheIndexAtItsFirstFailingUse) {
  TTempFolder dir;
  const QString pristine = dir.File("pristine.db");
  QStringList pages;  // the root pages of every table and index, and the file's last page
  qint64 pageSize = 0;
  {
    TCatalogDb db(pristine);
    db.Open();
    TPhotoMarks marks;
    // Each of the 50 numbered tags lands on 8 photos and "sea" on all 400, which together with the
    // long folder name spreads the tables and indexes over many pages.
    for (int photo = 0; photo < 400; ++photo) {
      marks.Tags = {QStringLiteral("tag %1").arg(photo % 50), QStringLiteral("sea")};
      IndexPhotoMarks(db, QStringLiteral("/photos/a rather long folder name for more pages"),
                      QStringLiteral("IMG_%1.NEF").arg(photo), marks, photo, photo);
    }
    // Page 1 is left out because the open itself reads it, and damage there would be noticed too
    // early for this test.
    pages = db.QueryColumn("SELECT rootpage FROM sqlite_master WHERE rootpage > 1");
    pages.append(QString::number(db.QueryInt("PRAGMA page_count")));
    pageSize = db.QueryInt("PRAGMA page_size");
    db.Close();
  }
  // Guards against a list so short that the loop below would prove little.
  ASSERT_GE(pages.size(), 8);
  const QByteArray bytes = [&] {
    QFile file(pristine);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  for (const QString& page : pages) {
    SCOPED_TRACE(("page " + page).toStdString());
    QByteArray damaged = bytes;
    // Pages count from 1, so with a page size of 4096 page 3 starts at byte 8192. The first byte
    // of a b-tree page gives its type.
    damaged[(page.toLongLong() - 1) * pageSize] = char(0xFF);  // no b-tree page type
    const QString file = dir.File("c" + page + ".db");
    dir.Write("c" + page + ".db", damaged);

    TCatalogDb db(file);
    db.Open();
    TPhotoMarks marks;
    marks.Tags = {QStringLiteral("fresh")};
    int failures = 0;
    QStringList tags;
    // Both calls are repeated after a failure, since the replacement index starts empty and the
    // failed write is not carried over. The loop ends as soon as the new tag can be read back.
    for (int use = 0; use < 3 && !tags.contains("fresh"); ++use) {
      try {
        IndexPhotoMarks(db, QStringLiteral("/photos"), QStringLiteral("new.nef"), marks, 1, 1);
        tags = UsedTags(db);
      } catch (const ESqliteError& error) {
        ++failures;
        EXPECT_TRUE(IsDamageCode(error.PrimaryCode())) << error.Message().toStdString();
        // Recovery must be complete by the time the exception arrives, so that the caller can
        // simply try again on the same object.
        EXPECT_TRUE(db.Recovered());
        EXPECT_TRUE(db.IsOpen());
      }
    }
    // No failure is also fine: these few statements need not touch the damaged page.
    EXPECT_LE(failures, 1);
    EXPECT_TRUE(tags.contains("fresh"));
    if (db.Recovered()) {
      // The damaged file is kept whole under another name, so its size must match what was
      // written.
      QFile copy(db.DamagedCopy());
      ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
      EXPECT_EQ(copy.size(), damaged.size());
    }
  }
}

}  // namespace
