// Copy, paste and sync of edits between the photos of the strip, through the edit-groups dialog
// answered in the test. Time runs on the manual clock.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <memory>
#include <optional>

#include "app/EditSessionCache.h"
#include "app/FormMain.h"
#include "controls/ChipBar.h"
#include "controls/KelvoSwitch.h"
#include "core/Clock.h"
#include "engine/EditSession.h"
#include "library/Filmstrip.h"
#include "photodata/DopFile.h"
#include "presets/FormEditGroups.h"
#include "tests/app/PhotoWindowKit.h"

namespace {

class EditCommands : public TPhotoWindowTest {
 protected:
  void TearDown() override {
    FormEditGroupsSeams() = RealFormEditGroupsSeams();
    EditClipboard = {};
    EditClipboardFilled = false;
    TPhotoWindowTest::TearDown();
  }
  // The strip holds the paths; the photos the test shows are written as RAW files.
  TFormMain& MakeStripWindow(const QStringList& paths) {
    TFormMain& window = MakePhotoWindow();
    window.Strip()->SetFiles(paths);
    return window;
  }
  void Show(const QString& path) {
    for (int i = 0; i < fWindow->Strip()->Count(); ++i)
      if (fWindow->Strip()->PathAt(i) == path) fWindow->Strip()->SelectIndex(i, true);
    ASSERT_TRUE(WaitDone(path));
  }
  // The dialog answers OK (after the action, when given) or cancels; what it showed is kept.
  void Answer(bool ok, std::function<void(TFormEditGroups&)> act = {}) {
    FormEditGroupsSeams().ShowModal = [this, ok, act](TFormEditGroups& form) {
      fModes.push_back(form.Mode());
      fStartGroups.push_back(form.Groups());
      fStartRatings.push_back(form.Filter().MinRating);
      if (act) act(form);
      fTargets = form.Targets();
      return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
  }
  static void Only(TFormEditGroups& form, TEditGroup group) {
    form.AllNone()->OnPick(1);
    Click(form.Switch(group), QPointF(22, 11));
  }
  static void WriteEdits(const QString& path, const TEditChanges& changes) {
    SaveDopEdit(path, EmptyEditState()->Apply(changes));
  }
  static IEditState Saved(const QString& path) {
    IEditState state;
    LoadDopEdit(path, state);
    return state ? state : EmptyEditState();
  }
  QAction* Item(const char* name) { return fWindow->findChild<QAction*>(QLatin1String(name)); }

  std::unique_ptr<TManualClock> fClock = std::make_unique<TManualClock>();
  std::vector<TEditGroupsMode> fModes;
  std::vector<TEditGroups> fStartGroups;
  std::vector<int> fStartRatings;
  QStringList fTargets;
};

TEST_F(EditCommands, WithoutAPhotoNothingHappens) {
  TFormMain& window = MakeStripWindow({});
  Answer(true);
  EXPECT_FALSE(Item("MenuPasteEdits")->isEnabled());
  for (void (TFormMain::*command)() :
       {&TFormMain::MenuCopyEditsClick, &TFormMain::MenuPasteEditsClick,
        &TFormMain::MenuSyncEditsClick}) {
    window.SetStatus([] { return QStringLiteral("x"); });
    (window.*command)();
    EXPECT_EQ(window.StatusText(), "No photo selected");
  }
  EXPECT_TRUE(fModes.empty());
}

// Copy takes the chosen groups of the photo's edits; paste makes those groups of another photo
// equal to them: keys of the group the source lacks go, the other groups stay.
TEST_F(EditCommands, CopyAndPasteCarryTheChosenGroups) {
  const QString a = WriteRaw("a.nef");
  const QString b = WriteRaw("b.nef");
  WriteEdits(a, {TEditChange::Number("g.exposure", 1), TEditChange::Number("g.contrast", 20),
                 TEditChange::Number("g.tint", 30)});
  WriteEdits(b, {TEditChange::Number("g.tint", -12), TEditChange::Number("g.highlights", -40)});
  TFormMain& window = MakeStripWindow({a, b});
  Show(a);

  window.MenuPasteEditsClick();
  EXPECT_EQ(window.StatusText(), "Nothing to paste: copy the edits of a photo first");
  Answer(false);
  window.MenuCopyEditsClick();
  EXPECT_FALSE(EditClipboardFilled);
  EXPECT_FALSE(Item("MenuPasteEdits")->isEnabled());
  Answer(true, [](TFormEditGroups& form) { Only(form, egTone); });
  window.MenuCopyEditsClick();
  EXPECT_EQ(fModes, (std::vector<TEditGroupsMode>{egmCopy, egmCopy}));
  EXPECT_EQ(fStartGroups[1], DefaultCopyGroups);
  EXPECT_EQ(window.StatusText(), "Edits copied from a.nef");
  EXPECT_TRUE(Item("MenuPasteEdits")->isEnabled());
  EXPECT_EQ(EditClipboard.Source, "a.nef");

  // The photo the edits came from already has them.
  window.MenuPasteEditsClick();
  EXPECT_EQ(window.StatusText(), "Nothing to change: the photo already has these edits");

  Show(b);
  window.MenuPasteEditsClick();
  EXPECT_EQ(window.StatusText(), "Edits pasted");
  const IEditState pasted = Saved(b);
  EXPECT_EQ(pasted->Num("g.exposure", 0), 1);
  EXPECT_EQ(pasted->Num("g.contrast", 0), 20);
  EXPECT_FALSE(pasted->Has("g.highlights"));
  EXPECT_EQ(pasted->Num("g.tint", 0), -12);
  window.MenuPasteEditsClick();
  EXPECT_EQ(window.StatusText(), "Nothing to change: the photo already has these edits");
  EXPECT_TRUE(Item("MenuPasteEdits")->isEnabled());

  // The next copy starts from the groups chosen last.
  Answer(false);
  window.MenuCopyEditsClick();
  EXPECT_EQ(fStartGroups.back(), TEditGroups{}.With(egTone));
}

// Sync reaches every other photo of the strip (a path differing in letter case is another photo)
// that the filter lets through, writes each .dop at once and counts them; the choice is kept for
// the next sync.
TEST_F(EditCommands, SyncWritesEveryTargetAndCountsThem) {
  const QString a = WriteRaw("a.nef");
  const QStringList others = {WriteRaw("A.NEF"), WriteRaw("b.nef"), WriteRaw("c.nef")};
  TPhotoMarks star;
  star.Rating = 1;
  SaveDopMarks(others[2], star, 0);
  WriteEdits(a, {TEditChange::Number("g.exposure", 0.5)});
  TFormMain& window = MakeStripWindow(QStringList{a} + others);
  Show(a);

  Answer(true, [](TFormEditGroups& form) { form.RatingChips()->OnPick(1); });
  window.MenuSyncEditsClick();
  EXPECT_EQ(fModes.back(), egmSync);
  EXPECT_EQ(fTargets, QStringList{others[2]});
  EXPECT_EQ(window.StatusText(), "Edits applied to 1 photo");
  EXPECT_EQ(Saved(others[2])->Num("g.exposure", 0), 0.5);
  EXPECT_FALSE(QFile::exists(others[0] + ".dop"));

  Answer(true, [](TFormEditGroups& form) { form.RatingChips()->OnPick(0); });
  window.MenuSyncEditsClick();
  EXPECT_EQ(fStartRatings.back(), 1) << "the filter chosen last";
  EXPECT_EQ(fTargets, others);
  EXPECT_EQ(window.StatusText(), "Edits applied to 2 photos");
  for (const QString& path : others)
    EXPECT_EQ(Saved(path)->Num("g.exposure", 0), 0.5) << path.toStdString();

  Answer(true);
  window.MenuSyncEditsClick();
  EXPECT_EQ(window.StatusText(), "Edits applied to 0 photos");
  Answer(false);
  window.MenuSyncEditsClick();
  EXPECT_EQ(window.StatusText(), "Edits applied to 0 photos");
}

// More targets than the session cache holds: every .dop is written, and the cache keeps its 20.
TEST_F(EditCommands, SyncOntoThirtyPhotosKeepsTwentySessions) {
  const QString a = WriteRaw("a.nef");
  WriteEdits(a, {TEditChange::Number("g.contrast", 15)});
  QStringList paths = {a};
  for (int i = 0; i < 30; ++i)
    paths << WriteRaw(QStringLiteral("p%1.nef").arg(i, 2, 10, QChar('0')));
  TFormMain& window = MakeStripWindow(paths);
  Show(a);
  Answer(true);
  window.MenuSyncEditsClick();
  EXPECT_EQ(window.StatusText(), "Edits applied to 30 photos");
  EXPECT_LE(window.Sessions()->Count(), TFormMain::SessionRoom);
  for (const QString& path : paths)
    EXPECT_EQ(Saved(path)->Num("g.contrast", 0), 15) << path.toStdString();
}

// A target whose .dop cannot be written is not counted as synced: the line names the photos
// written, those that failed and the first reason, and the failed photo's session keeps its
// change unsaved. A paste that cannot be written keeps the failure on the line.
TEST_F(EditCommands, FailedWritesAreNotReportedAsSuccess) {
  const QString a = WriteRaw("a.nef");
  const QString b = WriteRaw("b.nef");
  const QString c = WriteRaw("c.nef");
  WriteEdits(a, {TEditChange::Number("g.exposure", -1)});
  ASSERT_TRUE(QDir(fPhotos.Path()).mkdir("b.nef.dop"));
  TFormMain& window = MakeStripWindow({a, b, c});
  Show(a);
  Answer(true);
  window.MenuSyncEditsClick();
  const QString line = window.StatusText();
  EXPECT_TRUE(line.startsWith("Edits applied to 1 photo(s); 1 could not be saved: "))
      << line.toStdString();
  EXPECT_GT(line.size(), QString("Edits applied to 1 photo(s); 1 could not be saved: ").size());
  EXPECT_EQ(Saved(c)->Num("g.exposure", 0), -1);
  ASSERT_NE(window.Sessions()->Find(b), nullptr);
  EXPECT_TRUE(window.Sessions()->Find(b)->Modified());

  Show(b);
  EditClipboard = SnapshotOf(EmptyEditState()->Apply({TEditChange::Number("g.exposure", 2)}),
                             DefaultCopyGroups, "a.nef");
  EditClipboardFilled = true;
  window.MenuPasteEditsClick();
  EXPECT_TRUE(window.StatusText().startsWith("The edits could not be saved: "))
      << window.StatusText().toStdString();
}

}  // namespace
