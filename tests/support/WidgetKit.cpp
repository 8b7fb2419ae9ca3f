/*
 * Gives widget tests a fixed environment, renders widgets into images and checks the pixels, and
 * logs the events that widgets receive. Both public render functions go through Render, which
 * stamps the device pixel ratio on the image. The pixel checks read that ratio back to turn widget
 * units into image pixels, so an image that has lost it is read at the wrong places. They also
 * fetch colours through Argb, so expected colours are written without premultiplied alpha.
 */
#include "tests/support/WidgetKit.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "core/AppLocalization.h"
#include "core/Localizer.h"
#include "core/TextMeasure.h"
#include "core/Theme.h"

namespace {

constexpr int FormWidth = 800;
constexpr int FormHeight = 600;
constexpr float EnvironmentFontSize = 12;

// Pads to eight digits so that a zero alpha stays visible: 0x00FF7F prints as 0x0000ff7f.
QString Hex(quint32 argb) {
  return QStringLiteral("0x%1").arg(argb, 8, 16, QLatin1Char('0'));
}

// The largest difference in one channel, alpha included: 0xFF102030 against 0xFF122038 differs by
// 8, 0, 2 and 0, which gives 8. The bytes become int before the subtraction because unsigned
// values would wrap.
int ChannelDistance(quint32 a, quint32 b) {
  int distance = 0;
  for (int shift = 0; shift < 32; shift += 8)
    distance = std::max(distance, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return distance;
}

// The pixel as ARGB, not premultiplied.
quint32 Argb(const QImage& image, int x, int y) {
  const QRgb pixel = image.pixel(x, y);
  // For this format pixel() returns the stored premultiplied value, so half-transparent white,
  // stored as 0x80808080, comes back as 0x80FFFFFF.
  return image.format() == QImage::Format_ARGB32_Premultiplied ? qUnpremultiply(pixel) : pixel;
}

QImage Render(QWidget* widget, qreal dpr, QWidget::RenderFlags flags) {
  QImage image(widget->size() * dpr, QImage::Format_ARGB32_Premultiplied);
  // Set before rendering, so the painter scales widget units up to the larger image.
  image.setDevicePixelRatio(dpr);
  // The fill is opaque, so translucent paint blends with it: the colour to expect there is
  // Over(paint, Sentinel).
  image.fill(QColor::fromRgba(Sentinel));
  widget->render(&image, QPoint(), QRegion(), flags);
  return image;
}

// Visits the image pixels whose centres lie within radius of the point (widget units).
template <typename Visit>
bool AnyPixelNear(const QImage& image, QPointF point, qreal radius, Visit visit) {
  const qreal dpr = image.devicePixelRatio();
  const QPointF centre = point * dpr;
  const qreal r = radius * dpr;
  // Clamping to the image keeps the reads valid; a circle wholly outside leaves an empty range and
  // the result is false.
  const int left = std::max(0, int(std::floor(centre.x() - r)));
  const int right = std::min(image.width() - 1, int(std::ceil(centre.x() + r)));
  const int top = std::max(0, int(std::floor(centre.y() - r)));
  const int bottom = std::min(image.height() - 1, int(std::ceil(centre.y() + r)));
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      const qreal dx = x + 0.5 - centre.x(), dy = y + 0.5 - centre.y();
      // Distances run to the pixel's centre, with half a pixel of slack. At ratio 1 and radius 0,
      // the point (10.5, 10.5) tests just pixel (10, 10). The search stops at the first pixel that
      // visit accepts.
      if (dx * dx + dy * dy <= (r + 0.5) * (r + 0.5) && visit(Argb(image, x, y))) return true;
    }
  return false;
}

}  // namespace

void UseWidgetEnvironment() {
  static bool styled = false;
  if (!styled) {
    ApplyTheme();
    styled = true;
  }
  // Set again on each call, as are the locale and language below, so a change made by one test
  // does not reach the next.
  QApplication::setFont(DefaultFont(EnvironmentFontSize));
  QLocale::setDefault(QLocale::c());
  TLocalizer& localizer = Localizer();
  if (!localizer.TextProvider()) localizer.SetTextProvider(LoadLanguageText);
  localizer.SetLanguage(alEnglish);
}

// The old language is read before the body replaces it. Nested scopes must end in reverse order
// for the right one to return.
TScopedLanguage::TScopedLanguage(TAppLanguage language) : fPrevious(Localizer().Language()) {
  Localizer().SetLanguage(language);
}

TScopedLanguage::~TScopedLanguage() {
  Localizer().SetLanguage(fPrevious);
}

// A default-constructed QLocale is a copy of the current default, which makes it the value to
// restore.
TScopedLocale::TScopedLocale(const QLocale& locale) : fPrevious(QLocale()) {
  QLocale::setDefault(locale);
}

TScopedLocale::~TScopedLocale() {
  QLocale::setDefault(fPrevious);
}

TTestForm::TTestForm() {
  resize(FormWidth, FormHeight);
  show();
  activateWindow();
  // ADD_FAILURE records the failure without leaving the constructor, so the test body still runs.
  if (!QTest::qWaitForWindowActive(this)) ADD_FAILURE() << "the test window did not become active";
}

QImage RenderWidget(QWidget* widget, qreal dpr) {
  return Render(widget, dpr, QWidget::DrawChildren);
}

