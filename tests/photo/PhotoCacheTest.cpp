#include "photo/PhotoCache.h"

#include <gtest/gtest.h>

#include <QFile>
#include <functional>

#include "tests/support/QtPrint.h"
#include "tests/support/TempFolder.h"

namespace {

QImage Bitmap(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::gray);
  return image;
}

// A linear image one pixel high of that width and native width.
ILinearImage Linear(int width, int nativeWidth) {
  return TLinearImage::Create(width, 1, nativeWidth, 1);
}

// Moves the file's last-write time by the seconds, keeping its bytes.
void Touch(const QString& path, int seconds) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  const QDateTime time = file.fileTime(QFileDevice::FileModificationTime);
  ASSERT_TRUE(file.setFileTime(time.addSecs(seconds), QFileDevice::FileModificationTime));
}

class PhotoCacheTest : public testing::Test {
 protected:
  QString Photo(const QString& name, const QByteArray& bytes = "raw data") {
    fDir.Write(name, bytes);
    return fDir.File(name);
  }
  // An entry of 100 bytes (a 5 x 5 preview) for a new file of that name.
  TPhotoCacheEntry* Add(const QString& name) {
    TPhotoCacheEntry* entry = fCache.GetEntry(Photo(name));
    fCache.SetPreview(*entry, Bitmap(5, 5), 0);
    return entry;
  }
  // Looks the file up, which makes its entry the most recently used.
  bool Holds(const QString& name) { return fCache.Find(fDir.File(name)) != nullptr; }

  TTempFolder fDir;
  TPhotoCache fCache{1000000};
};

