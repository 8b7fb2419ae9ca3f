// The road of a photo through the running program: a catalogue and a folder of generated RAW files
// added through the commands, each photo shown in Library, then developed, edited, saved and
// undone in Develop, and the last edit kept when the window closes. Time runs on the manual clock;
// the loaders run on their own threads.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/FormMain.h"
#include "controls/DevelopPanel.h"
#include "controls/KelvoSlider.h"
#include "core/Clock.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "engine/EditSession.h"
#include "library/Filmstrip.h"
#include "photo/DevelopedCache.h"
#include "photodata/DopFile.h"
#include "tests/app/AppTestKit.h"
#include "tests/photo/RawFixture.h"
#include "tests/support/LoaderTestKit.h"

namespace {

class PhotoEndToEnd : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    QDir(QDir(KelvoDataFolder()).filePath("catalogs")).removeRecursively();
    AppSettings().SetCatalogName({});
    AppSettings().Save();
    // Large enough that the fitted view needs no more than the half-size image.
    TRawFixture large;
    large.Width = 2400;
    large.Height = 1600;
    large.Write(fPhotos.File("a_plain.nef"));
    TRawFixture{rfRaf}.Write(fPhotos.File("b_fuji.raf"));
    TRawFixture turned;
    turned.Orientation = 6;
    turned.Write(fPhotos.File("c_turned.nef"));
    TRawFixture bare;
    bare.WithThumbnail = false;
    bare.WithPreview = false;
    bare.Write(fPhotos.File("d_bare.nef"));
    fPhotos.Write("e_damaged.nef", QByteArray(4096, 'x'));
  }

  // Runs the program with the scenario inside its message loop, then closes it.
  void Run(const std::function<void(TFormMain&)>& scenario) { EXPECT_EQ(RunScenario(scenario), 0); }

  TTempFolder fPhotos;
};

// The photo's picture in the grabbed window at a point given as a fraction of the picture.
int GreyAt(TFormMain& window, const QImage& shot, double fx, double fy) {
  TImageViewer* viewer = window.Viewer();
  const QSize picture =
      viewer->Rotation() % 180 ? viewer->Bitmap().size().transposed() : viewer->Bitmap().size();
  const QPointF local = viewer->PictureToLocal(fx * picture.width(), fy * picture.height());
  const QPoint at = viewer->mapTo(&window, local.toPoint());
  return qGray(shot.pixel(at));
}

double SavedExposure(const QString& path) {
  IEditState state;
  LoadDopEdit(path, state);
  return state && state->Has("g.exposure") ? state->Num("g.exposure", 0) : -99;
}

}  // namespace

TEST_F(PhotoEndToEnd, APhotoFromTheFolderToItsSavedEdits) {
  TManualClock clock;
  TDialogAnswers answers;
  answers.Type("Shots");
  TFolderAnswers folders({fPhotos.Path()});
  const QString plain = fPhotos.File("a_plain.nef");

  Run([&](TFormMain& window) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.findChild<QPushButton*>("ButtonCatalogNew")->click();
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    TFilmstrip& strip = *window.Strip();
    ASSERT_EQ(strip.Count(), 5);
    const auto settled = [&] {
      return window.PhotoState() != phLoading && window.PhotoState() != phDeveloping;
    };

    // Library: each preview upright (the bright quarter of the scene top left, turned to the top
    // right for the file that is turned a quarter), with its line.
    const struct {
      const char* Name;
      bool BrightLeft, BrightRight;
      const char* Line;
    } pictures[] = {
        {"a_plain.nef", true, false,
         "Fixture One   ·   ISO 400   ·   1/125 s   ·   f/5.6   ·   35 mm   ·   2400 × 1600"},
        {"b_fuji.raf", true, false,
         "Kelvo RAF   ·   ISO 400   ·   1/125 s   ·   f/5.6   ·   35 mm   ·   96 × 64"},
        {"c_turned.nef", false, true,
         "Fixture One   ·   ISO 400   ·   1/125 s   ·   f/5.6   ·   35 mm   ·   64 × 96"},
    };
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(pictures[i].Name);
      strip.SelectIndex(i, true);
      ASSERT_TRUE(ProcessEventsUntil(settled));
      ASSERT_EQ(QFileInfo(window.PhotoPath()).fileName(), pictures[i].Name);
      ASSERT_FALSE(window.Viewer()->Bitmap().isNull());
      const QImage shot = window.grab().toImage();
      EXPECT_EQ(GreyAt(window, shot, 0.25, 0.25) > 200, pictures[i].BrightLeft);
      EXPECT_EQ(GreyAt(window, shot, 0.75, 0.25) > 200, pictures[i].BrightRight);
      EXPECT_LT(GreyAt(window, shot, 0.5, 0.75), 100);
      EXPECT_EQ(window.findChild<QLabel*>("LabelPhotoInfo")->text(), pictures[i].Line);
    }
    strip.SelectIndex(3, true);
    ASSERT_TRUE(ProcessEventsUntil(settled));
    EXPECT_EQ(window.Viewer()->Message(), Tr("photo.noPreview"));
    strip.SelectIndex(4, true);
    ASSERT_TRUE(ProcessEventsUntil(settled));
    EXPECT_TRUE(window.Viewer()->Message().startsWith("Could not open this photo: "))
        << window.Viewer()->Message().toStdString();

    // Develop: the half-size image, then the full size for 100 %.
    strip.SelectIndex(0, true);
    window.ModeButton(amDevelop)->click();
    ASSERT_TRUE(ProcessEventsUntil(settled));
    ASSERT_NE(window.Viewer()->Linear(), nullptr);
    EXPECT_NEAR(window.Viewer()->Linear()->Scale(), 0.5, 1e-9);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_1,
                    Qt::ControlModifier);
    ASSERT_TRUE(ProcessEventsUntil(settled));
    EXPECT_NEAR(window.Viewer()->Linear()->Scale(), 1, 1e-9);

    // An exposure change reaches the sidecar 500 ms after it, with its developed picture.
    auto* exposure = window.DevelopPanel()->findChild<TKelvoSlider*>("exposure");
    exposure->Edit()->setText("0.5");
    QTest::keyClick(exposure->Edit(), Qt::Key_Return);
    clock.Advance(499);
    EXPECT_FALSE(QFile::exists(DopFileFor(plain)));
    clock.Advance(1);
    EXPECT_EQ(SavedExposure(plain), 0.5);
    EXPECT_TRUE(ProcessEventsUntil(
        [&] { return QFile::exists(DevelopedFileName(plain, window.BoundSession()->State())); }));
    EXPECT_EQ(window.findChild<QAction*>("MenuUndo")->text(), "Undo Exposure +0.50");

    // The last change, closed before its 500 ms have passed.
    clock.Advance(1000);
    exposure->Edit()->setText("0.8");
    QTest::keyClick(exposure->Edit(), Qt::Key_Return);
    EXPECT_EQ(SavedExposure(plain), 0.5);
  });
  EXPECT_NEAR(SavedExposure(plain), 0.8, 1e-9);
  EXPECT_TRUE(answers.Done());
}
