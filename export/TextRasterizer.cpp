/*
 * Renders text into a mask of one coverage byte per pixel. DrawMask lays the text out once to
 * measure it, sizes an image from the result plus a border, draws the same layout into it and
 * keeps only the alpha. FmxTextRasterizer wraps that function as a callable.
 */
#include "export/TextRasterizer.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "core/FontFamily.h"

namespace {

// The largest text the layout is given room for.
constexpr double MaxTextWidth = 100000;
constexpr double MaxTextHeight = 10000;

}  // namespace

TTextRasterizer FmxTextRasterizer() {
  return [](const QString& text, const QString& family, bool bold, bool italic,
            std::int32_t height) { return DrawMask(text, family, bold, italic, height); };
}

TWatermarkMask DrawMask(const QString& text, const QString& family, bool bold, bool italic,
                        int height) {
  TWatermarkMask mask;
  QFont font(InstalledFontFamily(family));
  // Qt accepts only pixel sizes above zero.
  font.setPixelSize(std::max(1, height));
  font.setBold(bold);
  font.setItalic(italic);
  QTextLayout layout(text, font);
  QTextOption option(Qt::AlignLeft | Qt::AlignTop);
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  // One line per line break of the text, none wrapped.
  double textW = 0, textH = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(MaxTextWidth);
    line.setPosition(QPointF(0, textH));
    // The natural width is that of the text itself; the line width set above is only the room
    // offered.
    textW = std::max(textW, line.naturalTextWidth());
    textH += line.height();
  }
  layout.endLayout();
  const int w = int(std::ceil(std::min(textW, MaxTextWidth)));
  const int h = int(std::ceil(std::min(textH, MaxTextHeight)));
  if (w <= 0 || h <= 0) return mask;

  // The border leaves room for ink outside the measured box, such as a slanted last letter. Height
  // 40 gives 5 pixels a side, height 16 the minimum of 3.
  const int border = std::max(3, height / 8);
  mask.Width = w + 2 * border;
  mask.Height = h + 2 * border;
  QImage image(mask.Width, mask.Height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return mask;
  image.fill(Qt::transparent);
  mask.Bytes = QByteArray(qsizetype(mask.Width) * mask.Height, '\0');
  QPainter painter;
  if (!painter.begin(&image)) return mask;
  painter.setPen(Qt::white);
  layout.draw(&painter, QPointF(border, border));
  painter.end();
  // Image rows are fetched one by one because QImage may pad them, while the mask's rows follow
  // each other without gaps.
  for (int y = 0; y < mask.Height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    char* out = mask.Bytes.data() + qsizetype(y) * mask.Width;
    for (int x = 0; x < mask.Width; ++x)
      out[x] = char(qAlpha(row[x]));
  }
  return mask;
}
