#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/FormMain.h"
#include "bench/BenchApp.h"
#include "bench/BenchCompare.h"
#include "core/Settings.h"
#include "photodata/DopFile.h"

// The Sync edits command's work once its dialog has chosen the targets, on 500 photos of a folder:
// a session for each (made from its .dop, evicted again by the cache of 20), one undo step and the
// .dop written at once, as a ratio ("ratio") to 500 plain .dop writes of the same state. Every
// round syncs another exposure, so every photo changes.

namespace {

constexpr int PhotoCount = 500;

void BM_SyncEditsTo500Photos(benchmark::State& st) {
  EnsureBenchApp();
  QTemporaryDir home;
  qputenv("USERPROFILE", home.path().toUtf8());
  QTemporaryDir photos;
  QTemporaryDir plain;
  QStringList targets, plainPaths;
  for (int i = 0; i < PhotoCount; ++i) {
    const QString name = QStringLiteral("DSC_%1.NEF").arg(i, 4, 10, QChar('0'));
    targets << QDir(photos.path()).filePath(name);
    // The sync writes only beside photos that are there.
    QFile photo(targets.back());
    if (!photo.open(QIODevice::WriteOnly)) st.SkipWithError("no photo file");
    plainPaths << QDir(plain.path()).filePath(name);
  }
  TAppSettings settings(QDir(home.path()).filePath(QStringLiteral("settings.json")));
  auto window = std::make_unique<TFormMain>(settings);

  int round = 0;
  IEditState state;
  TEditSnapshot snapshot;
  const auto next = [&] {
    ++round;
    state =
        EmptyEditState()->Apply({TEditChange::Number(QStringLiteral("g.exposure"), round * 0.01),
                                 TEditChange::Number(QStringLiteral("g.contrast"), 12)});
    snapshot = SnapshotOf(state, DefaultCopyGroups, QStringLiteral("DSC_9999.NEF"));
  };
  CompareWithReference(
      st,
      [&] {
        next();
        const TSyncOutcome outcome = window->SyncEditsTo(targets, snapshot);
        if (outcome.Written != PhotoCount) st.SkipWithError("a photo was not synced");
      },
      [&] {
        for (const QString& path : plainPaths)
          SaveDopEdit(path, state);
      });
  window.reset();
}
BENCHMARK(BM_SyncEditsTo500Photos)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
