#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <functional>

#include "bench/BenchApp.h"
#include "bench/BenchCompare.h"
#include "core/Theme.h"
#include "library/Filmstrip.h"

// The filmstrip's paint and scroll step, each as a ratio ("ratio") to a reference timed beside it
// in the same iterations: the paint to drawing the same thumbnails alone into the same boxes, the
// scroll step in the middle of 20,000 photos to the same step in the middle of 200 (the work
// follows the view, not the count).

namespace {

// Loaders that take their lists and make nothing; the benchmark stores by hand.
template <typename TInterface, typename TEvent>
class TIdleLoader : public TInterface {
 public:
  explicit TIdleLoader(TEvent* handler) : fHandler(handler) {}
  void SetOnResult(TEvent handler) override { *fHandler = std::move(handler); }
  void SetWanted(const QStringList& paths) override { benchmark::DoNotOptimize(paths.size()); }
  void Reset() override {}

 private:
  TEvent* fHandler;
};

struct TBenchStrip {
  TThumbnailEvent Thumbs;
  TMarksEvent Marks;
  std::unique_ptr<TFilmstrip> Strip;
  QStringList Paths;

  TBenchStrip(int count, int width) {
    EnsureBenchApp();
    Strip = std::make_unique<TFilmstrip>(
        nullptr,
        TFilmstripLoaders{
            [this](int) {
              return std::make_unique<TIdleLoader<IFilmstripThumbnails, TThumbnailEvent>>(&Thumbs);
            },
            [this] {
              return std::make_unique<TIdleLoader<IFilmstripMarks, TMarksEvent>>(&Marks);
            }});
    // The program's style sheet, which its scroll bar is drawn with.
    QFile sheet(QStringLiteral(":/style/%1.qss").arg(QLatin1String(StyleResourceName)));
    if (sheet.open(QIODevice::ReadOnly))
      Strip->setStyleSheet(FillThemeTokens(QString::fromUtf8(sheet.readAll())));
    Strip->resize(width, int(Strip->PreferredHeight()));
    for (int i = 0; i < count; ++i)
      Paths.append(QStringLiteral("/photos/DSC_%1.NEF").arg(i, 5, 10, QChar('0')));
    Strip->SetFiles(Paths);
  }
};

// A 256 x 171 picture with some detail, so smooth scaling has work to do.
QImage BenchThumb(int seed) {
  QImage image(256, 171, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      row[x] = 0xFF000000u | quint32((x * 3 + seed) & 255) << 16 | quint32((y * 5) & 255) << 8 |
               quint32((x ^ y) & 255);
  }
  return image;
}

// A 1920-px strip of photos with 256-px thumbnails (every third turned by 90) and marks.
void BM_FilmstripPaint(benchmark::State& st) {
  TBenchStrip bench(100, 1920);
  TFilmstrip& strip = *bench.Strip;
  for (int i = 0; i < bench.Paths.size(); ++i) {
    bench.Thumbs(
        TThumbnailResult{bench.Paths[i], BenchThumb(i), i % 3 == 1 ? 90 : 0, false, tsEmbedded});
    TPhotoMarks marks;
    marks.Rating = i % 6;
    marks.Color = TMarkColor(i % 8);
    marks.Status = TReviewStatus(i % ReviewStatusCount);
    bench.Marks(bench.Paths[i], marks);
  }
  strip.SelectIndex(2, false);
  QImage target(strip.size(), QImage::Format_ARGB32_Premultiplied);
  int first = 0, last = 0;
  strip.VisibleRange(first, last);
  std::vector<QImage> thumbs;
  for (int i = first; i <= last; ++i)
    thumbs.push_back(BenchThumb(i));
  CompareWithReference(
      st, [&] { strip.render(&target); },
      [&] {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int i = first; i <= last; ++i) {
          const QImage& thumb = thumbs[size_t(i - first)];
          const QRectF box = strip.BoxRect(i);
          const double scale = std::min(box.width() / thumb.width(), box.height() / thumb.height());
          const QSizeF size(thumb.width() * scale, thumb.height() * scale);
          painter.drawImage(
              QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size), thumb);
        }
      });
}
BENCHMARK(BM_FilmstripPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A scroll step with its request in the middle of 20,000 photos against the same in 200.
void BM_FilmstripScrollStep(benchmark::State& st) {
  TBenchStrip many(20000, 1920), few(200, 1920);
  const auto step = [](TFilmstrip& strip) {
    const float middle = strip.MaxScroll() / 2;
    return [&strip, middle, flip = false]() mutable {
      strip.SetScrollX(middle + (flip ? 40 : 0));
      flip = !flip;
    };
  };
  auto ours = step(*many.Strip);
  auto reference = step(*few.Strip);
  CompareWithReference(
      st,
      [&] {
        for (int i = 0; i < 100; ++i)
          ours();
      },
      [&] {
        for (int i = 0; i < 100; ++i)
          reference();
      });
}
BENCHMARK(BM_FilmstripScrollStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
