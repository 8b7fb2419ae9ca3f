/*
 * Measures text in the default font by laying it out with QTextLayout on a fixed 96 DPI image. The
 * width functions lay out without wrapping and the height function wraps at the given width; all
 * three go through LayoutSize, which caps both dimensions at a common limit.
 */
#include "core/TextMeasure.h"

#include <QImage>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "core/FontFamily.h"

namespace {

constexpr qreal LayoutLimit = 10000;

// Measuring on an image of 96 DPI gives the same pixels as the widgets use, whatever the screen.
QPaintDevice* MeasureDevice() {
  static QImage device = [] {
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    // 96 / 0.0254 is about 3779.5, rounded to 3780 dots per metre.
    const int dotsPerMeter = qRound(96 / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
  }();
  return &device;
}

// Lays the text out in lines of the given width; gives the widest line and the total height.
QSizeF LayoutSize(const QString& text, float fontSize, qreal lineWidth,
                  QTextOption::WrapMode wrap) {
  QString lines = text;
  // QTextLayout starts a new line at a line separator, not at "\n".
  lines.replace(u'\n', QChar::LineSeparator);
  QTextLayout layout(lines, DefaultFont(fontSize), MeasureDevice());
  QTextOption option;
  option.setWrapMode(wrap);
  layout.setTextOption(option);
  qreal width = 0, height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width must be set before the line is measured, as this is what fills the line with text.
    line.setLineWidth(lineWidth);
    line.setPosition(QPointF(0, height));
    width = std::max(width, line.naturalTextWidth());
    height += line.height();
    if (height >= LayoutLimit) break;
  }
  layout.endLayout();
  return QSizeF(std::min(width, LayoutLimit), std::min(height, LayoutLimit));
}

}  // namespace

QFont DefaultFont(float fontSize) {
  QFont font(InstalledFontFamily(QLatin1String(DefaultFontFamily)));
  // Halves go to the even number: 11.5 gives 12 and 12.5 gives 12 too; 0.3 is raised to 1.
  font.setPixelSize(std::max(1, int(std::nearbyint(fontSize))));
  return font;
}

float MeasureTextWidth(const QString& text, float fontSize) {
  if (text.isEmpty()) return 0;
  return float(std::ceil(LayoutSize(text, fontSize, LayoutLimit, QTextOption::NoWrap).width()));
}

float LayoutTextWidth(const QString& text, float fontSize) {
  if (text.isEmpty()) return 0;
  return float(LayoutSize(text, fontSize, LayoutLimit, QTextOption::NoWrap).width());
}

float MeasureTextHeight(const QString& text, float width, float fontSize) {
  const qreal lineWidth = std::max<qreal>(1, width);
  const QSizeF size =
      LayoutSize(text, fontSize, lineWidth, QTextOption::WrapAtWordBoundaryOrAnywhere);
  // A layout 37.2 high gives 38 + 4 = 42.
  return float(std::ceil(size.height()) + 4);
}
