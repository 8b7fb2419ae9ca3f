#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>

#include "app/EditSessionCache.h"
#include "app/FormMain.h"
#include "controls/ContextMenu.h"
#include "core/Settings.h"
#include "engine/EditSession.h"
#include "engine/GeometrySettings.h"
#include "photodata/CatalogDb.h"
#include "photodata/DopFile.h"
#include "photodata/PhotoMarksStore.h"
#include "photodata/XmpFile.h"
#include "tests/app/AppTestKit.h"
#include "tests/support/WriteFaults.h"

namespace {

const TEditChanges Exposure = {TEditChange::Number("g.exposure", 1.5)};

class PhotoCommands : public TPhotoFolderTest {
 protected:
  void SetUp() override {
    TPhotoFolderTest::SetUp();
    OpenFolder({"a.nef", "b.nef", "c.nef"});
  }
  // The edits the photo's .dop holds now.
  IEditState StoredEdit(const QString& path) {
    IEditState state;
    LoadDopEdit(path, state);
    return state ? state : EmptyEditState();
  }
  void WriteEdit(const char* name, const TEditChanges& changes) {
    SaveDopEdit(Photo(name), EmptyEditState()->Apply(changes));
  }
  QString FolderLine() { return fWindow->findChild<QLabel*>("LabelFolder")->text(); }
};

}  // namespace

// A photo's session comes from the cache, else from its .dop: an unreadable one is no edit, one
// of a newer format is kept read-only.
TEST_F(PhotoCommands, SessionForReadsTheDopOnce) {
  fPhotos.Write("b.nef.dop", "{ not json");
  fPhotos.Write("c.nef.dop", R"({"format": 99, "edit": {"g.exposure": 2}})");
  WriteEdit("a.nef", Exposure);
  const struct {
    const char* Name;
    int Keys;
    bool ReadOnly;
  } cases[] = {{"a.nef", 1, false}, {"b.nef", 0, false}, {"c.nef", 1, true}};
  for (const auto& c : cases) {
    TEditSession* session = fWindow->SessionFor(Photo(c.Name));
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->State()->Count(), c.Keys) << c.Name;
    EXPECT_EQ(session->ReadOnly(), c.ReadOnly) << c.Name;
    EXPECT_FALSE(session->Modified());
    EXPECT_EQ(fWindow->SessionFor(Photo(c.Name)), session);
  }
  EXPECT_EQ(fWindow->Sessions()->Count(), 3);
}

