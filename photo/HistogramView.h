#pragma once

#include <QWidget>
#include <array>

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

class THistogramView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int DefaultHeight = 110;

  explicit THistogramView(QWidget* parent = nullptr);

  bool HasData() const { return fHasData; }
  // Shows the histogram; one without samples shows the empty frame.
  void SetHistogram(const THistogram& histogram);
  void Clear();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool fHasData = false;
  THistogramCurves fCurves{};
};
