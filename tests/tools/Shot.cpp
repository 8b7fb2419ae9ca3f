// Starts the program as main() does and photographs its window from the screen, so open menus and
// dialogs are in the picture; run under a display (tests/tools/screenshot runs it under Xvfb).
//   kelvo_shot OUT.png [--module library|develop|lab] [--left-tab presets|filters]
//              [--command copy|sync|export|newpreset|newcatalog|photomenu] [--photo I] [--zoom
//              fit|100] [--menu]
//              [--maximized] [--wait MS] [--fixtures N]
//              [-- PROGRAM ARGS]
// --photo selects the strip's photo at index I (from 0) once the window is made; --zoom fits the
// photo or shows it at 100 % once it has stopped loading (in Develop 100 % develops it at full
// size first).
// --command runs that command as its menu item or button does, so its dialog is open over the
// window (the edit commands need a current photo, Export photos in the strip); photomenu opens the
// filmstrip's context menu on the current photo.
// --fixtures N first gives the data folder a catalogue "Fixtures", named in the settings, whose
// last folder ("Fixtures" beside the data folder) holds N generated RAW files.
// After MS, once nothing has painted for 500 ms, it grabs the window's screen area with the menus
// and dialogs open over it, then closes them with Escape and the window as a person would. The
// window is the main window or, with the program's switch -gallery, the style gallery.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/FormMain.h"
#include "app/FormStyleGallery.h"
#include "app/Start.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "library/Filmstrip.h"
#include "photo/ImageViewer.h"
#include "photodata/CatalogManager.h"
#include "photodata/FolderIndex.h"
#include "tests/photo/RawFixture.h"

namespace {

constexpr qint64 QuietMs = 500;
constexpr int PollMs = 50;

struct TShotOptions {
  QString Out;
  int Module = -1;
  int LeftTab = -1;
  QString Command;
  int Photo = -1;
  QString Zoom;
  bool Menu = false;
  bool Maximized = false;
  int WaitMs = 0;
  int Fixtures = -1;
};

// The commands --command runs, by name.
void RunCommand(TFormMain& window, const QString& name) {
  if (name == "copy") window.MenuCopyEditsClick();
  if (name == "sync") window.MenuSyncEditsClick();
  if (name == "export") window.MenuExportClick();
  if (name == "newpreset") window.PresetNew();
  if (name == "newcatalog") window.NewCatalogClick();
  if (name == "photomenu" && window.Strip()->ItemIndex() >= 0) {
    const int cell = window.Strip()->ItemIndex();
    window.StripContextMenu(cell,
                            window.Strip()->mapTo(&window, window.Strip()->BoxRect(cell).center()));
  }
}

// Before the start reads them: the photos, the catalogue on them and the settings naming it.
void MakeFixtures(int count) {
  const QString folder = QFileInfo(KelvoDataFolder()).dir().filePath(QStringLiteral("Fixtures"));
  QDir().mkpath(folder);
  for (int i = 1; i <= count; ++i) {
    TRawFixture fixture;
    fixture.Format = i % 3 == 0 ? rfRaf : rfDng;
    fixture.Orientation = i % 4 == 0 ? 6 : 1;
    fixture.AsShotNeutral[0] = 0.3f + 0.1f * float(i % 5);
    const QString name =
        fixture.Format == rfRaf ? QStringLiteral("DSCF%1.RAF") : QStringLiteral("DSC_%1.NEF");
    fixture.Write(QDir(folder).filePath(name.arg(i, 4, 10, QChar('0'))));
  }
  TCatalogManager manager(TCatalogManager::DefaultFolder());
  manager.Refresh();
  const QString catalogName = QStringLiteral("Fixtures");
  if (!manager.Exists(catalogName)) manager.CreateCatalog(catalogName);
  const std::unique_ptr<TFolderIndex> catalogue = manager.OpenCatalog(catalogName);
  catalogue->Remove(folder);
  catalogue->SetLastFolder(catalogue->Add(folder));
  catalogue->Save();
  TAppSettings settings(TAppSettings::DefaultFileName());
  settings.Load();
  settings.SetCatalogName(catalogName);
  settings.Save();
}

// Notes the time of the last paint anywhere in the program.
class TPaintWatch : public QObject {
 public:
  TPaintWatch() { fClock.start(); }
  qint64 QuietFor() const { return fClock.elapsed() - fLastPaint; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest)
      fLastPaint = fClock.elapsed();
    return false;
  }

 private:
  QElapsedTimer fClock;
  qint64 fLastPaint = 0;
};

void PressEscape(QWidget* widget) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

// Closes menus and dialogs from the top down, then the window.
void CloseAll(QWidget& window) {
  for (int guard = 0; guard < 16; ++guard) {
    QWidget* top = QApplication::activePopupWidget();
    if (!top) top = QApplication::activeModalWidget();
    if (!top) break;
    PressEscape(top);
    if (top->isVisible()) top->close();
    QApplication::processEvents();
  }
  window.close();
}

// The window's screen area, grown to hold the menus and dialogs open over it.
bool Grab(const QWidget& window, const QString& out) {
  QScreen* screen = window.screen();
  if (!screen) return false;
  QRect area = window.frameGeometry();
  for (const QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && widget != &window) area |= widget->frameGeometry();
  area &= screen->geometry();
  const QPixmap shot =
      screen->grabWindow(0, area.x() - screen->geometry().x(), area.y() - screen->geometry().y(),
                         area.width(), area.height());
  return !shot.isNull() && shot.save(out, "PNG");
}

