/*
 * Clicks, hovers and paints the colour dots, the stars and the status icons, then compares values,
 * change counts and single pixels with what is expected. Input goes through helpers such as Click,
 * Move and Leave, painting through RenderWidget or a plain QImage. Unpainted pixels keep the
 * Sentinel colour, so a probe that finds it shows that nothing was drawn there. The probes rest on
 * a fixed layout: eight columns of 26 for the dots and five of 22 for the stars.
 */
#include <QPainter>

#include "core/ControlOpacity.h"
#include "core/ThemeTokens.h"
#include "library/MarkDots.h"
#include "library/StarRating.h"
#include "library/StatusIcons.h"
#include "tests/support/WidgetKit.h"

namespace {

class MarkWidgets : public TWidgetTest {};

// Heights at which the painted rows are probed: half of the 26 and 22 that Dot and Star pass on.
constexpr float DotsMid = 13;
constexpr float StarsMid = 11;

QPointF Dot(int position) {
  return TMarkDots::DotCentre(position, 26);
}
QPointF Star(int star) {
  return TStarRating::StarCentre(star, 22);
}

// A status icon painted alone into 40 x 40 over the sentinel, at a device pixel ratio of 2 so that
// thin strokes cover whole pixels somewhere.
QImage StatusImage(TReviewStatus status) {
  QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
  // Set before the painter is opened, so that it works in a 40 x 40 space on the 80 x 80 pixels
  // and the rectangle below fills the image.
  image.setDevicePixelRatio(2);
  image.fill(QColor::fromRgba(Sentinel));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawStatusIcon(painter, QRectF(0, 0, 40, 40), status, 1);
  return image;
}

}  // namespace

TEST_F(MarkWidgets, ColoursRunYellowToWhiteThenNone) {
  const TMarkColor expected[] = {mcYellow, mcRed,    mcOrange, mcGreen,
                                 mcAzure,  mcPurple, mcWhite,  mcNone};
  // The table has eight entries, so a larger MarkColorPositions needs a new entry here, or the
  // loop reads past its end.
  for (int position = 0; position < MarkColorPositions; ++position)
    EXPECT_EQ(MarkColorAtPosition(position), expected[position]) << position;
}

