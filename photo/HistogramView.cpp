#include "photo/HistogramView.h"

#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>
#include <algorithm>
#include <cmath>

#include "core/ThemeTokens.h"

namespace {

constexpr std::array<quint64, 5> Weights = {1, 2, 3, 2, 1};

// A 1-pixel stroke centred on pixel centres, so that grid and border stay crisp.
double Crisp(double x) {
  return std::floor(x) + 0.5;
}

// The path along one curve from the baseline's left end to its right end.
QPainterPath CurvePath(const std::array<float, HistogramBins>& curve, const QRectF& area) {
  QPainterPath path(QPointF(area.left(), area.bottom()));
  for (int i = 0; i < HistogramBins; ++i)
    path.lineTo(area.left() + area.width() * i / (HistogramBins - 1),
                area.bottom() - area.height() * curve[size_t(i)]);
  path.lineTo(area.right(), area.bottom());
  return path;
}

// The pixels of a frame of that size at that device scale.
QSize DeviceSize(QSize size, double scale) {
  return {int(std::lround(size.width() * scale)), int(std::lround(size.height() * scale))};
}

}  // namespace

THistogramCurves BuildHistogramCurves(const THistogram& histogram) {
  const std::array<const std::array<quint32, HistogramBins>*, 4> channels = {
      &histogram.R, &histogram.G, &histogram.B, &histogram.L};
  THistogramCurves curves{};
  float peak = 0, overall = 0;
  for (size_t c = 0; c < channels.size(); ++c)
    for (int b = 0; b < HistogramBins; ++b) {
      quint64 sum = 0;
      for (int k = -2; k <= 2; ++k)
        sum += Weights[size_t(k + 2)] *
               quint64((*channels[c])[size_t(std::clamp(b + k, 0, HistogramBins - 1))]);
      const float v = float(double(sum) / 9);
      curves[c][size_t(b)] = v;
      overall = std::max(overall, v);
      if (b >= ScaleFirstBin && b <= ScaleLastBin) peak = std::max(peak, v);
    }
  if (peak <= 0) peak = overall;
  if (peak <= 0) peak = 1;
  for (auto& curve : curves)
    for (float& v : curve)
      v = std::min(1.0f, v / peak);
  return curves;
}

void PaintHistogram(QPainter& painter, const QRectF& rect, const THistogramCurves* curves) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.fillRect(rect, QColor::fromRgba(ColorCanvas));
  const QRectF area(QPointF(rect.left() + 1, rect.top() + 4),
                    QPointF(rect.right() - 1, rect.bottom() - 1));
  painter.setPen(QPen(QColor::fromRgba(ColorPanel), 1));
  for (int i = 1; i <= 3; ++i) {
    const double x = Crisp(area.left() + area.width() * i / 4);
    painter.drawLine(QPointF(x, rect.top() + 1), QPointF(x, rect.bottom() - 1));
  }
  if (curves) {
    const std::array<quint32, 3> fills = {ColorRed, ColorGreen, ColorBlue};
    painter.setPen(Qt::NoPen);
    for (size_t c = 0; c < fills.size(); ++c) {
      QPainterPath path = CurvePath((*curves)[c], area);
      path.closeSubpath();
      painter.fillPath(path, QColor::fromRgba(fills[c]));
    }
    painter.strokePath(CurvePath((*curves)[3], area), QPen(QColor::fromRgba(ColorLuma), 1));
  }
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor::fromRgba(ColorControl), 1));
  painter.drawRect(QRectF(QPointF(Crisp(rect.left()), Crisp(rect.top())),
                          QPointF(Crisp(rect.right() - 1), Crisp(rect.bottom() - 1))));
  painter.restore();
}

THistogramView::THistogramView(QWidget* parent) : QWidget(parent) {
  setFixedHeight(DefaultHeight);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool THistogramView::HasData() const {
  TakePending();
  return fHasData;
}

void THistogramView::SetHistogram(const THistogram& histogram) {
  fPending = {};
  fPicture = QImage();
  fHasData = histogram.Samples > 0;
  if (fHasData) fCurves = BuildHistogramCurves(histogram);
  update();
}

void THistogramView::SetHistogramLater(TComputeHistogram compute) {
  fPicture = QImage();
  const double scale = devicePixelRatioF();
  const QSize device = DeviceSize(size(), scale);
  auto promise = std::make_shared<std::promise<THistogramFrame>>();
  fPending = promise->get_future();
  // A pool thread draws with Qt's fills on itself alone; spread over the pool, as they are from
  // the main thread, a frame this small costs more in hand-offs than in drawing.
  QThreadPool::globalInstance()->start([promise, compute = std::move(compute), device, scale] {
    THistogramFrame frame;
    try {
      THistogram histogram;
      frame.HasData = compute(histogram) && histogram.Samples > 0;
      if (frame.HasData) frame.Curves = BuildHistogramCurves(histogram);
      if (!device.isEmpty()) {
        frame.Picture = QImage(device, QImage::Format_ARGB32_Premultiplied);
        frame.Picture.setDevicePixelRatio(scale);
        QPainter painter(&frame.Picture);
        PaintHistogram(painter, QRectF(QPointF(0, 0), device / scale),
                       frame.HasData ? &frame.Curves : nullptr);
      }
    } catch (...) {
      frame = THistogramFrame();  // the empty frame, drawn when the view paints
    }
    promise->set_value(std::move(frame));
  });
  update();
}

void THistogramView::TakePending() const {
  if (!fPending.valid()) return;
  THistogramFrame frame = fPending.get();
  fHasData = frame.HasData;
  fCurves = frame.Curves;
  fPicture = std::move(frame.Picture);
}

void THistogramView::Clear() {
  const bool pending = fPending.valid();
  fPending = {};
  fPicture = QImage();
  if (!fHasData && !pending) return;
  fHasData = false;
  update();
}

void THistogramView::paintEvent(QPaintEvent*) {
  TakePending();
  QPainter painter(this);
  // The frame drawn ahead stands in only pixel for pixel: on what the painter draws on (for a
  // rendering into an image not the screen's scale) and at a whole device pixel.
  const double scale = painter.device()->devicePixelRatioF();
  const QPointF origin = painter.deviceTransform().map(QPointF(0, 0));
  if (!fPicture.isNull() && fPicture.devicePixelRatio() == scale &&
      fPicture.size() == DeviceSize(size(), scale) && origin == QPointF(origin.toPoint())) {
    painter.drawImage(QPointF(0, 0), fPicture);
    return;
  }
  PaintHistogram(painter, QRectF(rect()), fHasData ? &fCurves : nullptr);
}
