#include <gtest/gtest.h>

#include <QDir>
#include <QPlainTextEdit>

#include "app/FormMain.h"
#include "app/ShellDialogs.h"
#include "core/Settings.h"
#include "library/LibraryInfo.h"
#include "photodata/CatalogDb.h"
#include "photodata/DopFile.h"
#include "photodata/PhotoMarksStore.h"
#include "photodata/XmpFile.h"
#include "tests/app/AppTestKit.h"

namespace {

class MarksCommands : public TPhotoFolderTest {
 protected:
  void SetUp() override {
    TPhotoFolderTest::SetUp();
    OpenFolder({"a.nef", "b.nef", "c.nef"});
    AppSettings().Prefs().SetBool(PrefLibraryWriteXmp, true);
  }
  void TearDown() override {
    AppSettings().Prefs().SetBool(PrefLibraryWriteXmp, true);
    ShutdownMessageHook = nullptr;
    TMainWindowTest::TearDown();
  }
  TPhotoMarks Stored(const QString& path) {
    TMarksLoad load;
    return LoadPhotoMarks(path, load);
  }
  TXmpMarks StoredXmp(const QString& path) {
    TXmpMarks marks;
    EXPECT_TRUE(ReadXmpMarks(XmpFileFor(path), marks));
    return marks;
  }
  qint64 IndexedRating(const QString& path) {
    return fWindow->Db()->QueryInt(
        "SELECT coalesce(max(rating), -9) FROM photos WHERE folder = :folder AND file = :file",
        {fPhotos.Path(), QFileInfo(path).fileName()});
  }
  // The strip's marks of a cell, as its marks loader hands them over.
  void Loaded(int index, const TPhotoMarks& marks = {}) {
    fWindow->Strip()->SetMarks(fWindow->Strip()->PathAt(index), marks);
  }
};

}  // namespace

// A star on a photo that is not current goes into both sidecars and the index, once the strip
// has that photo's marks; before that the click does nothing.
TEST_F(MarksCommands, AStarOnAThumbnailIsSavedAndIndexed) {
  TFormMain& window = *fWindow;
  window.ShowPhotoMarks(Photo("a.nef"));
  window.StripMarkEdit(1, mfRating, 3);
  EXPECT_FALSE(QFile::exists(DopFileFor(Photo("b.nef"))));
  Loaded(1);
  window.StripMarkEdit(1, mfRating, 3);
  EXPECT_EQ(Stored(Photo("b.nef")).Rating, 3);
  EXPECT_TRUE(StoredXmp(Photo("b.nef")).HasRating);
  EXPECT_EQ(StoredXmp(Photo("b.nef")).Rating, 3);
  TPhotoMarks dopMarks;
  std::int64_t xmpTime = 0;
  EXPECT_EQ(LoadDopMarks(Photo("b.nef"), dopMarks, xmpTime), dlLoaded);
  EXPECT_EQ(dopMarks.Rating, 3);
  EXPECT_EQ(IndexedRating(Photo("b.nef")), 3);
  TPhotoMarks strip;
  ASSERT_TRUE(window.Strip()->MarksAt(1, strip));
  EXPECT_EQ(strip.Rating, 3);
  EXPECT_EQ(window.Info()->CurrentMarks().Rating, 0);  // the current photo's panel is untouched

  const struct {
    TMarkField Field;
    int Value;
  } cases[] = {{mfColor, int(mcGreen)}, {mfStatus, int(rsApproved)}, {mfRating, 0}};
  for (const auto& c : cases)
    window.StripMarkEdit(1, c.Field, c.Value);
  const TPhotoMarks last = Stored(Photo("b.nef"));
  EXPECT_EQ(last.Color, mcGreen);
  EXPECT_EQ(last.Status, rsApproved);
  EXPECT_EQ(last.Rating, 0);
  EXPECT_EQ(IndexedRating(Photo("b.nef")), 0);
}

// On the current photo the mark joins the editors' marks, so a notes edit in progress is saved
// with it, and the panel shows the result.
TEST_F(MarksCommands, AMarkOnTheCurrentPhotoKeepsPendingNotes) {
  TFormMain& window = *fWindow;
  window.ShowPhotoMarks(Photo("a.nef"));
  window.Info()->Notes()->setPlainText("half a thought");
  ASSERT_TRUE(window.Info()->NotesPending());
  window.StripMarkEdit(0, mfColor, int(mcRed));
  const TPhotoMarks stored = Stored(Photo("a.nef"));
  EXPECT_EQ(stored.Color, mcRed);
  EXPECT_EQ(stored.Notes, "half a thought");
  EXPECT_EQ(window.Info()->CurrentMarks().Color, mcRed);
}

