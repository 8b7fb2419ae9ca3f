#pragma once

#include <gtest/gtest.h>
#include <QImage>
#include <QLocale>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "core/AppTypes.h"
#include "tests/support/QtPrint.h"
#include "tests/support/WidgetInput.h"

// The widget tests' kit. Every widget test derives its fixture from TWidgetTest, which gives it the
// fixed environment: offscreen platform, the default font, English texts, the program's style as at
// start and the C locale.

// Applies the fixed environment (the style once per process, the rest every time).
void UseWidgetEnvironment();

class TWidgetTest : public testing::Test {
 protected:
  void SetUp() override { UseWidgetEnvironment(); }
};

// Another language for the scope; the previous one comes back after it.
class TScopedLanguage {
 public:
  explicit TScopedLanguage(TAppLanguage language);
  ~TScopedLanguage();

 private:
  TAppLanguage fPrevious;
};

// Another default locale for the scope.
class TScopedLocale {
 public:
  explicit TScopedLocale(const QLocale& locale);
  ~TScopedLocale();

 private:
  QLocale fPrevious;
};

// An 800 x 600 top-level window, shown and active so that focus works, holding the controls and
// popups under test. Controls are made with Form() as parent.
class TTestForm : public QWidget {
 public:
  TTestForm();
};

// The colour every rendered image starts with, so that untouched pixels show.
inline constexpr quint32 Sentinel = 0xFF00FF7F;

// Renders what the widget and its children paint, without any window background, into an image
// filled with Sentinel, at a device pixel ratio.
QImage RenderWidget(QWidget* widget, qreal dpr = 1);
// Renders a window with its background, covers and popups.
QImage RenderForm(QWidget* form, qreal dpr = 1);

// The pixel at (x, y) in the widget's units as ARGB, not premultiplied.
quint32 PixelAt(const QImage& image, qreal x, qreal y);
// True when every channel of the pixel is within tolerance of the colour; the message names both
// in hex.
testing::AssertionResult ArgbNear(const char*, const char*, const char*, const char*, const char*,
                                  const QImage& image, qreal x, qreal y, quint32 argb,
                                  int tolerance);
#define EXPECT_ARGB_TOL(image, x, y, argb, tolerance) \
  EXPECT_PRED_FORMAT5(ArgbNear, image, x, y, argb, tolerance)
#define EXPECT_ARGB(image, x, y, argb) EXPECT_ARGB_TOL(image, x, y, argb, 2)

// The opaque colour of a translucent colour over an opaque one (or over an opacity-scaled one).
quint32 Over(quint32 top, quint32 bottom);
// A colour with its alpha multiplied by the opacity.
quint32 Faded(quint32 argb, float opacity);

// True when a pixel within radius of the point (widget units) differs from the background by more
// than the tolerance in any channel.
bool InkNear(const QImage& image, QPointF point, qreal radius, quint32 background = Sentinel,
             int tolerance = 8);
// The bounds (widget units, whole pixels) of every pixel that differs from the background.
QRect InkBounds(const QImage& image, quint32 background = Sentinel, int tolerance = 8);
// Ink near a colour: a pixel within radius of the point within tolerance of the colour.
bool ColorNear(const QImage& image, QPointF point, qreal radius, quint32 argb, int tolerance = 8);

testing::AssertionResult RectFEquals(const char*, const char*, const char*, const char*,
                                     const char*, const QRectF& rect, qreal left, qreal top,
                                     qreal right, qreal bottom);
#define EXPECT_RECTF(rect, left, top, right, bottom) \
  EXPECT_PRED_FORMAT5(RectFEquals, rect, left, top, right, bottom)

// Records events of watched objects and notes of the test, in the order they happen.
class TEventLog : public QObject {
 public:
  // Records every mouse, wheel, key, enter, leave, show and hide event the object receives, as
  // "name EventType" ("spy MouseButtonPress").
  void Watch(QObject* object, const QString& name);
  // A plain widget at the geometry in the parent, shown and watched under the name: it records
  // what reaches the place where it lies.
  QWidget* Spy(QWidget* parent, const QRect& geometry, const QString& name);
  void Add(const QString& note) { fEntries.append(note); }
  const QStringList& Entries() const { return fEntries; }
  void Clear() { fEntries.clear(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QStringList fEntries;
};
