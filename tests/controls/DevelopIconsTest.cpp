/*
 * Checks the vector icon routines by painting them into small images and inspecting the ink, or
 * the pen they leave on the painter. The icons are laid out on a grid of 20 units that MakeGrid
 * fits into the target rectangle, so a 40 px square gives 2 px per unit. Small adapters bring the
 * routines that take a tab, glyph or state to the common TIconPainter signature, which lets one
 * table drive them together with the plain ones.
 */
#include "controls/DevelopIcons.h"

#include <QPainter>
#include <QPen>

#include "core/ThemeTokens.h"
#include "tests/support/WidgetKit.h"

namespace {

class DevelopIcons : public TWidgetTest {};

// Draws one icon into a transparent square of the given side and renders nothing else.
QImage Icon(const TIconPainter& paint, int side = 40) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory; without the fill, leftovers would count as ink.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  paint(painter, QRectF(0, 0, side, side), ColorText, 1);
  return image;
}

// The pen width a routine leaves behind, drawn into a rectangle of the given side.
qreal ThicknessAt(const TIconPainter& paint, int side) {
  // No fill is needed, because the pixels are not read.
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  paint(painter, QRectF(0, 0, side, side), ColorText, 1);
  // This relies on the routine leaving its last pen set. With several strokes the result is the
  // width of the last one, and a restored painter would report the default pen.
  return painter.pen().widthF();
}

struct TIconCase {
  const char* name;
  TIconPainter paint;
  QPointF inked[2];  // grid points the drawing passes through
};

// The tab is captured by value, so the returned painter can outlive this call and be kept in a
// table.
TIconPainter Tab(TDevelopTab tab) {
  return [tab](QPainter& p, const QRectF& r, quint32 c, float o) {
    DrawDevelopTabIcon(p, r, tab, c, o);
  };
}
TIconPainter Glyph(TGeometryGlyph glyph) {
  return [glyph](QPainter& p, const QRectF& r, quint32 c, float o) {
    DrawGeometryGlyph(p, r, glyph, c, o);
  };
}
TIconPainter Eye(bool on) {
  return [on](QPainter& p, const QRectF& r, quint32 c, float o) { DrawEyeIcon(p, r, on, c, o); };
}
TIconPainter Chevron(bool open) {
  return [open](QPainter& p, const QRectF& r, quint32 c, float o) {
    DrawChevronIcon(p, r, open, c, o);
  };
}

// Some pairs check each other. The rotateRight points are the rotateLeft ones mirrored, x to 20 -
// x, so 4.5 becomes 15.5; the flipVertical points are those of flipHorizontal with x and y
// swapped.
std::vector<TIconCase> IconCases() {
  return {
      {"base", Tab(dtBase), {{3, 5}, {13, 10}}},
      {"curve", Tab(dtCurve), {{3, 10}, {17, 3}}},
      {"color", Tab(dtColor), {{10, 2.4}, {2, 12.6}}},
      {"detail", Tab(dtDetail), {{3, 3}, {10, 10}}},
      {"geometry", Tab(dtGeometry), {{6, 10}, {14, 18}}},
      {"masks", Tab(dtMasks), {{6.5, 12.5}, {13.5, 7.5}}},
      {"retouch", Tab(dtRetouch), {{2, 10}, {10, 10}}},
      {"rotateLeft", Glyph(ggRotateLeft), {{4.5, 1.5}, {16.5, 10}}},
      {"rotateRight", Glyph(ggRotateRight), {{15.5, 1.5}, {3.5, 10}}},
      {"flipHorizontal", Glyph(ggFlipHorizontal), {{2.5, 15}, {17.5, 15}}},
      {"flipVertical", Glyph(ggFlipVertical), {{15, 2.5}, {15, 17.5}}},
      {"lock", DrawLockIcon, {{6, 8}, {10, 13}}},
      {"folder", DrawFolderIcon, {{2, 10}, {9.5, 7}}},
      {"import", DrawImportIcon, {{10, 3}, {3.5, 15}}},
      {"pencil", DrawPencilIcon, {{10, 10}, {3.5, 14}}},
      {"trash", DrawTrashIcon, {{10, 3.5}, {8.5, 11}}},
      {"reset", DrawResetIcon, {{16, 10}, {14.2, 5}}},
      {"eyeOn", Eye(true), {{1.5, 10}, {10, 10}}},
      {"eyeOff", Eye(false), {{18.5, 10}, {6, 14}}},
      {"chevronOpen", Chevron(true), {{10, 12.5}, {4.5, 7}}},
      {"chevronClosed", Chevron(false), {{12.5, 10}, {7, 15.5}}},
  };
}

}  // namespace

TEST_F(DevelopIcons, GridIsTheLargestCentredSquare) {
  // The square takes the shorter side, 20, so one unit is 1 px and the 20 px left over in width
  // shift the origin by 10.
  const TGrid wide = MakeGrid(QRectF(0, 0, 40, 20));
  EXPECT_FLOAT_EQ(wide.S, 1);
  EXPECT_EQ(wide.P(0, 0), QPointF(10, 0));
  const TGrid tall = MakeGrid(QRectF(5, 5, 20, 60));
  EXPECT_FLOAT_EQ(tall.S, 1);
  // The height leaves 40 px over, 20 above and 20 below: 5 + 20 + 20 = 45.
  EXPECT_EQ(tall.P(20, 20), QPointF(25, 45));
  // R takes four edges, not a width and height: at 2 px per unit 3 and 4 become the right edge 6
  // and the bottom edge 8.
  EXPECT_RECTF(MakeGrid(QRectF(0, 0, 40, 40)).R(1, 2, 3, 4), 2, 4, 6, 8);
}