TEST_F(MarkWidgets, DotClicksChangeTheValueOnlyToAnotherColour) {
  struct TCase {
    const char* name;
    TMarkColor before;
    float x;  // only x counts
    Qt::MouseButton button;
    TMarkColor after;
    int changes;
  };
  // The x values test column edges: 26 * 4 + 2 = 106 is just inside position 4, 26 * 7 + 25 = 207
  // just inside position 7, and 208 = 26 * 8 is already outside.
  const TCase cases[] = {
      {"another colour", mcRed, 26 * 4 + 2, Qt::LeftButton, mcAzure, 1},
      {"the current colour", mcRed, 26 * 1 + 13, Qt::LeftButton, mcRed, 0},
      {"none clears", mcRed, 26 * 7 + 25, Qt::LeftButton, mcNone, 1},
      {"none while none", mcNone, 26 * 7 + 1, Qt::LeftButton, mcNone, 0},
      {"right button", mcRed, 26 * 0 + 13, Qt::RightButton, mcRed, 0},
      {"past the last dot", mcRed, 208, Qt::LeftButton, mcRed, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMarkDots dots;
    dots.SetValue(c.before);
    int changes = 0;
    dots.OnChange = [&] { ++changes; };
    // At y = 1 the first case clicks 12 above and 11 left of its dot's centre, outside the disc,
    // so it passes only if the whole column takes the click.
    Click(&dots, QPointF(c.x, 1), c.button);
    EXPECT_EQ(dots.Value(), c.after);
    EXPECT_EQ(changes, c.changes);
  }
}

TEST_F(MarkWidgets, DotValueSetterFiresNothingAndHoverNamesTheColour) {
  TMarkDots dots;
  int changes = 0;
  dots.OnChange = [&] { ++changes; };
  dots.SetValue(mcGreen);
  EXPECT_EQ(changes, 0);
  dots.SetColorName(mcOrange, "Orange");
  Move(&dots, QPointF(26 * 2 + 5, 20));
  EXPECT_EQ(dots.Hover(), 2);
  EXPECT_EQ(dots.toolTip(), "Orange");
  // Just left of the first dot. Dividing -1 by 26 and truncating would give position 0, so
  // negative x needs its own handling.
  Move(&dots, QPointF(-1, 5));
  EXPECT_EQ(dots.Hover(), -1);
  EXPECT_EQ(dots.toolTip(), "");
  // Hovered again, so that the reset checked below can only come from the leave event.
  Move(&dots, QPointF(26 * 2 + 5, 20));
  Leave(&dots);
  EXPECT_EQ(dots.Hover(), -1);
  EXPECT_EQ(dots.toolTip(), "");
}

TEST_F(MarkWidgets, DotsPaintFillsAndRings) {
  TMarkDots dots;
  dots.SetValue(mcRed);  // position 1
  Move(&dots, Dot(4));   // azure hovered
  const QImage image = RenderWidget(&dots, 2);
  for (int position = 0; position < 7; ++position)
    EXPECT_ARGB(image, Dot(position).x(), DotsMid, MarkColorValues[MarkColorAtPosition(position)]);
  // None: a dim ring with a slash through the centre.
  EXPECT_ARGB(image, Dot(7).x(), DotsMid, ColorTextDim);
  EXPECT_ARGB(image, Dot(7).x() + 8, DotsMid, ColorTextDim);
  // Selection ring on the value, hover ring on the hovered dot, none elsewhere.
  EXPECT_ARGB(image, Dot(1).x() + 12.5, DotsMid, ColorText);
  EXPECT_ARGB(image, Dot(4).x() + 12, DotsMid, ColorTextDim);
  EXPECT_ARGB(image, Dot(3).x() + 12, DotsMid, Sentinel);
  // The selected dot never shows the hover ring.
  Move(&dots, Dot(1));
  const QImage selectedHovered = RenderWidget(&dots, 2);
  EXPECT_ARGB(selectedHovered, Dot(1).x() + 12.5, DotsMid, ColorText);
  // The hover has moved from dot 4 to dot 1, so the repaint must leave no ring behind on dot 4.
  EXPECT_ARGB(selectedHovered, Dot(4).x() + 12, DotsMid, Sentinel);
}

TEST_F(MarkWidgets, DotsPaintAtTheirAbsoluteOpacity) {
  QWidget panel;
  auto* dots = new TMarkDots(&panel);
  // The opacity is set on the parent and only the child is rendered, so the expected half-strength
  // yellow appears only if the dots take the factor over from the panel.
  SetOpacity(&panel, 0.5f);
  const QImage image = RenderWidget(dots);
  EXPECT_ARGB(image, Dot(0).x(), DotsMid, Over(Faded(MarkColorValues[mcYellow], 0.5f), Sentinel));
}

TEST_F(MarkWidgets, StatusIconsFillTheirColours) {
  struct TProbe {
    TReviewStatus status;
    QPointF point;
    quint32 argb;  // 0: the sentinel shows
  };
  // Points lie in the icon's 40 x 40 space with the centre at (20, 20). The in-progress probes at
  // (26, 14), (14, 26) and (14, 14) are each 6 off the centre on both axes, which pins down the
  // quarter that stays open.
  const TProbe probes[] = {
      {rsApproved, {20, 8}, ColorStatusApproved},
      {rsApproved, {18.1, 26.4}, 0xFFFFFFFF},  // the tick's corner
      {rsRejected, {20, 6}, ColorStatusRejected},
      {rsRejected, {20, 20}, 0xFFFFFFFF},               // the cross
      {rsInProgress, {26, 14}, ColorStatusInProgress},  // slice, upper right
      {rsInProgress, {14, 26}, ColorStatusInProgress},  // slice, lower left
      {rsInProgress, {14, 14}, 0},                      // the open quarter
      {rsInProgress, {39, 20}, ColorStatusInProgress},  // ring
      {rsApproval, {20, 14}, ColorStatusApproval},      // hand to twelve
      {rsApproval, {14, 26}, 0},
      {rsUnset, {20, 20}, 0},
  };
  for (const TProbe& p : probes) {
    SCOPED_TRACE(testing::Message() << "status " << int(p.status));
    const QImage image = StatusImage(p.status);
    EXPECT_ARGB(image, p.point.x(), p.point.y(), p.argb ? p.argb : Sentinel);
  }
  // The dashed ring's first dash starts at three o'clock.
  EXPECT_TRUE(ColorNear(StatusImage(rsUnset), QPointF(39, 20), 1, ColorTextDim, 2));
  EXPECT_EQ(StatusColor(rsUnset), ColorTextDim);
}

TEST_F(MarkWidgets, SliceStartsAtTwelveAndRunsClockwise) {
  QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor::fromRgba(Sentinel));
  QPainter painter(&image);
  painter.setBrush(QColor::fromRgba(ColorAccent));
  // The 90 degrees from twelve cover the upper right quarter. The probes are 8 off the centre on
  // both axes, about 11.3 away and so within the radius of 16. A slice running the other way from
  // twelve would fill the upper left, one running clockwise from three o'clock the lower right.
  FillSlice(painter, QPointF(20, 20), 16, 90, 1);
  painter.end();
  EXPECT_ARGB(image, 28, 12, ColorAccent);
  EXPECT_ARGB(image, 12, 12, Sentinel);
  EXPECT_ARGB(image, 28, 28, Sentinel);
}

