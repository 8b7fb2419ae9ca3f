#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "app/FormMain.h"
#include "bench/BenchApp.h"
#include "bench/BenchCompare.h"
#include "bench/BenchRawFile.h"
#include "core/Settings.h"
#include "photo/ImageViewer.h"
#include "photo/PhotoCache.h"
#include "photo/PhotoLoader.h"

// In Develop, the switch to a photo whose half-size linear image (of a 24-megapixel file) the
// photo cache holds, until the view has painted it: LoadPhoto with the session bound to every
// binding, the look applied on the next turn of the event loop with the develop panel's histogram,
// and the paint of the window's parts that changed. Reported as a ratio to SetLinear and the same
// paint on a bare viewer of the same size in the same run. Two copies of the file take turns, so
// every switch is to another photo.

namespace {

constexpr int ScreenAway = 5000;

void RunEventsUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 120000) throw std::runtime_error("the benchmark photo did not develop");
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
}

void BM_DevelopSwitchToCachedPhoto(benchmark::State& st) {
  EnsureBenchApp();
  QTemporaryDir home;
  const QByteArray oldHome = qgetenv("USERPROFILE");
  qputenv("USERPROFILE", home.path().toUtf8());
  QStringList photos;
  for (const char* name : {"a.nef", "b.nef"}) {
    photos << QDir(home.path()).filePath(QLatin1String(name));
    QFile::copy(LargeRawFile(), photos.back());
  }
  {
    TAppSettings settings(QDir(home.path()).filePath(QStringLiteral("settings.json")));
    TFormMain window(settings);
    // Away from the pointer: an enter event would make a pointing device that the application,
    // a static here, cannot free at exit.
    window.move(ScreenAway, ScreenAway);
    window.show();
    window.ModeButton(amDevelop)->click();
    window.Loader()->SetDevelopDelayMs(0);
    for (const QString& photo : photos) {
      window.LoadPhoto(photo, false);
      RunEventsUntil([&] { return window.PhotoState() == phReady; });
    }
    TImageViewer* viewer = window.Viewer();
    TImageViewer bare;
    bare.resize(viewer->size());
    bare.move(ScreenAway, ScreenAway);
    bare.show();
    const ILinearImage images[] = {window.Cache()->Find(photos[0])->Linear(),
                                   window.Cache()->Find(photos[1])->Linear()};

    int ourTurn = 0, bareTurn = 0;
    CompareWithReference(
        st,
        [&] {
          window.LoadPhoto(photos[++ourTurn % 2], false);
          QCoreApplication::processEvents();
          viewer->repaint();
          if (window.PhotoState() != phReady) throw std::runtime_error("the switch loaded again");
        },
        [&] {
          bare.SetLinear(images[++bareTurn % 2]);
          bare.repaint();
        });
    window.close();
  }
  qputenv("USERPROFILE", oldHome);
}

}  // namespace

BENCHMARK(BM_DevelopSwitchToCachedPhoto)->UseManualTime()->Unit(benchmark::kMillisecond);
