/*
 * Drives the whole program through its library features and checks both what the window shows and
 * what reaches the disk. The main test runs the program twice over the same photo folder and data
 * folder, so the second run depends on the catalogue, settings and files left by the first. Queued
 * answers stand in for the user in the dialogs, which ties their order to the order of the
 * commands. A separate test runs the screenshot tool in its own temporary home and reads back the
 * files it leaves.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/FormMain.h"
#include "app/Start.h"
#include "controls/ContextMenu.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "engine/GeometrySettings.h"
#include "library/FolderTreeBinder.h"
#include "photodata/CatalogDb.h"
#include "photodata/DopFile.h"
#include "photodata/FolderIndex.h"
#include "photodata/PhotoMarksStore.h"
#include "photodata/XmpFile.h"
#include "tests/app/AppTestKit.h"
#include "tests/photo/RawFixture.h"

namespace {

// An upper limit for background loading: the waits end as soon as their condition holds, so only a
// failure takes the full 30 seconds.
constexpr int WaitMs = 30000;

class LibraryEndToEnd : public TWidgetTest {
 protected:
  // Clears the catalogues and the saved catalogue name, so that the first run starts with none.
  // Odd numbers get DNG content under a .nef name, even ones RAF content.
  void SetUp() override {
    TWidgetTest::SetUp();
    QDir(Catalogs()).removeRecursively();
    AppSettings().SetCatalogName({});
    AppSettings().Save();
    for (int i = 1; i <= 5; ++i)
      TRawFixture{i % 2 ? rfDng : rfRaf}.Write(fPhotos.File(Name(i)));
  }

  static QString Catalogs(const QString& file = {}) {
    return QDir(KelvoDataFolder()).filePath("catalogs/" + file);
  }
  // Upper case sorts first in ordinal order, so the third file comes first in the strip.
  static QString Name(int i) {
    // The number is padded to four digits: 2 gives "dsc_0002.raf" and 5 gives "dsc_0005.nef".
    return i == 3
               ? QStringLiteral("DSC_0003.NEF")
               : QStringLiteral("dsc_%1.%2").arg(i, 4, 10, QChar('0')).arg(i % 2 ? "nef" : "raf");
  }
  QString Photo(int i) const { return fPhotos.File(Name(i)); }

  // Runs the program with the scenario inside its message loop, then closes it.
  void Run(const std::function<void(TFormMain&)>& scenario) { EXPECT_EQ(RunScenario(scenario), 0); }

  QStringList StripNames(const TFormMain& window) {
    QStringList names;
    for (int i = 0; i < window.Strip()->Count(); ++i)
      names << QFileInfo(window.Strip()->PathAt(i)).fileName();
    return names;
  }

  // Lives as long as the test, so both runs see the same photos and sidecars.
  TTempFolder fPhotos;
};

// Opens the menu of one cell; the caller then picks a command from the window's context menu by
// its key.
void RightClick(TFilmstrip& strip, int cell) {
  QTest::mouseClick(&strip, Qt::RightButton, {}, strip.BoxRect(cell).center().toPoint());
}

}  // namespace

// A person's first session in the library, then a second start on what it left.
TEST_F(LibraryEndToEnd, CataloguesFoldersMarksAndPhotoCommands) {
  // Used up in this order: the name of the new catalogue, the confirmation for deleting a photo,
  // the new name for the rename, and the confirmation for deleting the catalogue. The spaces
  // around "Trip" must be gone from the name shown.
  TDialogAnswers answers;
  answers.Type("  Trip  ").Ok().Type("Voyage").Ok();
  TFolderAnswers folders({fPhotos.Path()});
  const QString folderName = QFileInfo(fPhotos.Path()).fileName();

  Run([&](TFormMain& window) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.findChild<QPushButton*>("ButtonCatalogNew")->click();
    ASSERT_NE(window.Index(), nullptr);
    EXPECT_EQ(window.findChild<QComboBox*>("ComboCatalog")->currentText(), "Trip");
    EXPECT_EQ(window.findChild<QLabel*>("LabelEmpty")->text(),
              "No folders yet.\nUse + to add a photo folder.");

    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(window.Binder()->SelectedPath(), fPhotos.Path());
    TFilmstrip& strip = *window.Strip();
    // From here on cell numbers differ from photo numbers: cell 0 is photo 3, cell 1 is photo 1,
    // and cell 3 is photo 4.
    EXPECT_EQ(StripNames(window), QStringList({Name(3), Name(1), Name(2), Name(4), Name(5)}));
    EXPECT_EQ(window.findChild<QLabel*>("LabelFolder")->text(),
              QString::fromUtf8("%1  –  5 images").arg(folderName));
    EXPECT_EQ(window.StatusText(), "Folder added: " + fPhotos.Path());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          for (int i = 0; i < strip.Count(); ++i)
            if (strip.ThumbStateAt(i) != tfReady) return false;
          return true;
        },
        WaitMs));

    // The third star of cell 1 (Name(1)), once the strip has its marks.
    TPhotoMarks loaded;
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip.MarksAt(1, loaded); }, WaitMs));
    QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.StarCentre(1, 3).toPoint());
    TXmpMarks xmp;
    ASSERT_TRUE(ReadXmpMarks(XmpFileFor(Photo(1)), xmp));
    EXPECT_EQ(xmp.Rating, 3);
    TPhotoMarks dop;
    std::int64_t xmpTime = 0;
    LoadDopMarks(Photo(1), dop, xmpTime);
    EXPECT_EQ(dop.Rating, 3);
    ASSERT_NE(window.Db(), nullptr);
    // The one click must reach three places: the .xmp, the .dop and the catalogue's database,
    // where the photo is found by folder and file name.
    EXPECT_EQ(window.Db()->QueryInt("SELECT rating FROM photos WHERE folder = :f AND file = :n",
                                    {fPhotos.Path(), Name(1)}),
              3);

    // Rotate right on cell 2 writes its .dop at once; Revert takes the turn away again.
    RightClick(strip, 2);
    ASSERT_TRUE(PickMenuKey(*window.ContextMenu(), "rotateRight"));
    IEditState edit;
    LoadDopEdit(Photo(2), edit);
    ASSERT_TRUE(edit);
    EXPECT_EQ(GeometrySettingsFromState(edit, {}).Rot90, 1);
    RightClick(strip, 2);
    ASSERT_TRUE(PickMenuKey(*window.ContextMenu(), "revert"));
    // The variable still holds the turned state from the load above, so the check passes only if
    // this load replaces it with null or an empty state.
    LoadDopEdit(Photo(2), edit);
    EXPECT_TRUE(!edit || edit->IsEmpty());

    // Cell 3 (Name(4)) gets sidecars, then goes from the disk with them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip.MarksAt(3, loaded); }, WaitMs));
    QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.StarCentre(3, 1).toPoint());
    ASSERT_TRUE(QFile::exists(DopFileFor(Photo(4))));
    ASSERT_TRUE(QFile::exists(XmpFileFor(Photo(4))));
    RightClick(strip, 3);
    ASSERT_TRUE(PickMenuKey(*window.ContextMenu(), "delete"));
    for (const QString& file : {Photo(4), DopFileFor(Photo(4)), XmpFileFor(Photo(4))})
      EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    EXPECT_EQ(StripNames(window), QStringList({Name(3), Name(1), Name(2), Name(5)}));

    // Added behind the program's back, so the strip must pick it up through F5. Five photos less
    // one deleted plus this one makes the five that the second run expects.
    QFile::copy(Photo(5), fPhotos.File("dsc_0006.nef"));
    // The confirmation took the activation; short cuts need it back.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F5);
    EXPECT_EQ(StripNames(window),
              QStringList({Name(3), Name(1), Name(2), Name(5), "dsc_0006.nef"}));
    EXPECT_EQ(window.StatusText(), "Folders refreshed");
  });

  // A failed ASSERT in the first run leaves only its lambda, so this run starts all the same and
  // may then fail as a consequence.
  Run([&](TFormMain& window) {
    EXPECT_EQ(window.findChild<QComboBox*>("ComboCatalog")->currentText(), "Trip");
    EXPECT_EQ(window.Binder()->SelectedPath(), fPhotos.Path());
    EXPECT_EQ(window.Strip()->Count(), 5);

    window.findChild<QAction*>("MenuCatalogRename")->trigger();
    EXPECT_EQ(window.Index()->Name(), "Voyage");
    EXPECT_FALSE(QFile::exists(Catalogs("Trip.json")));
    EXPECT_FALSE(QFile::exists(Catalogs("Trip.db")));
    EXPECT_TRUE(QFile::exists(Catalogs("Voyage.json")));
    EXPECT_TRUE(QFile::exists(Catalogs("Voyage.db")));

    window.findChild<QAction*>("MenuCatalogDelete")->trigger();
    EXPECT_EQ(window.Index(), nullptr);
    EXPECT_EQ(window.findChild<QLabel*>("LabelEmpty")->text(),
              "No catalogues yet.\nUse + to create one.");
  });
  // Together these checks show that no queued answer was left over and that exactly four dialogs
  // were seen.
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Seen().size(), 4u);
}

// The screenshot tool's fixtures: a catalogue "Fixtures", named in the settings, whose last folder
// holds the generated files, shown with their thumbnails.
TEST(ScreenshotTool, MakesAFixtureCatalogue) {
  TTempFolder folder;
  std::string errors;
  ASSERT_TRUE(RunScreenshotTool(folder, {"--fixtures", "3"}, errors)) << errors;
  QStringList files = QDir(folder.File("home/Fixtures")).entryList(QDir::Files);
  // Sorting by character code puts "DSCF" before "DSC_", since F comes before the underscore.
  files.sort();
  EXPECT_EQ(files, QStringList({"DSCF0003.RAF", "DSC_0001.NEF", "DSC_0002.NEF"}));
  TAppSettings settings(folder.File("home/kelvo/settings.json"));
  settings.Load();
  EXPECT_EQ(settings.CatalogName(), "Fixtures");
  TFolderIndex catalogue(folder.File("home/kelvo/catalogs/Fixtures.json"));
  catalogue.Load();
  EXPECT_EQ(catalogue.Folders().last(), folder.File("home/Fixtures"));
  EXPECT_EQ(catalogue.LastFolder(), folder.File("home/Fixtures"));
  // The first thumbnail's bright quarter, left in the strip.
  const QImage shot(folder.File("shot.png"));
  // Lightness is the mean of the largest and smallest colour channel, so 255 means pure white.
  EXPECT_EQ(QColor(shot.pixel(40, 640)).lightness(), 255);
}
