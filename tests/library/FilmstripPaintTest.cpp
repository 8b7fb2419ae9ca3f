#include "core/ThemeTokens.h"
#include "library/Filmstrip.h"
#include "tests/library/FilmstripKit.h"

namespace {

class FilmstripPaint : public TWidgetTest {};

constexpr quint32 Red = 0xFFE02020;
constexpr quint32 Blue = 0xFF2020E0;

// Left half red, right half blue.
QImage Halves(int width, int height) {
  QImage image = Solid(width, height, Blue);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width / 2; ++x)
      image.setPixel(x, y, Red);
  return image;
}

}  // namespace

TEST_F(FilmstripPaint, EmptyStripIsOnlyItsBackground) {
  TStripOnForm t(700);
  const QImage image = RenderWidget(t.Strip);
  EXPECT_EQ(InkBounds(image, ColorWindow, 0), QRect());
}

TEST_F(FilmstripPaint, CellsShowSelectionPlaceholderSpotsAndStars) {
  TStripOnForm t(700, 6);
  TFilmstrip& s = *t.Strip;
  const QStringList paths = PhotoPaths(6);
  TPhotoMarks marks;
  marks.Rating = 2;
  marks.Color = mcGreen;
  t.Loaders.DeliverMarks(paths[1], marks);
  t.Loaders.Fail(paths[2]);
  s.SelectIndex(1, false);
  Move(&s, {500, 140});  // hovers cell 3 below its star row
  const QImage image = RenderWidget(&s);
  // Selected cell: control fill, accent outline on the cell inset by 1.
  const QRectF cell = s.CellRect(1);
  EXPECT_ARGB(image, cell.left() + 1, 70, ColorAccent);
  EXPECT_ARGB(image, cell.left() + 4, 70, ColorControl);
  EXPECT_ARGB(image, cell.right() + 2, 70, ColorWindow);  // the gap
  // Placeholder 1.2 S wide from box top + 0.1 S: in the panel colour, the background around it.
  const QRectF box = s.BoxRect(0);
  EXPECT_ARGB(image, box.center().x(), box.top() + 50, ColorPanel);
  EXPECT_ARGB(image, box.center().x() - 0.6 * 96 + 2, box.top() + 70, ColorPanel);
  EXPECT_ARGB(image, box.center().x() - 0.6 * 96 - 2, box.top() + 50, ColorWindow);
  EXPECT_ARGB(image, box.center().x(), box.top() + 7, ColorWindow);
  // A failed cell shows the warning sign in its placeholder.
  EXPECT_TRUE(ColorNear(image, s.BoxRect(2).center(), 6, ColorTextDim, 40));
  EXPECT_FALSE(ColorNear(image, s.BoxRect(0).center(), 6, ColorTextDim, 40));
  // Spots: the dark disc with the green dot; the hovered cell in the panel colour.
  const QPointF spot = s.ColorSpotRect(1).center();
  EXPECT_ARGB_TOL(image, spot.x() + 8.5, spot.y(), Over(0xA6141414, ColorPanel), 6);
  EXPECT_ARGB(image, spot.x(), spot.y(), MarkColorValues[mcGreen]);
  EXPECT_ARGB(image, s.CellRect(3).left() + 3, 70, ColorPanel);
  // Two stars filled in the accent, the others only outlined.
  EXPECT_ARGB(image, s.StarCentre(1, 2).x(), s.StarCentre(1, 2).y(), ColorAccent);
  EXPECT_ARGB(image, s.StarCentre(1, 3).x(), s.StarCentre(1, 3).y(), ColorControl);
  EXPECT_TRUE(ColorNear(image, s.StarCentre(1, 3), 5, ColorTextDim, 30));
  EXPECT_TRUE(ColorNear(image, s.StarCentre(0, 3), 5, ColorControlHi, 6));
  // Names in the dim colour, the selected one in the text colour.
  EXPECT_TRUE(ColorNear(image, s.LabelRect(1).center(), 30, ColorText, 30));
  EXPECT_FALSE(ColorNear(image, s.LabelRect(0).center(), 30, ColorText, 30));
}

TEST_F(FilmstripPaint, ThumbnailsFitTheBoxTurnedByTheirRotation) {
  TStripOnForm t(700, 2);
  TFilmstrip& s = *t.Strip;
  const QStringList paths = PhotoPaths(2);
  t.Loaders.Deliver(paths[0], Halves(40, 20), 0);
  t.Loaders.Deliver(paths[1], Halves(40, 20), 90);
  const QImage image = RenderWidget(&s);
  // Upright: 144 x 72 in the 144 x 96 box, red on the left.
  const QPointF c0 = s.BoxRect(0).center();
  EXPECT_ARGB_TOL(image, c0.x() - 30, c0.y(), Red, 8);
  EXPECT_ARGB_TOL(image, c0.x() + 30, c0.y(), Blue, 8);
  EXPECT_ARGB(image, c0.x(), c0.y() - 40, ColorWindow);
  // Turned by 90 clockwise: 48 x 96, red on top.
  const QPointF c1 = s.BoxRect(1).center();
  EXPECT_ARGB_TOL(image, c1.x(), c1.y() - 30, Red, 8);
  EXPECT_ARGB_TOL(image, c1.x(), c1.y() + 30, Blue, 8);
  EXPECT_ARGB(image, c1.x() - 30, c1.y(), ColorWindow);
  EXPECT_ARGB_TOL(image, c1.x() - 20, c1.y() + 30, Blue, 8);
}

TEST_F(FilmstripPaint, LongNamesAreCutWithAnEllipsis) {
  TStripOnForm t(400);
  t.Strip->SetFiles({"/p/" + QString(60, 'W') + ".nef", "/p/a.nef"});
  const QImage image = RenderWidget(t.Strip);
  const QRectF label = t.Strip->LabelRect(0);
  // Ink stays within the label.
  QImage cut = image.copy(label.adjusted(-3, 0, 3, 0).toAlignedRect());
  const QRect ink = InkBounds(cut, ColorWindow, 30);
  EXPECT_GE(ink.left(), 2);
  EXPECT_LE(ink.right(), cut.width() - 3);
}