// Find checks the file afresh each time: same size and last-write time, or the entry goes.
TEST_F(PhotoCacheTest, FindKeepsAnEntryOnlyWhileItsFileIsUnchanged) {
  const struct {
    const char* Name;
    std::function<void(const QString& path)> Change;
    bool Found;
  } cases[] = {
      {"unchanged", [](const QString&) {}, true},
      {"same size, new time", [](const QString& path) { Touch(path, 10); }, false},
      {"rewritten longer", [&](const QString&) { Photo("a.nef", "longer raw data"); }, false},
      {"deleted", [](const QString& path) { QFile::remove(path); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fCache.Clear();
    const QString path = Photo("a.nef");
    TPhotoCacheEntry* entry = fCache.GetEntry(path);
    ASSERT_EQ(fCache.GetEntry(path), entry);
    c.Change(path);
    EXPECT_EQ(fCache.Find(path), c.Found ? entry : nullptr);
    EXPECT_EQ(fCache.Count(), c.Found ? 1 : 0);
  }
}

// Paths are keys as they stand: another letter case names another file.
TEST_F(PhotoCacheTest, PathsDifferingInCaseAreTwoEntries) {
  TPhotoCacheEntry* lower = fCache.GetEntry(Photo("a.nef"));
  EXPECT_EQ(fCache.Find(fDir.File("A.NEF")), nullptr);
  TPhotoCacheEntry* upper = fCache.GetEntry(Photo("A.NEF"));
  EXPECT_NE(upper, lower);
  EXPECT_EQ(fCache.Find(fDir.File("a.nef")), lower);
  EXPECT_EQ(fCache.Count(), 2);
}

// An entry made for a missing file is dropped by the next lookup.
TEST_F(PhotoCacheTest, AnEntryOfAMissingFileIsDroppedWhenLookedUp) {
  const QString path = fDir.File("missing.nef");
  ASSERT_NE(fCache.GetEntry(path), nullptr);
  EXPECT_EQ(fCache.Count(), 1);
  EXPECT_EQ(fCache.Find(path), nullptr);
  EXPECT_EQ(fCache.Count(), 0);
}

// The least recently used unprotected entry goes first; with only the protected one left the
// cache stays over its budget.
TEST_F(PhotoCacheTest, TrimDeletesTheLeastRecentlyUsedAndNeverTheProtected) {
  Add("a.nef");
  Add("b.nef");
  Add("c.nef");
  EXPECT_EQ(fCache.Bytes(), 300);
  EXPECT_NE(fCache.Find(fDir.File("a.nef")), nullptr);  // a is now the most recent
  fCache.Protect(fDir.File("b.nef"));
  fCache.SetBudget(200);
  EXPECT_EQ(fCache.Count(), 2);
  EXPECT_FALSE(Holds("c.nef"));
  EXPECT_EQ(fCache.Budget(), 200);
  fCache.SetBudget(1);
  EXPECT_EQ(fCache.Count(), 1);
  EXPECT_TRUE(Holds("b.nef"));
  EXPECT_EQ(fCache.Bytes(), 100);
  // GetEntry adds without trimming; an explicit Trim does.
  Add("d.nef");
  EXPECT_EQ(fCache.Count(), 2);
  fCache.Trim();
  EXPECT_EQ(fCache.Count(), 1);
  EXPECT_TRUE(Holds("b.nef"));
}

// Protection belongs to the entry it was given for: a stale entry dropped by Find takes it along,
// so the next entry of that path is protected only after the next Protect.
TEST_F(PhotoCacheTest, ProtectionEndsWithAStaleEntry) {
  Add("a.nef");
  fCache.Protect(fDir.File("a.nef"));
  Add("b.nef");
  Touch(fDir.File("a.nef"), 10);
  EXPECT_EQ(fCache.Find(fDir.File("a.nef")), nullptr);
  Add("a.nef");
  EXPECT_TRUE(Holds("b.nef"));  // b is now the most recent
  fCache.SetBudget(100);
  EXPECT_TRUE(Holds("b.nef"));
  EXPECT_FALSE(Holds("a.nef"));

  Add("a.nef");
  fCache.Protect(fDir.File("a.nef"));
  fCache.Trim();
  EXPECT_TRUE(Holds("a.nef"));
  EXPECT_FALSE(Holds("b.nef"));
}

// Remove and Clear end the protection; an empty path protects nothing.
TEST_F(PhotoCacheTest, RemoveClearAndAnEmptyPathEndTheProtection) {
  const std::function<void()> unprotect[] = {[&] { fCache.Remove(fDir.File("a.nef")); },
                                             [&] { fCache.Clear(); },
                                             [&] { fCache.Protect(QString()); }};
  for (const auto& end : unprotect) {
    fCache.Clear();
    fCache.SetBudget(1000000);
    Add("a.nef");
    fCache.Protect(fDir.File("a.nef"));
    end();
    Add("a.nef");
    fCache.SetBudget(0);
    EXPECT_EQ(fCache.Count(), 0);
  }
}

TEST_F(PhotoCacheTest, BytesCountDecodedPixels) {
  TPhotoCacheEntry* entry = fCache.GetEntry(Photo("a.nef"));
  fCache.SetPreview(*entry, Bitmap(10, 10), 90);
  fCache.SetDeveloped(*entry, QImage(5, 4, QImage::Format_RGB32), fDir.File("dev.jpg"));
  fCache.SetLinear(*entry, TLinearImage::Create(4, 3, 8, 6));
  EXPECT_EQ(entry->Bytes(), 400 + 80 + 72);
  EXPECT_EQ(fCache.Bytes(), 552);
  EXPECT_EQ(entry->PreviewRotation(), 90);
  EXPECT_EQ(entry->DevelopedFile(), fDir.File("dev.jpg"));
  // A null bitmap empties its slot; the rotation follows every call.
  fCache.SetPreview(*entry, QImage(), 180);
  EXPECT_TRUE(entry->Preview().isNull());
  EXPECT_EQ(entry->PreviewRotation(), 180);
  EXPECT_EQ(fCache.Bytes(), 152);
}

// The levels are made once over the linear image, count once halved and go with the image.
TEST_F(PhotoCacheTest, LevelsGoWithTheLinearImage) {
  TPhotoCacheEntry* entry = fCache.GetEntry(Photo("a.nef"));
  EXPECT_EQ(entry->Levels(), nullptr);
  const ILinearImage linear = TLinearImage::Create(4, 2, 8, 4);
  fCache.SetLinear(*entry, linear);
  const std::shared_ptr<TLinearPyramid> levels = entry->Levels();
  ASSERT_NE(levels, nullptr);
  EXPECT_EQ(levels->Base(), linear);
  EXPECT_EQ(entry->Levels(), levels);
  EXPECT_EQ(entry->Bytes(), 48);
  levels->Fitting(2);
  EXPECT_EQ(entry->Bytes(), 48 + 12);
  fCache.SetLinear(*entry, linear);
  EXPECT_EQ(entry->Levels(), levels);
  fCache.SetLinear(*entry, TLinearImage::Create(8, 4, 8, 4));
  EXPECT_NE(entry->Levels(), levels);
  EXPECT_EQ(entry->Bytes(), 192);
}

// A linear image replaces the held one unless its scale is smaller by more than a millionth.
TEST_F(PhotoCacheTest, SetLinearNeverTradesAScaleDown) {
  const struct {
    const char* Name;
    ILinearImage Held, Offered;
    bool Replaced;
  } cases[] = {{"none held", nullptr, Linear(1, 2), true},
               {"half over full", Linear(2, 2), Linear(1, 2), false},
               {"full over half", Linear(1, 2), Linear(2, 2), true},
               {"equal", Linear(1, 2), Linear(1, 2), true},
               {"smaller within a millionth", Linear(1, 2), Linear(999999, 2000000), true},
               {"smaller", Linear(1, 2), Linear(499, 1000), false},
               {"null clears", Linear(2, 2), nullptr, true}};
  TPhotoCacheEntry* entry = fCache.GetEntry(Photo("a.nef"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fCache.SetLinear(*entry, nullptr);
    fCache.SetLinear(*entry, c.Held);
    fCache.SetLinear(*entry, c.Offered);
    EXPECT_EQ(entry->Linear(), c.Replaced ? c.Offered : c.Held);
  }
}

}  // namespace
