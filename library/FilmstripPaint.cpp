// Painting of the filmstrip: only the visible cells, each with its thumbnail (or placeholder),
// name and marks.

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "core/ControlOpacity.h"
#include "core/TextDraw.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "library/Filmstrip.h"
#include "library/MarkDots.h"
#include "library/RoundedFill.h"
#include "library/StarRating.h"
#include "library/StatusIcons.h"

namespace {

constexpr float FontSize = 11;
constexpr quint32 SpotDisc = 0xA6141414;
constexpr float DotRadius = 6.5f;
constexpr float StarRadius = 5.5f;

// The name whole when it fits, else as many of its first characters as fit before "…" (at least
// one).
QString ShortName(const QString& name, const QFontMetricsF& metrics, qreal width) {
  if (metrics.horizontalAdvance(name) <= width) return name;
  const QString ellipsis = QStringLiteral("…");
  qsizetype n = name.size();
  while (n >= 2 && metrics.horizontalAdvance(name.left(n) + ellipsis) > width)
    --n;
  return name.left(n) + ellipsis;
}

void FillSpot(QPainter& painter, const QRectF& spot) {
  QPainterPath path;
  path.addEllipse(spot);
  painter.fillPath(path, QColor::fromRgba(SpotDisc));
}

// The marks repeat on every cell, and drawing their paths anew took most of a paint: each spot
// and star row is drawn once per value and pixel ratio into a small picture, and that is copied
// at whole device pixels.
enum TSpriteKind { skColorSpot, skStatusSpot, skStars, skStarsSelected };

QImage MakeSprite(TSpriteKind kind, int value, qreal dpr) {
  const QSizeF size = kind == skColorSpot || kind == skStatusSpot
                          ? QSizeF(TFilmstrip::SpotSize, TFilmstrip::SpotSize)
                          : QSizeF(TFilmstrip::StarRowWidth, TFilmstrip::StarRowHeight);
  QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF spot(QPointF(), size);
  switch (kind) {
    case skColorSpot:
      FillSpot(painter, spot);
      DrawMarkDot(painter, spot.center(), DotRadius, TMarkColor(value), 1);
      break;
    case skStatusSpot:
      FillSpot(painter, spot);
      DrawStatusIcon(painter, spot.adjusted(2, 2, -2, -2), TReviewStatus(value), 1);
      break;
    case skStars:
    case skStarsSelected:
      for (int star = 1; star <= 5; ++star)
        DrawStar(
            painter,
            QPointF(TFilmstrip::StarPitch * float(star - 1) + 7, TFilmstrip::StarRowHeight / 2),
            StarRadius, star <= value, ColorAccent,
            kind == skStarsSelected ? ColorTextDim : ColorControlHi, 1);
      break;
  }
  return image;
}

void DrawSprite(QPainter& painter, QPointF at, TSpriteKind kind, int value) {
  // Main thread only, like all painting of widgets.
  static QHash<quint64, QImage> sprites;
  const qreal dpr = painter.device()->devicePixelRatioF();
  const quint64 key = quint64(kind) << 56 | quint64(quint32(value)) << 24 | quint64(dpr * 1000);
  auto found = sprites.find(key);
  if (found == sprites.end()) found = sprites.insert(key, MakeSprite(kind, value, dpr));
  const QPointF snapped(std::round(at.x() * dpr) / dpr, std::round(at.y() * dpr) / dpr);
  painter.drawImage(snapped, *found);
}

}  // namespace

void TFilmstrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setOpacity(AbsoluteOpacity(this));
  painter.fillRect(rect(), QColor::fromRgba(ColorWindow));
  if (Count() == 0) return;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setFont(DefaultFont(FontSize));
  int first = 0, last = 0;
  VisibleRange(first, last);
  for (int i = first; i <= last; ++i)
    PaintCell(painter, i);
}

void TFilmstrip::PaintCell(QPainter& painter, int index) const {
  const QRectF cell = CellRect(index);
  const bool selected = index == fItemIndex;
  if (selected) {
    FillRounded(painter, cell, 3, ColorControl);
    painter.setPen(QPen(QColor::fromRgba(ColorAccent), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(cell.adjusted(1, 1, -1, -1), 3, 3);
  } else if (index == fHover) {
    FillRounded(painter, cell, 3, ColorPanel);
  }
  if (!fThumbs[size_t(index)].isNull()) {
    PaintThumb(painter, index);
  } else {
    const QRectF box = BoxRect(index);
    const float s = float(fThumbSize);
    const QRectF holder(box.center().x() - 0.6 * s, box.top() + 0.1 * s, 1.2 * s, 0.8 * s);
    FillRounded(painter, holder, 2, ColorPanel);
    if (fStates[size_t(index)] == tfFailed)
      DrawTextLine(painter, holder, QStringLiteral("⚠"), FontSize, ColorTextDim, Qt::AlignCenter);
  }
  const QRectF label = LabelRect(index);
  painter.setPen(QColor::fromRgba(selected ? ColorText : ColorTextDim));
  painter.drawText(label, Qt::AlignCenter | Qt::TextSingleLine,
                   ShortName(fNames[index], QFontMetricsF(painter.font()), label.width()));
  PaintMarks(painter, index);
}

// Fitted into the box (smaller ones enlarged); the stored thumbnail is upright already. Drawn
// without antialiasing: its edges then fall on whole pixels, and an antialiased picture costs
// several times as much to draw.
void TFilmstrip::PaintThumb(QPainter& painter, int index) const {
  const QImage& thumb = fThumbs[size_t(index)];
  const QRectF box = BoxRect(index);
  const double scale = std::min(box.width() / thumb.width(), box.height() / thumb.height());
  const QSizeF size(thumb.width() * scale, thumb.height() * scale);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.drawImage(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size),
                    thumb);
  painter.setRenderHint(QPainter::Antialiasing, true);
}

void TFilmstrip::PaintMarks(QPainter& painter, int index) const {
  const bool ready = fMarksReady[size_t(index)];
  const TPhotoMarks& marks = fMarks[size_t(index)];
  const int rating = index == fHover && fHoverStar > 0 ? fHoverStar : ready ? marks.Rating : 0;
  const bool selected = index == fItemIndex;
  DrawSprite(painter, ColorSpotRect(index).topLeft(), skColorSpot, ready ? marks.Color : mcNone);
  DrawSprite(painter, StatusSpotRect(index).topLeft(), skStatusSpot,
             ready ? marks.Status : rsUnset);
  DrawSprite(painter, StarRowRect(index).topLeft(), selected ? skStarsSelected : skStars, rating);
}
