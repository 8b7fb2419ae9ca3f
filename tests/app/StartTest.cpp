#include "app/Start.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>
#include <vector>

#include "app/FormAbout.h"
#include "app/FormMain.h"
#include "app/FormStyleGallery.h"
#include "controls/DevelopPanel.h"
#include "core/Clock.h"
#include "core/FileUtils.h"
#include "core/Localizer.h"
#include "core/Settings.h"
#include "tests/app/AppTestKit.h"

namespace {

class Start : public TWidgetTest {};

// Runs the start routine with the parameters; the hook sees the window before the loop.
int RunStart(const QStringList& parameters, std::function<void(TFormMain&)> started) {
  TStartHooks hooks;
  hooks.Started = std::move(started);
  return RunProgram(parameters, hooks);
}

// Every file of a folder with an MD5 of its bytes and its last-write time.
QStringList Fingerprint(const QString& folder) {
  QStringList lines;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    lines << file + u' ' + QCryptographicHash::hash(in.readAll(), QCryptographicHash::Md5).toHex() +
                 u' ' + QString::number(QFileInfo(file).lastModified().toMSecsSinceEpoch());
  }
  lines.sort();
  return lines;
}

}  // namespace

// The program's own data folder holds two catalogues, the settings name "Trip", whose folder
// holds RAW files, and an unreadable catalogue file lies beside them.
TEST_F(Start, OpensTheWindowOnTheRememberedCatalogueAndRunsTheAboutSwitch) {
  TTempFolder photos;
  const QString catalogs = WriteTripCatalog(photos);
  WriteTextAtomic(catalogs + "/Alps.json", QStringLiteral("{\"folders\": []}"), false, true);
  WriteTextAtomic(catalogs + "/Broken.json", QStringLiteral("[1, 2"), false, false);
  AppSettings().SetCatalogName("Trip");
  AppSettings().Save();
  const QStringList before = Fingerprint(photos.Path());

  TManualClock clock;
  QStringList combo;
  QString selected, status, credits, creditsEarly;
  TFormAbout::ExecuteHook = [&credits](TFormAbout& box) { credits = box.Credits()->toPlainText(); };
  const int code = RunStart({"-about"}, [&](TFormMain& window) {
    auto* box = window.findChild<QComboBox*>("ComboCatalog");
    for (int i = 0; i < box->count(); ++i)
      combo << box->itemText(i);
    selected = box->currentText();
    status = window.StatusText();
    QTimer::singleShot(0, &window, [&] {
      clock.Advance(1499);
      creditsEarly = credits;
      clock.Advance(1);
      FormMain->close();
    });
  });
  TFormAbout::ExecuteHook = nullptr;

  EXPECT_EQ(code, 0);
  EXPECT_EQ(FormMain, nullptr);
  EXPECT_EQ(combo, QStringList({"Alps", "Trip"}));
  EXPECT_EQ(selected, "Trip");
  EXPECT_EQ(status, "1 catalogue file(s) could not be read and were ignored");
  EXPECT_TRUE(creditsEarly.isEmpty());
  EXPECT_TRUE(credits.contains("LibRaw 0.22.2 decodes")) << credits.toStdString();

  TAppSettings stored(TAppSettings::DefaultFileName());
  stored.Load();
  EXPECT_TRUE(stored.Window().Valid);
  EXPECT_EQ(stored.Window().Width, 1280);
  EXPECT_EQ(stored.LanguageCode(), "en");
  EXPECT_EQ(stored.CatalogName(), "Trip");
  EXPECT_EQ(Fingerprint(photos.Path()), before);
}