QImage RenderForm(QWidget* form, qreal dpr) {
  return Render(form, dpr, QWidget::DrawWindowBackground | QWidget::DrawChildren);
}

quint32 PixelAt(const QImage& image, qreal x, qreal y) {
  const qreal dpr = image.devicePixelRatio();
  // floor, not a plain cast: -0.3 must land on pixel -1, outside the image, and not on pixel 0.
  const int px = int(std::floor(x * dpr)), py = int(std::floor(y * dpr));
  // Outside the image the result is transparent black, whose alpha is 255 away from an opaque
  // colour's.
  if (!image.valid(px, py)) return 0;
  return Argb(image, px, py);
}

// EXPECT_PRED_FORMAT5 passes the source text of its five arguments first, then their values. The
// texts of the colour and the tolerance are not used.
testing::AssertionResult ArgbNear(const char* imageText, const char* xText, const char* yText,
                                  const char*, const char*, const QImage& image, qreal x, qreal y,
                                  quint32 argb, int tolerance) {
  const quint32 found = PixelAt(image, x, y);
  if (ChannelDistance(found, argb) <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << imageText << " at (" << xText << ", " << yText << ") = (" << x << ", " << y << ") is "
         << Hex(found).toStdString() << ", expected " << Hex(argb).toStdString() << " within "
         << tolerance;
}

// Blends each channel by the top's alpha and takes the bottom as opaque whatever its alpha says.
// Over(0x80FFFFFF, 0xFF000000) gives 255 * 128 / 255 = 128 per channel, so 0xFF808080.
quint32 Over(quint32 top, quint32 bottom) {
  const int alpha = int(top >> 24);
  quint32 out = 0xFF000000;
  for (int shift = 0; shift < 24; shift += 8) {
    const int t = int((top >> shift) & 0xFF), b = int((bottom >> shift) & 0xFF);
    out |= quint32(std::clamp(int(std::lround((t * alpha + b * (255 - alpha)) / 255.0)), 0, 255))
           << shift;
  }
  return out;
}

// Faded(0x80FFFFFF, 0.5) is 0x40FFFFFF; the colour channels stay because the value is not
// premultiplied.
quint32 Faded(quint32 argb, float opacity) {
  const int alpha = int(std::lround((argb >> 24) * opacity));
  return (quint32(std::clamp(alpha, 0, 255)) << 24) | (argb & 0xFFFFFF);
}

bool InkNear(const QImage& image, QPointF point, qreal radius, quint32 background, int tolerance) {
  return AnyPixelNear(image, point, radius, [&](quint32 pixel) {
    return ChannelDistance(pixel, background) > tolerance;
  });
}

bool ColorNear(const QImage& image, QPointF point, qreal radius, quint32 argb, int tolerance) {
  return AnyPixelNear(image, point, radius,
                      [&](quint32 pixel) { return ChannelDistance(pixel, argb) <= tolerance; });
}

QRect InkBounds(const QImage& image, quint32 background, int tolerance) {
  // Starts null, and uniting a null rectangle with a pixel gives that pixel, so an image without
  // ink returns a null rectangle.
  QRect bounds;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (ChannelDistance(Argb(image, x, y), background) > tolerance) bounds |= QRect(x, y, 1, 1);
  const qreal dpr = image.devicePixelRatio();
  if (dpr == 1 || bounds.isNull()) return bounds;
  return QRectF(bounds.topLeft() / dpr, bounds.size() / dpr).toAlignedRect();
}

// Compares edges, not sizes: QRectF(10, 20, 30, 40) has the edges 10, 20, 40, 60.
testing::AssertionResult RectFEquals(const char* rectText, const char*, const char*, const char*,
                                     const char*, const QRectF& rect, qreal left, qreal top,
                                     qreal right, qreal bottom) {
  constexpr qreal Epsilon = 1e-4;
  const auto near = [](qreal a, qreal b) { return std::abs(a - b) <= Epsilon; };
  if (near(rect.left(), left) && near(rect.top(), top) && near(rect.right(), right) &&
      near(rect.bottom(), bottom))
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << rectText << " is (" << rect.left() << ", " << rect.top() << ", " << rect.right() << ", "
         << rect.bottom() << "), expected (" << left << ", " << top << ", " << right << ", "
         << bottom << ")";
}

// The name replaces the object's objectName, which eventFilter reads for each entry; renaming the
// object later changes its later entries.
void TEventLog::Watch(QObject* object, const QString& name) {
  object->setObjectName(name);
  object->installEventFilter(this);
}

QWidget* TEventLog::Spy(QWidget* parent, const QRect& geometry, const QString& name) {
  auto* spy = new QWidget(parent);
  spy->setGeometry(geometry);
  spy->show();
  // Watched after show(), so under a visible parent the spy's own first Show is not logged.
  Watch(spy, name);
  return spy;
}

bool TEventLog::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::Show:
    case QEvent::Hide: {
      const char* type =
          QEvent::staticMetaObject.enumerator(QEvent::staticMetaObject.indexOfEnumerator("Type"))
              .valueToKey(event->type());
      fEntries.append(watched->objectName() + u' ' + QLatin1String(type));
      break;
    }
    default:
      break;
  }
  // False lets the event go on to its object, so logging does not change what the test observes.
  return false;
}