// A photo that is not bound is written at once; a read-only one takes nothing; a write that fails
// is reported to the caller and in the status line, and the session stays modified.
TEST_F(PhotoCommands, ApplyChangesToWritesOtherPhotosAtOnce) {
  TFormMain& window = *fWindow;
  QString error = "stale";
  EXPECT_TRUE(
      window.ApplyChangesTo(Photo("a.nef"), Exposure, "develop.edit.rotateRight", {}, &error));
  EXPECT_TRUE(error.isEmpty());
  EXPECT_EQ(StoredEdit(Photo("a.nef"))->Num("g.exposure", 0), 1.5);
  EXPECT_FALSE(window.SessionFor(Photo("a.nef"))->Modified());
  EXPECT_FALSE(window.ApplyChangesTo(Photo("a.nef"), Exposure, "develop.edit.rotateRight", {}));

  const QByteArray newer = R"({"format": 99})";
  fPhotos.Write("b.nef.dop", newer);
  EXPECT_FALSE(
      window.ApplyChangesTo(Photo("b.nef"), Exposure, "develop.edit.rotateRight", {}, &error));
  EXPECT_EQ(fPhotos.Read("b.nef.dop"), newer);

  QDir().mkpath(fPhotos.File("c.nef.dop/blocked"));
  EXPECT_TRUE(
      window.ApplyChangesTo(Photo("c.nef"), Exposure, "develop.edit.rotateRight", {}, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(window.StatusText(), "The edits could not be saved: " + error);
  EXPECT_TRUE(window.SessionFor(Photo("c.nef"))->Modified());

  TEditSnapshot snapshot;
  snapshot.Groups = DefaultCopyGroups;
  EXPECT_TRUE(window.ApplyEditsTo(Photo("a.nef"), snapshot, "menu.pasteEdits", {}, &error));
  EXPECT_TRUE(StoredEdit(Photo("a.nef"))->IsEmpty());
}

// Revert removes every key as one step; with nothing to remove it says so, and when the write
// fails the failure stays in the status line instead of a report of success.
TEST_F(PhotoCommands, RevertRemovesAllEditsAsOneStep) {
  TFormMain& window = *fWindow;
  WriteEdit("a.nef", {TEditChange::Number("g.exposure", 1), TEditChange::Number("g.rot90", 1)});
  window.PhotoRevert(Photo("a.nef"));
  EXPECT_TRUE(StoredEdit(Photo("a.nef"))->IsEmpty());
  EXPECT_EQ(window.StatusText(),
            QString::fromUtf8("Edits of “a.nef” removed: back to the original"));
  TEditSession* session = window.SessionFor(Photo("a.nef"));
  EXPECT_EQ(session->History().UndoCount(), 1);
  QString key;
  QStringList args;
  ASSERT_TRUE(session->UndoLabel(key, args));
  EXPECT_EQ(key, "filmstrip.menu.revert");
  EXPECT_TRUE(args.isEmpty());

  window.PhotoRevert(Photo("b.nef"));
  EXPECT_EQ(window.StatusText(), "This photo has no edits");

  WriteEdit("c.nef", Exposure);
  window.SessionFor(Photo("c.nef"));
  {
    TFileSizeLimit full(0);  // the disk is full
    window.PhotoRevert(Photo("c.nef"));
  }
  EXPECT_TRUE(window.StatusText().startsWith("The edits could not be saved: "))
      << window.StatusText().toStdString();
  EXPECT_EQ(StoredEdit(Photo("c.nef"))->Num("g.exposure", 0), 1.5);
}

// A quarter turn either way is one step on the photo's geometry, written at once, without a
// status line.
TEST_F(PhotoCommands, RotateTurnsTheStoredGeometry) {
  TFormMain& window = *fWindow;
  const QString before = window.StatusText();
  const struct {
    bool Clockwise;
    int Rot90;
    const char* Label;
  } steps[] = {{true, 1, "develop.edit.rotateRight"},
               {true, 2, "develop.edit.rotateRight"},
               {false, 1, "develop.edit.rotateLeft"},
               {false, 0, "develop.edit.rotateLeft"},
               {false, 3, "develop.edit.rotateLeft"}};
  for (const auto& s : steps) {
    window.PhotoRotate(Photo("b.nef"), s.Clockwise);
    EXPECT_EQ(GeometrySettingsFromState(StoredEdit(Photo("b.nef")), {}).Rot90, s.Rot90);
    QString key;
    QStringList args;
    window.SessionFor(Photo("b.nef"))->UndoLabel(key, args);
    EXPECT_EQ(key, s.Label);
  }
  EXPECT_EQ(window.StatusText(), before);
}

// The menu offers Revert only for a photo with edits and runs the command picked on that photo.
TEST_F(PhotoCommands, TheContextMenuRunsItsCommands) {
  TFormMain& window = *fWindow;
  window.show();
  window.StripContextMenu(1, QPointF(100, 500));
  TContextMenu& menu = *window.ContextMenu();
  ASSERT_TRUE(menu.IsOpen());
  ASSERT_EQ(menu.Items().size(), 6u);
  EXPECT_EQ(menu.Items()[0].Text, "Revert to original");
  EXPECT_FALSE(menu.Items()[0].Enabled);
  EXPECT_EQ(menu.Bounds().topLeft(), QPointF(100, 500));
  ASSERT_TRUE(PickMenuKey(menu, "rotateRight"));
  EXPECT_FALSE(menu.IsOpen());
  EXPECT_EQ(GeometrySettingsFromState(StoredEdit(Photo("b.nef")), {}).Rot90, 1);

  window.StripContextMenu(1, QPointF(100, 500));
  EXPECT_TRUE(menu.Items()[0].Enabled);
  ASSERT_TRUE(PickMenuKey(menu, "revert"));
  EXPECT_TRUE(StoredEdit(Photo("b.nef"))->IsEmpty());

  window.StripContextMenu(-1, QPointF(100, 500));
  EXPECT_FALSE(menu.IsOpen());
}

// Delete asks first, then erases the file and its sidecars and forgets the photo; the selection
// moves to the same place, clamped, and the last photo leaves an empty strip.
TEST_F(PhotoCommands, DeleteErasesThePhotoAndMovesTheSelection) {
  TFormMain& window = *fWindow;
  TPhotoMarks marks;
  marks.Rating = 2;
  bool xmpWritten = false;
  SavePhotoMarks(Photo("c.nef"), marks, xmpWritten);
  window.ShowPhotoMarks(Photo("c.nef"));
  window.SessionFor(Photo("c.nef"));
  ASSERT_EQ(window.Db()->QueryInt("SELECT count(*) FROM photos"), 1);
  window.Strip()->SelectIndex(2, false);

  TDialogAnswers answers;
  answers.Cancel().Ok().Ok().Ok();
  window.PhotoDelete(Photo("c.nef"));
  EXPECT_TRUE(QFile::exists(Photo("c.nef")));
  ASSERT_EQ(answers.Seen().size(), 1u);
  EXPECT_EQ(answers.Seen()[0].Title, "Delete photo");
  EXPECT_EQ(answers.Seen()[0].OkCaption, "Delete");
  EXPECT_TRUE(
      answers.Seen()[0].Message.startsWith(QString::fromUtf8("Delete “c.nef” from the disk?")));

  window.PhotoDelete(Photo("c.nef"));
  for (const char* file : {"c.nef", "c.nef.dop", "c.xmp"})
    EXPECT_FALSE(fPhotos.Exists(file)) << file;
  EXPECT_EQ(window.Strip()->Count(), 2);
  EXPECT_EQ(window.Files(), QStringList({Photo("a.nef"), Photo("b.nef")}));
  EXPECT_EQ(window.Strip()->ItemIndex(), 1);
  EXPECT_EQ(FolderLine(),
            QString::fromUtf8("%1  –  2 images").arg(QFileInfo(fPhotos.Path()).fileName()));
  EXPECT_EQ(window.StatusText(), QString::fromUtf8("“c.nef” deleted from the disk"));
  EXPECT_EQ(window.Sessions()->Find(Photo("c.nef")), nullptr);
  EXPECT_EQ(window.Db()->QueryInt("SELECT count(*) FROM photos"), 0);

  window.Strip()->SelectIndex(0, false);
  window.PhotoDelete(Photo("a.nef"));
  EXPECT_EQ(window.Strip()->ItemIndex(), 0);
  EXPECT_EQ(window.Strip()->PathAt(0), Photo("b.nef"));
  window.PhotoDelete(Photo("b.nef"));
  EXPECT_EQ(window.Strip()->Count(), 0);
  EXPECT_EQ(window.Strip()->ItemIndex(), -1);
  EXPECT_EQ(FolderLine(),
            QString::fromUtf8("%1  –  0 images").arg(QFileInfo(fPhotos.Path()).fileName()));
}

// A photo file that cannot be deleted keeps its sidecars and its session, and says why.
TEST_F(PhotoCommands, AFailedDeleteKeepsEverything) {
  QDir().mkpath(fPhotos.File("d.nef/inside"));
  WriteEdit("d.nef", Exposure);
  TEditSession* session = fWindow->SessionFor(Photo("d.nef"));
  TDialogAnswers answers;
  answers.Ok();
  fWindow->PhotoDelete(Photo("d.nef"));
  EXPECT_TRUE(fWindow->StatusText().startsWith("Could not delete d.nef: "))
      << fWindow->StatusText().toStdString();
  EXPECT_TRUE(fPhotos.Exists("d.nef.dop"));
  EXPECT_EQ(fWindow->Sessions()->Find(Photo("d.nef")), session);
}