// Zooms once the photo on screen has stopped loading; the grab waits until nothing paints, so it
// follows a full-size develop that 100 % starts in Develop.
void ZoomWhenLoaded(TFormMain& window, bool actualSize) {
  auto* poll = new QTimer(&window);
  QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, actualSize] {
    if (window.PhotoState() == phLoading || window.PhotoState() == phDeveloping) return;
    poll->stop();
    if (actualSize)
      window.Viewer()->Zoom100();
    else
      window.Viewer()->ZoomFit();
  });
  poll->start(PollMs);
}

int Usage() {
  std::fprintf(stderr,
               "usage: kelvo_shot OUT.png [--module library|develop|lab] [--left-tab "
               "presets|filters] [--command copy|sync|export|newpreset|newcatalog|photomenu] "
               "[--photo I] [--zoom "
               "fit|100] [--menu] [--maximized] [--wait MS] [--fixtures N] [-- ARGS]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  TShotOptions options;
  std::vector<char*> programArgs = {argv[0]};
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == "--menu") {
      options.Menu = true;
    } else if (arg == "--maximized") {
      options.Maximized = true;
    } else if (arg == "--module" && i + 1 < argc) {
      const QString name = QString::fromLocal8Bit(argv[++i]);
      options.Module = name == "library"   ? amLibrary
                       : name == "develop" ? amDevelop
                       : name == "lab"     ? amLab
                                           : -2;
      if (options.Module == -2) return Usage();
    } else if (arg == "--left-tab" && i + 1 < argc) {
      const QString name = QString::fromLocal8Bit(argv[++i]);
      options.LeftTab = name == "presets" ? 0 : name == "filters" ? 1 : -2;
      if (options.LeftTab == -2) return Usage();
    } else if (arg == "--command" && i + 1 < argc) {
      options.Command = QString::fromLocal8Bit(argv[++i]);
      if (!QStringList{"copy", "sync", "export", "newpreset", "newcatalog", "photomenu"}.contains(
              options.Command))
        return Usage();
    } else if (arg == "--photo" && i + 1 < argc) {
      bool ok = false;
      options.Photo = QString::fromLocal8Bit(argv[++i]).toInt(&ok);
      if (!ok || options.Photo < 0) return Usage();
    } else if (arg == "--zoom" && i + 1 < argc) {
      options.Zoom = QString::fromLocal8Bit(argv[++i]);
      if (options.Zoom != "fit" && options.Zoom != "100") return Usage();
    } else if (arg == "--wait" && i + 1 < argc) {
      options.WaitMs = QString::fromLocal8Bit(argv[++i]).toInt();
    } else if (arg == "--fixtures" && i + 1 < argc) {
      bool ok = false;
      options.Fixtures = QString::fromLocal8Bit(argv[++i]).toInt(&ok);
      if (!ok || options.Fixtures < 0) return Usage();
    } else if (options.Out.isEmpty() && !arg.startsWith("--")) {
      options.Out = arg;
    } else {
      return Usage();
    }
  }
  if (options.Out.isEmpty()) return Usage();
  for (++i; i < argc; ++i)
    programArgs.push_back(argv[i]);
  programArgs.push_back(nullptr);
  int programArgc = int(programArgs.size()) - 1;

  if (options.Fixtures >= 0) {
    try {
      MakeFixtures(options.Fixtures);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "kelvo_shot: cannot make the fixtures: %s\n", error.what());
      return 1;
    }
  }

  TPaintWatch watch;
  bool saved = false;
  // Waits, then grabs once the program has been quiet for a while, and closes everything.
  const auto shoot = [&](QWidget& window) {
    qApp->installEventFilter(&watch);
    if (options.Maximized) {
      window.showMaximized();
      // Xvfb runs no window manager, which is what sizes a maximized window to the screen.
      if (const QScreen* screen = window.screen()) window.setGeometry(screen->availableGeometry());
    }
    QTimer::singleShot(options.WaitMs, &window, [&] {
      auto* poll = new QTimer(&window);
      QObject::connect(poll, &QTimer::timeout, &window, [&, poll] {
        if (watch.QuietFor() < QuietMs) return;
        poll->stop();
        saved = Grab(window, options.Out);
        if (!saved)
          std::fprintf(stderr, "kelvo_shot: cannot grab into %s\n", qPrintable(options.Out));
        CloseAll(window);
      });
      poll->start(PollMs);
    });
  };
  TStartHooks hooks;
  hooks.Started = [&](TFormMain& window) {
    if (options.Module >= 0) window.ModeButton(TAppModule(options.Module))->click();
    if (options.LeftTab >= 0) window.LeftTabPicked(options.LeftTab);
    if (options.Photo >= 0) window.Strip()->SelectIndex(options.Photo, true);
    if (!options.Zoom.isEmpty()) ZoomWhenLoaded(window, options.Zoom == "100");
    // The dialog's own loop runs the grab below while it is open.
    if (!options.Command.isEmpty())
      QTimer::singleShot(0, &window, [&window, &options] { RunCommand(window, options.Command); });
    if (options.Menu)
      QTimer::singleShot(0, &window, [&window] {
        if (auto* button = window.findChild<QAbstractButton*>(QStringLiteral("ButtonMenu")))
          button->click();
      });
    shoot(window);
  };
  hooks.GalleryStarted = [&](TFormStyleGallery& gallery) { shoot(gallery); };
  const int code = StartKelvo(programArgc, programArgs.data(), hooks);
  if (code != 0) return code;
  return saved ? 0 : 1;
}
