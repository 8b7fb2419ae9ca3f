// The program itself, offscreen on a catalogue of four generated RAW files, in Develop: a preset
// clicked, edits copied, pasted and synced, a new preset and an export, with the dialogs answered
// as a person would.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include "app/FormMain.h"
#include "app/Start.h"
#include "controls/ChipBar.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "engine/EditSession.h"
#include "export/ExportSettingsFile.h"
#include "export/FormExport.h"
#include "export/FormExportRun.h"
#include "library/Filmstrip.h"
#include "library/FolderTreeBinder.h"
#include "photodata/DopFile.h"
#include "presets/FormEditGroups.h"
#include "presets/PresetGrid.h"
#include "presets/PresetPanel.h"
#include "tests/app/AppTestKit.h"
#include "tests/photo/RawFixture.h"

namespace {

constexpr int WaitMs = 30000;

// Polls the condition while running the event loop, so that timers and queued work can make it
// true. The condition is tested before the clock, so one that already holds returns at once; false
// means that WaitMs has passed.
bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > WaitMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Events run for a while, as time passes for a person.
void Pass(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A null state after loading is replaced by the empty one, so callers can compare a photo that has
// no stored edits without a null check.
IEditState Saved(const QString& path) {
  IEditState state;
  LoadDopEdit(path, state);
  return state ? state : EmptyEditState();
}

// A file that cannot be opened reads as empty bytes, so equal results alone do not prove that a
// file exists.
QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class EditEndToEnd : public TWidgetTest {
 protected:
  // Clears what an earlier run left in the data folder, then writes the photos, the catalogue and
  // the settings naming it. All of this must be on disk before RunProgram starts.
  void SetUp() override {
    TWidgetTest::SetUp();
    const QString catalogs = QDir(KelvoDataFolder()).filePath("catalogs");
    QDir(catalogs).removeRecursively();
    QDir(QDir(KelvoDataFolder()).filePath("presets")).removeRecursively();
    QFile::remove(ExportSettingsFileName());
    for (int i = 1; i <= 4; ++i)
      TRawFixture{}.Write(Photo(i));
    // Only the third photo gets a star, which makes it the single target of the filtered sync
    // later on.
    TPhotoMarks star;
    star.Rating = 1;
    SaveDopMarks(Photo(3), star, 0);
    WriteTextAtomic(catalogs + "/Trip.json",
                    QStringLiteral("{\"folders\": [\"%1\"]}").arg(fPhotos.Path()), false, true);
    AppSettings().SetCatalogName("Trip");
    AppSettings().Save();
  }
  // The test replaces ShowModal in both sets of seams, which outlive the fixture; without this,
  // later tests would get its canned answers.
  void TearDown() override {
    FormEditGroupsSeams() = RealFormEditGroupsSeams();
    FormExportSeams() = RealFormExportSeams();
  }
  // Photos count from 1 but strip positions from 0, so Photo(2) is shown by Develop(window, 1).
  QString Photo(int i) const { return fPhotos.File(QStringLiteral("DSC_%1.nef").arg(i)); }

  TTempFolder fPhotos;
};

// Shows the strip's photo in Develop and waits until it is developed and bound.
void Develop(TFormMain& window, int index) {
  window.Strip()->SelectIndex(index, true);
  // The path is compared as well, because the state and the image could still be those of the
  // photo shown before. A failed ASSERT here leaves only this function, not the scenario that
  // called it.
  ASSERT_TRUE(WaitFor([&] {
    return window.PhotoState() == phReady && window.Viewer()->Linear() &&
           window.EditPath() == window.Strip()->PathAt(index);
  }));
  Pass(50);
}

TEST_F(EditEndToEnd, PresetsCopyPasteSyncAndExportInDevelop) {
  const auto scenario = [this](TFormMain& window) {
    window.Binder()->SelectPath(fPhotos.Path());
    window.FolderSelected();
    ASSERT_EQ(window.Strip()->Count(), 4);
    window.ModeButton(amDevelop)->click();
    Develop(window, 0);

    // A built-in preset's tile clicked: the view changes, the .dop follows 500 ms later and the
    // step can be undone by name.
    TPresetGrid* grid = window.Presets()->Grid();
    int tile = -1;
    // The tile is looked up by preset id, so the test does not depend on the grid's order; -1
    // remains when the preset is absent.
    for (size_t i = 0; i < grid->Items().size(); ++i)
      if (grid->Items()[i].Preset.Id == "bwClassic") tile = int(i);
    ASSERT_GE(tile, 0);
    const QImage before = window.Viewer()->grab().toImage();
    // The tile may lie outside the visible part of the scroll box. Its rectangle is in the grid's
    // own coordinates, which serve both the scrolling and the click.
    window.Presets()->ScrollBox()->ensureVisible(grid->ItemRects()[size_t(tile)].center().x(),
                                                 grid->ItemRects()[size_t(tile)].center().y());
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->ItemRects()[size_t(tile)].center());
    EXPECT_EQ(window.StatusText(), "Preset «Classic B&W» applied");
    Pass(100);
    EXPECT_NE(window.Viewer()->grab().toImage(), before);
    // About 100 ms after the click the delayed save is still pending, so the file must not show
    // the preset yet. The wait that follows then sees it arrive.
    EXPECT_TRUE(Saved(Photo(1))->SameAs(EmptyEditState()));
    EXPECT_TRUE(WaitFor([&] { return !Saved(Photo(1))->SameAs(EmptyEditState()); }));
    EXPECT_TRUE(Saved(Photo(1))->SameAs(window.BoundSession()->State()));
    EXPECT_EQ(window.findChild<QAction*>("MenuUndo")->text(), "Undo Preset Classic B&W");

    // Copy from the first photo, paste onto the second.
    FormEditGroupsSeams().ShowModal = [](TFormEditGroups&) { return int(QDialog::Accepted); };
    window.MenuCopyEditsClick();
    EXPECT_EQ(window.StatusText(), "Edits copied from DSC_1.nef");
    // The expected values come from the first photo's file, which by now equals the session's
    // state. They must not be empty, or the comparison after the paste would prove nothing.
    const TEditSnapshot copied = SnapshotOf(Saved(Photo(1)), DefaultCopyGroups, "DSC_1.nef");
    ASSERT_FALSE(copied.Values.empty());
    Develop(window, 1);
    window.MenuPasteEditsClick();
    EXPECT_EQ(window.StatusText(), "Edits pasted");
    EXPECT_TRUE(WaitFor([&] { return !Saved(Photo(2))->SameAs(EmptyEditState()); }));
    const TEditSnapshot pasted = SnapshotOf(Saved(Photo(2)), DefaultCopyGroups, "DSC_1.nef");
    // Equal sizes are asserted before the loop, which indexes both lists with the same i.
    ASSERT_EQ(pasted.Values.size(), copied.Values.size());
    for (size_t i = 0; i < copied.Values.size(); ++i) {
      EXPECT_EQ(pasted.Values[i].Key, copied.Values[i].Key);
      EXPECT_TRUE(ValuesEqual(pasted.Values[i].Value, copied.Values[i].Value));
    }

    // Sync to the photos with one star and up: only the third.
    const QByteArray first = Bytes(Photo(1) + ".dop");
    FormEditGroupsSeams().ShowModal = [](TFormEditGroups& form) {
      form.RatingChips()->OnPick(1);
      return int(QDialog::Accepted);
    };
    window.MenuSyncEditsClick();
    EXPECT_EQ(window.StatusText(), "Edits applied to 1 photo");
    // The second photo is the one open, so it is the source of the sync and the third must end up
    // equal to it. The first and fourth have no star and must stay as they were.
    EXPECT_TRUE(Saved(Photo(3))->SameAs(Saved(Photo(2))));
    EXPECT_FALSE(QFile::exists(Photo(4) + ".dop"));
    EXPECT_EQ(Bytes(Photo(1) + ".dop"), first);

    // A new preset "Mine".
    FormEditGroupsSeams().ShowModal = [](TFormEditGroups&) { return int(QDialog::Accepted); };
    {
      TDialogAnswers answers;
      answers.Type("Mine");
      window.Presets()->NewButton()->click();
      // Done() confirms that the click really used up the typed name.
      EXPECT_TRUE(answers.Done());
    }
    EXPECT_TRUE(QFile::exists(QDir(KelvoDataFolder()).filePath("presets/custom/Mine.kvpreset")));
    EXPECT_EQ(window.StatusText(), "Preset «Mine» saved");

    // Export of the folder to JPEG under the progress window, closed once it has finished.
    FormExportSeams().ShowModal = [](TFormExport& form) {
      form.Controls().Scope->OnPick(1);
      return int(QDialog::Accepted);
    };
    QTimer closer;
    // The export command creates its progress window itself, so the timer looks for it among the
    // top-level widgets. It stops before clicking, so that the button is pressed only once.
    QObject::connect(&closer, &QTimer::timeout, [&closer] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TFormExportRun*>(top); form && form->Finished()) {
          closer.stop();
          form->Button()->click();
        }
    });
    // The timer must be running before the export is triggered: the lines after the trigger expect
    // the files to be finished, so the window has to be closed while the command is still at work.
    closer.start(50);
    window.findChild<QAction*>("MenuExport")->trigger();
    const QStringList written =
        QDir(fPhotos.File("Export")).entryList({"*.jpg"}, QDir::Files, QDir::Name);
    EXPECT_EQ(written.size(), 4);
    for (const QString& name : written) {
      // Each file is decoded, since a name in the folder would not show that it holds a readable
      // picture.
      QImageReader reader(QDir(fPhotos.File("Export")).filePath(name));
      const QImage image = reader.read();
      EXPECT_FALSE(image.isNull()) << name.toStdString();
      EXPECT_EQ(image.size(), QSize(96, 64)) << name.toStdString();
    }
    // SetUp removed this file, so any content in it was written during this run.
    const QByteArray settings = Bytes(ExportSettingsFileName());
    EXPECT_FALSE(settings.isEmpty());

    // A cancelled dialog leaves the settings file as it was.
    FormExportSeams().ShowModal = [](TFormExport& form) {
      // The scope is changed before the dialog is rejected, so settings stored in spite of the
      // cancel could show up as different bytes.
      form.Controls().Scope->OnPick(0);
      return int(QDialog::Rejected);
    };
    window.MenuExportClick();
    EXPECT_EQ(Bytes(ExportSettingsFileName()), settings);
  };

  TStartHooks hooks;
  hooks.Started = [&scenario](TFormMain& window) {
    // The scenario is queued for the event loop instead of running inside the hook. A failed
    // ASSERT returns from the scenario only, so the window is still closed and the program can
    // end.
    QTimer::singleShot(0, &window, [&scenario, &window] {
      scenario(window);
      window.close();
    });
  };
  // Blocks until the program ends, which keeps the locals that the hooks refer to alive for as
  // long as they are needed.
  EXPECT_EQ(RunProgram({}, hooks), 0);
}

}  // namespace