TEST_F(DevelopIcons, EveryRoutineInksItsGridPointsAndNothingOutsideItsSquare) {
  for (const TIconCase& c : IconCases()) {
    SCOPED_TRACE(c.name);
    // A wide rectangle: the icon stays in the centred 40 x 40 square.
    QImage image(80, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      // The inner block ends the painter before the image is examined.
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      c.paint(painter, QRectF(0, 0, 80, 40), ColorText, 1);
    }
    // The square starts at x = 20 and a unit is 2 px, so grid point (3, 5) is looked for at (26,
    // 10).
    for (const QPointF& point : c.inked)
      EXPECT_TRUE(InkNear(image, QPointF(20, 0) + point * 2, 1.5, 0))
          << point.x() << ", " << point.y();
    // One pixel of slack on the left and right allows for antialiased edges; above and below, the
    // image itself ends.
    EXPECT_TRUE(QRect(19, 0, 42, 40).contains(InkBounds(image, 0))) << c.name;
  }
}

TEST_F(DevelopIcons, RoutinesPaintInTheirColourAndOpacity) {
  const QImage full = Icon(Tab(dtDetail));
  EXPECT_ARGB(full, 20, 20, ColorText);  // the centre dot
  // The lambda ignores the opacity that Icon passes, which is 1, and draws with 0.5.
  const QImage faded = Icon([](QPainter& p, const QRectF& r, quint32 c, float) {
    DrawDevelopTabIcon(p, r, dtDetail, c, 0.5f);
  });
  EXPECT_ARGB(faded, 20, 20, Faded(ColorText, 0.5f));
  // Base knobs are filled in the panel colour inside their outline.
  const QImage base = Icon(Tab(dtBase));
  // Pixel (26, 20) is grid point (13, 10), the centre of a knob. Its colour is not the one passed
  // in, so the routine chooses it itself.
  EXPECT_ARGB(base, 26, 20, ColorPanel);
}

TEST_F(DevelopIcons, GlyphOutsideTheFourDrawsNothing) {
  // The cast makes a value that no glyph has; null ink bounds mean that not one pixel was touched.
  const QImage image = Icon(Glyph(TGeometryGlyph(7)));
  EXPECT_TRUE(InkBounds(image, 0).isNull());
}

// At 2 px per unit the radius is 12 px, so the probes sit 12 px from the centre (20, 20) in each
// direction.
TEST_F(DevelopIcons, ResetArcLeavesItsGapAtTheTop) {
  const QImage image = Icon(DrawResetIcon);
  // The circle of grid radius 6 about the centre: ink at the bottom and both sides, none at the
  // very top (the gap between -120 and -60 degrees).
  EXPECT_TRUE(InkNear(image, QPointF(20, 32), 1, 0));
  EXPECT_TRUE(InkNear(image, QPointF(8, 20), 1, 0));
  EXPECT_TRUE(InkNear(image, QPointF(32, 20), 1, 0));
  EXPECT_FALSE(InkNear(image, QPointF(20, 8), 1, 0));
}

TEST_F(DevelopIcons, StrokesKeepTheirMinimumThicknessAndGrowWithTheScale) {
  struct TCase {
    const char* name;
    TIconPainter paint;
    qreal atHalf, atDouble;  // scale 0.5 (10 px) and 2 (40 px)
  };
  // For the tab, 3 px at scale 2 means 1.5 px per unit. At scale 0.5 that would be 0.75 px, so the
  // 1.2 px found there is the minimum.
  const TCase cases[] = {
      {"tab", Tab(dtColor), 1.2, 3},     {"glyph", Glyph(ggRotateLeft), 1.2, 3},
      {"lock", DrawLockIcon, 1, 3.2},    {"import", DrawImportIcon, 1.1, 3},
      {"eye", Eye(true), 1.1, 2.8},      {"chevron", Chevron(true), 1.2, 3.2},
      {"curve", Tab(dtCurve), 1.2, 3.2}, {"masks", Tab(dtMasks), 1.6, 5.2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(ThicknessAt(c.paint, 10), c.atHalf, 1e-6);
    EXPECT_NEAR(ThicknessAt(c.paint, 40), c.atDouble, 1e-6);
  }
}

TEST_F(DevelopIcons, SetupStrokeLeavesRoundSolidStrokeAndFill) {
  QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  SetupStroke(painter, ColorAccent, 2.5f);
  EXPECT_EQ(painter.pen().color().rgba(), ColorAccent);
  EXPECT_EQ(painter.pen().widthF(), 2.5);
  EXPECT_EQ(painter.pen().capStyle(), Qt::RoundCap);
  EXPECT_EQ(painter.pen().joinStyle(), Qt::RoundJoin);
  EXPECT_EQ(painter.pen().style(), Qt::SolidLine);
  EXPECT_EQ(painter.brush().color().rgba(), ColorAccent);
  // The accent brush from SetupStroke is still set when this icon starts. NoBrush afterwards shows
  // that the routine clears it, so its outlines are not filled by whatever was drawn before.
  DrawTrashIcon(painter, QRectF(0, 0, 4, 4), ColorText, 1);
  EXPECT_EQ(painter.brush().style(), Qt::NoBrush);
}
