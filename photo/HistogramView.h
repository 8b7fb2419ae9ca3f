#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <future>

#include "photo/Histogram.h"

class QPainter;

// A histogram drawn as four smoothed curves over a dark plot with a quarter grid: red, green and
// blue as translucent filled areas, luminance as a light outline. It takes no mouse input.

inline constexpr quint32 ColorRed = 0xA0E5484D;
inline constexpr quint32 ColorGreen = 0xA046C26A;
inline constexpr quint32 ColorBlue = 0xA04A8DF0;
inline constexpr quint32 ColorLuma = 0xCCE0E0E0;

// The bins 2 to 253 of all channels set the common scale; the ends may be cut off at the top.
inline constexpr int ScaleFirstBin = 2;
inline constexpr int ScaleLastBin = 253;

// Per channel (red, green, blue, luminance) and bin a height 0..1.
using THistogramCurves = std::array<std::array<float, HistogramBins>, 4>;

// Each bin smoothed with weights 1, 2, 3, 2, 1 (ninths, indices clamped at the ends), then all
// channels divided by one peak and cut at 1.
THistogramCurves BuildHistogramCurves(const THistogram& histogram);

// Paints the frame into rect: background, grid, the curves when given, and the border.
void PaintHistogram(QPainter& painter, const QRectF& rect, const THistogramCurves* curves);

// What a histogram view shows: its curves when it has data, and the frame drawn at the view's
// size when that was drawn ahead (null otherwise).
struct THistogramFrame {
  bool HasData = false;
  THistogramCurves Curves{};
  QImage Picture;
};

class THistogramView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int DefaultHeight = 110;
  // Fills the histogram; false (or no samples) shows the empty frame. Runs on a pool thread.
  using TComputeHistogram = std::function<bool(THistogram& histogram)>;

  explicit THistogramView(QWidget* parent = nullptr);

  bool HasData() const;
  // Shows the histogram; one without samples shows the empty frame.
  void SetHistogram(const THistogram& histogram);
  // Shows the histogram compute fills. It is made, and its frame drawn at the view's size, on a
  // pool thread while the caller goes on drawing the rest of the window; the view waits for it
  // only when it paints or is asked whether it has data. A failure shows the empty frame. What the
  // task holds is its own, so the view may go before it ends.
  void SetHistogramLater(TComputeHistogram compute);
  void Clear();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Takes the histogram made on the pool thread, once it is there.
  void TakePending() const;

  mutable std::future<THistogramFrame> fPending;
  mutable bool fHasData = false;
  mutable THistogramCurves fCurves{};
  mutable QImage fPicture;
};