// Marks read when a photo becomes current are shown and, when not empty, indexed; the tags in use
// are offered; the previous photo's pending notes are saved first.
TEST_F(MarksCommands, ShowingAPhotoReadsItsMarksAndSavesPendingNotes) {
  TPhotoMarks marks;
  marks.Rating = 4;
  marks.Tags = QStringList{"sea", "boat"};
  bool xmpWritten = false;
  SavePhotoMarks(Photo("c.nef"), marks, xmpWritten);
  TFormMain& window = *fWindow;
  window.ShowPhotoMarks(Photo("a.nef"));
  EXPECT_EQ(IndexedRating(Photo("a.nef")), -9);  // empty marks are not indexed
  window.Info()->Notes()->setPlainText("note for a");
  window.ShowPhotoMarks(Photo("c.nef"));
  EXPECT_EQ(Stored(Photo("a.nef")).Notes, "note for a");
  EXPECT_EQ(window.Info()->CurrentMarks().Rating, 4);
  EXPECT_EQ(IndexedRating(Photo("c.nef")), 4);
  EXPECT_EQ(window.Db()->QueryColumn("SELECT name FROM tags ORDER BY name"),
            QStringList({"boat", "sea"}));

  window.ShowPhotoMarks(QString());
  EXPECT_FALSE(window.Info()->Notes()->isEnabled());
}

// With the .xmp preference off the marks go only into the .dop and the skip note never shows;
// with it on, an unusable .xmp is left as it was and the note shows.
TEST_F(MarksCommands, TheXmpIsWrittenOnlyWhenWantedAndUsable) {
  TFormMain& window = *fWindow;
  const QByteArray broken = "<x:xmpmeta><rdf:RDF><unclosed";
  fPhotos.Write("c.xmp", broken);
  const struct {
    bool WriteXmp;
    const char* Photo;
    int Cell;
    bool XmpAfter;
    bool Skipped;
  } cases[] = {
      {false, "a.nef", 0, false, false},
      {false, "c.nef", 2, true, false},
      {true, "c.nef", 2, true, true},
      {true, "b.nef", 1, true, false},
  };
  for (const auto& c : cases) {
    AppSettings().Prefs().SetBool(PrefLibraryWriteXmp, c.WriteXmp);
    window.SetStatusKey("status.foldersRefreshed");
    Loaded(c.Cell);
    window.StripMarkEdit(c.Cell, mfRating, 2);
    EXPECT_EQ(Stored(Photo(c.Photo)).Rating, 2) << c.Photo;
    EXPECT_EQ(QFile::exists(XmpFileFor(Photo(c.Photo))), c.XmpAfter) << c.Photo;
    EXPECT_EQ(window.StatusText() == "The existing .xmp file cannot be read: it was left unchanged",
              c.Skipped)
        << c.Photo << " " << c.WriteXmp;
  }
  EXPECT_EQ(fPhotos.Read("c.xmp"), broken);
}

// A photo whose .dop comes from a newer format shows its marks read-only and takes no mark.
TEST_F(MarksCommands, ANewerDopIsReadOnly) {
  const QByteArray newer = R"({"format": 99, "meta": {"rating": 2}})";
  fPhotos.Write("b.nef.dop", newer);
  TFormMain& window = *fWindow;
  window.ShowPhotoMarks(Photo("b.nef"));
  EXPECT_EQ(window.Info()->CurrentMarks().Rating, 2);
  EXPECT_FALSE(window.Info()->Notes()->isEnabled());
  window.StripMarkEdit(1, mfRating, 5);
  window.MarksEdited();
  EXPECT_EQ(fPhotos.Read("b.nef.dop"), newer);
}

// A save that fails is reported in the status line, and the marks stay as last saved; at shut-down
// the window is going, so a pending note that cannot be saved is told in a message.
TEST_F(MarksCommands, AFailedSaveIsReportedAlsoAtShutDown) {
  TFormMain& window = *fWindow;
  window.ShowPhotoMarks(Photo("a.nef"));
  QDir().mkpath(fPhotos.File("a.nef.dop/blocked"));
  Loaded(0);
  window.StripMarkEdit(0, mfRating, 1);
  EXPECT_TRUE(window.StatusText().startsWith("Could not save the photo data: "))
      << window.StatusText().toStdString();
  EXPECT_EQ(window.Info()->CurrentMarks().Rating, 0);

  window.Info()->Notes()->setPlainText("last words");
  QStringList messages;
  ShutdownMessageHook = [&messages](const QString& fileName, const QString& text) {
    messages << fileName << text;
  };
  fWindow.reset();
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[0], "a.nef");
  EXPECT_TRUE(messages[1].startsWith("Could not save the photo data: "))
      << messages[1].toStdString();
}