// The switch's language shows from the first paint on and is not stored.
TEST_F(Start, TheLanguageSwitchActsForThisRunOnly) {
  QDir(QDir(KelvoDataFolder()).filePath("catalogs")).removeRecursively();
  const QString storedBefore = AppSettings().LanguageCode();
  QString caption, status;
  const int code = RunStart({"-LANG=de"}, [&](TFormMain& window) {
    caption = window.ModeButton(amLibrary)->text();
    status = window.StatusText();
    QTimer::singleShot(0, &window, [&window] { window.close(); });
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(caption, Tr("module.library"));
  EXPECT_EQ(status, TrFmt("status.module", {Tr("module.library")}));
  EXPECT_NE(caption, "Library");
  TAppSettings stored(TAppSettings::DefaultFileName());
  stored.Load();
  EXPECT_EQ(stored.LanguageCode(), storedBefore);
  Localizer().SetLanguage(alEnglish);
}

TEST_F(Start, AMissingStyleEndsTheStartBeforeAnyWindow) {
  Q_CLEANUP_RESOURCE(kelvo_style);
  testing::internal::CaptureStderr();
  bool started = false;
  const int code = RunStart({}, [&started](TFormMain&) { started = true; });
  const std::string error = testing::internal::GetCapturedStderr();
  Q_INIT_RESOURCE(kelvo_style);
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(started);
  EXPECT_EQ(FormMain, nullptr);
  EXPECT_NE(error.find("Style resource \"KelvoStyle\" not found in the executable"),
            std::string::npos)
      << error;
  for (const QWidget* widget : QApplication::topLevelWidgets())
    EXPECT_FALSE(widget->isVisible()) << widget->objectName().toStdString();
}

// The program itself, offscreen on an empty data folder: it keeps running and has written its
// settings (the language it chose).
TEST(Program, RunsOnAnEmptyDataFolder) {
  TTempFolder home;
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("USERPROFILE", home.Path());
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(environment);
  program.start(KELVO_PROGRAM, {});
  ASSERT_TRUE(program.waitForStarted());
  EXPECT_FALSE(program.waitForFinished(5000)) << program.readAllStandardError().toStdString();
  EXPECT_EQ(program.state(), QProcess::Running);
  EXPECT_TRUE(QFile::exists(home.File("kelvo/settings.json")));
  program.kill();
  program.waitForFinished();
}

// The screenshot tool photographs the program under Xvfb (a screen of 1600 x 1000 without a window
// manager): the main window as it starts, maximized over the whole screen with its own title bar
// at the top, and the gallery in its place.
TEST(ScreenshotTool, PhotographsTheProgram) {
  const struct {
    QStringList Options;
    QSize Size;
    QPoint Canvas;
  } cases[] = {
      {{}, QSize(1280, 800), QPoint(620, 300)},
      {{"--maximized"}, QSize(1600, 1000), QPoint(700, 400)},
      {{"--maximized", "--", "-gallery", "-develop"}, QSize(1600, 1000), QPoint(700, 400)}};
  for (const auto& c : cases) {
    const std::string name = c.Options.join(' ').toStdString();
    TTempFolder folder;
    std::string errors;
    ASSERT_TRUE(RunScreenshotTool(folder, c.Options, errors)) << name << errors;
    const QImage shot(folder.File("shot.png"));
    ASSERT_EQ(shot.size(), c.Size) << name;
    EXPECT_EQ(shot.pixel(c.Canvas), 0xFF1C1C1Cu) << name;
    EXPECT_EQ(shot.pixel(c.Size.width() - 1, 1), 0xFF202020u) << name;  // the top bar
    EXPECT_TRUE(QFile::exists(folder.File("home/kelvo/settings.json"))) << name;
  }
}

// The gallery stands alone: no main window, no queued action, with its develop panel on the mask
// the switches ask for, and the settings file as it was.
TEST_F(Start, TheGallerySwitchOpensTheGalleryAlone) {
  AppSettings().SetLanguageCode("en");
  AppSettings().Save();
  const auto stored = [] {
    QFile file(TAppSettings::DefaultFileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QByteArray before = stored();
  TManualClock clock;
  bool aboutShown = false, started = false;
  QString target;
  TFormAbout::ExecuteHook = [&aboutShown](TFormAbout&) { aboutShown = true; };
  TStartHooks hooks;
  hooks.Started = [&started](TFormMain&) { started = true; };
  hooks.GalleryStarted = [&](TFormStyleGallery& gallery) {
    target = gallery.DevelopPanel()->Target();
    EXPECT_EQ(FormMain, nullptr);
    QTimer::singleShot(0, &gallery, [&clock, &gallery] {
      clock.Advance(30000);
      gallery.close();
    });
  };
  const int code = RunProgram({"-about", "/Gallery", "-develop", "-DEVELOP-MASK"}, hooks);
  TFormAbout::ExecuteHook = nullptr;
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(started);
  EXPECT_FALSE(aboutShown);
  EXPECT_EQ(target, "m1");
  EXPECT_EQ(stored(), before);
}
