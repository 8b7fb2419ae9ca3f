#pragma once

#include <QImage>
#include <QStringList>
#include <memory>
#include <vector>

#include "library/Filmstrip.h"
#include "tests/support/WidgetKit.h"

// Loaders that only record what the strip asks of them; the test delivers by hand through the
// handlers the strip set last.
struct TRecordedLoaders {
  std::vector<QStringList> Thumbs;  // every wanted list of thumbnails, in order
  std::vector<QStringList> Marks;
  int ThumbResets = 0;
  int MarksResets = 0;
  std::vector<int> WorkersMade;
  TThumbnailEvent ThumbHandler;
  TMarksEvent MarksHandler;

  TFilmstripLoaders Factory();
  void Clear();

  // Delivery as the loaders would make it on the main thread.
  void Deliver(const QString& path, const QImage& surface, int rotation = 0);
  void Fail(const QString& path);
  void DeliverMarks(const QString& path, const TPhotoMarks& marks);
};

// Paths /photos/p0.nef ... in the order of the strip.
QStringList PhotoPaths(int count);
// A solid RGB32 picture.
QImage Solid(int width, int height, quint32 argb);

// A strip of S 96 (pitch 160, height 144) on the test window with recording loaders, at a width.
struct TStripOnForm {
  explicit TStripOnForm(int width = 700, int count = 0);
  TRecordedLoaders Loaders;
  TTestForm Form;
  TFilmstrip* Strip = nullptr;
  QStringList Events;  // "change 3", "edit 2 color 4", "context 1 (x,y)"
};