TEST_F(MarkWidgets, StarClicksSetOrClearTheRating) {
  struct TCase {
    const char* name;
    int before;
    int star;
    Qt::MouseButton button;
    int after;
    int changes;
  };
  const TCase cases[] = {
      {"another star", 2, 4, Qt::LeftButton, 4, 1},
      {"the rated star clears", 3, 3, Qt::LeftButton, 0, 1},
      {"first star from none", 0, 1, Qt::LeftButton, 1, 1},
      {"right button", 2, 5, Qt::RightButton, 2, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TStarRating stars;
    stars.SetValue(c.before);
    int changes = 0;
    stars.OnChange = [&] { ++changes; };
    Click(&stars, Star(c.star), c.button);
    EXPECT_EQ(stars.Value(), c.after);
    EXPECT_EQ(changes, c.changes);
  }
}

TEST_F(MarkWidgets, StarSetterClampsAndFiresNothing) {
  TStarRating stars;
  int changes = 0;
  stars.OnChange = [&] { ++changes; };
  stars.SetValue(9);
  EXPECT_EQ(stars.Value(), 5);
  stars.SetValue(-2);
  EXPECT_EQ(stars.Value(), 0);
  EXPECT_EQ(changes, 0);
  // Stars count from 1 and 0 means none. Five columns of 22 end at 110, which is already outside.
  // For -0.1 a truncating division would give the first column and so star 1.
  EXPECT_EQ(TStarRating::StarAt(-0.1f), 0);
  EXPECT_EQ(TStarRating::StarAt(109.9f), 5);
  EXPECT_EQ(TStarRating::StarAt(110), 0);
}

TEST_F(MarkWidgets, DoubleClickOnAStarActsOnBothPresses) {
  TStarRating stars;
  int changes = 0;
  stars.OnChange = [&] { ++changes; };
  // The first press rates 2; the second finds star 2 already rated and clears it, so the value is
  // back at 0 after two changes.
  DoubleClick(&stars, Star(2));
  EXPECT_EQ(stars.Value(), 0);
  EXPECT_EQ(changes, 2);
}

TEST_F(MarkWidgets, HoveredStarsShowInTheHoverAccentWhileTheyDiffer) {
  struct TCase {
    const char* name;
    int value;
    int hover;  // 0: the pointer is away
    int filled;
    quint32 fill;
    QString hint;
  };
  // While hovering, the filled stars follow the pointer, not the rating: over star 2 of 4, stars 3
  // and 4 turn to outlines. Over the rated star both agree, so the normal accent stays.
  const TCase cases[] = {
      {"over star 2 of 4", 4, 2, 2, ColorAccentHover, "2/5"},
      {"over star 4 of 4", 4, 4, 4, ColorAccent, "4/5"},
      {"away, rating 3", 3, 0, 3, ColorAccent, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TStarRating stars;
    stars.SetValue(c.value);
    if (c.hover > 0) Move(&stars, Star(c.hover));
    EXPECT_EQ(stars.Hover(), c.hover);
    EXPECT_EQ(stars.Hint(), c.hint);
    EXPECT_EQ(stars.toolTip(), "");
    const QImage image = RenderWidget(&stars, 2);
    for (int star = 1; star <= 5; ++star) {
      EXPECT_ARGB(image, Star(star).x(), StarsMid, star <= c.filled ? c.fill : Sentinel) << star;
      if (star > c.filled) {
        // An unfilled star is bare at its centre, so its outline is probed 8.5 higher, near the
        // top.
        EXPECT_TRUE(ColorNear(image, Star(star) - QPointF(0, 8.5), 1, ColorControlHi, 2)) << star;
      }
    }
  }
}

TEST_F(MarkWidgets, LeavingTheStarsEndsTheHoverButKeepsTheHint) {
  TStarRating stars;
  Move(&stars, Star(3));
  Leave(&stars);
  EXPECT_EQ(stars.Hover(), 0);
  // Unlike the dots' tool tip, the hint survives the leave; in the test above it is empty only
  // where the pointer never entered.
  EXPECT_EQ(stars.Hint(), "3/5");
}
