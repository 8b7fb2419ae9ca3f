/*
 * Checks how crop frames are fitted to a ratio, dragged by their handles, turned and mirrored,
 * mostly on a 6000 x 4000 canvas. Two units are in play: the Crop inside TGeometrySettings holds
 * fractions of the canvas from 0 to 1, while CropForRatio, EffectiveCrop and DragCrop give canvas
 * pixels. Where the picture is straightened, the resulting frame is tested against the quad from
 * ValidQuad. Mirroring is also checked point by point through SourceToCanvas.
 */
#include "engine/CropTools.h"

#include <gtest/gtest.h>

namespace {

void ExpectRect(const TRectD& r, double l, double t, double rr, double b, double tolerance = 1e-9) {
  EXPECT_NEAR(r.L, l, tolerance);
  EXPECT_NEAR(r.T, t, tolerance);
  EXPECT_NEAR(r.R, rr, tolerance);
  EXPECT_NEAR(r.B, b, tolerance);
}

TEST(CropTools, AspectRatios) {
  // Choice 0 is the picture's own ratio, with a height of 0 counted as 1. Choice 4 is 16:9 but
  // turns to 9:16 for an upright picture. A result of 0 means no fixed ratio, and unknown choices
  // such as 9 and -1 give it as well.
  const struct {
    int aspect, w, h;
    double ratio;
  } cases[] = {{2, 4000, 6000, 0.8},      {0, 4000, 0, 4000},        {5, 6000, 4000, 0},
               {9, 6000, 4000, 0},        {1, 4000, 6000, 1},        {3, 6000, 4000, 1.5},
               {4, 6000, 4000, 16.0 / 9}, {4, 4000, 6000, 9.0 / 16}, {0, 4000, 6000, 4000.0 / 6000},
               {-1, 6000, 4000, 0}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(AspectRatioFor(c.aspect, c.w, c.h), c.ratio) << c.aspect;
}

TEST(CropTools, CropForRatioCentresOnTheCurrentCrop) {
  TGeometrySettings s;
  s.HasCrop = true;
  s.Crop = Rect(0, 0, 0.3, 1);  // centred at x = 900 on a 6000 x 4000 canvas
  // A square of 4000 centred on 900 would start at -1100, so it is pushed right until it starts at
  // 0.
  ExpectRect(CropForRatio(6000, 4000, s, 1), 0, 0, 4000, 4000);
  s.Crop = Rect(0.5, 0, 0.8, 1);  // centre 3900
  ExpectRect(CropForRatio(6000, 4000, s, 1), 1900, 0, 5900, 4000);
  // Ratio 0 keeps the current crop and only turns it into pixels: 0.5 * 6000 = 3000 and 0.8 * 6000
  // = 4800.
  ExpectRect(CropForRatio(6000, 4000, s, 0), 3000, 0, 4800, 4000);
  // Straightened, the shape is kept and no empty corner shows.
  s.HasCrop = false;
  s.Angle = 8;
  const TRectD fitted = CropForRatio(6000, 4000, s, 1);
  EXPECT_NEAR(fitted.Width(), fitted.Height(), 1e-6);
  EXPECT_TRUE(RectValidIn(ValidQuad(6000, 4000, s), 6000, 4000, fitted));
}

TEST(CropTools, Drags) {
  const TGeometrySettings plain;
  const TRectD old = Rect(1000, 1000, 3000, 2000);
  // With a ratio, a corner follows the larger demand: 200 right asks for width 2200, 700 down for
  // height 1700 and so width 3400, which wins. An edge handle grows the other side evenly about
  // its middle: width 2400 needs height 1200, so 1000..2000 becomes 900..2100. For chTop the
  // sideways part of the drag has no effect.
  const struct {
    TCropHandle handle;
    double dx, dy, ratio;
    TRectD expected;
  } cases[] = {
      {chNone, 50, 50, 0, old},
      {chMove, 100, -50, 0, Rect(1100, 950, 3100, 1950)},
      {chMove, 99999, 0, 0, Rect(4000, 1000, 6000, 2000)},   // stops at the canvas edge
      {chRight, -2500, 0, 0, Rect(1000, 1000, 1016, 2000)},  // L stays, 16 pixels remain
      {chLeft, 2500, 0, 0, Rect(2984, 1000, 3000, 2000)},
      {chBottomRight, 200, 700, 2, Rect(1000, 1000, 4400, 2700)},
      {chRight, 400, 0, 2, Rect(1000, 900, 3400, 2100)},
      {chTop, -500, -200, 2, Rect(800, 800, 3200, 2000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.handle));
    const TRectD r = DragCrop(6000, 4000, plain, old, c.handle, c.dx, c.dy, c.ratio);
    ExpectRect(r, c.expected.L, c.expected.T, c.expected.R, c.expected.B, 1e-6);
  }
  // Past the anchor the frame stays on the dragged corner's side, at least 24 x 16 at ratio 1.5.
  const TRectD flipped = DragCrop(6000, 4000, plain, old, chTopLeft, 2100, 1100, 1.5);
  EXPECT_LE(flipped.R, 3000 + 1e-9);
  EXPECT_LE(flipped.B, 2000 + 1e-9);
  EXPECT_GE(flipped.Width(), 24 - 1e-9);
  EXPECT_GE(flipped.Height(), 16 - 1e-9);
  EXPECT_NEAR(flipped.Width() / flipped.Height(), 1.5, 1e-9);
}

TEST(CropTools, DragStopsAtTheStraightenedPicture) {
  TGeometrySettings s;
  s.Angle = 10;
  const TRectD start = EffectiveCrop(6000, 4000, s);
  const TQuad quad = ValidQuad(6000, 4000, s);
  // A move may stop early but must not shrink the frame, so the width is compared as well.
  const TRectD moved = DragCrop(6000, 4000, s, start, chMove, 5000, 0, 0);
  EXPECT_TRUE(RectValidIn(quad, 6000, 4000, moved));
  EXPECT_NEAR(moved.Width(), start.Width(), 1e-6);
  // An invalid starting frame cannot move at all.
  const TRectD outside = Rect(-100, 0, 500, 400);
  // The frame comes back as it was, neither moved nor repaired.
  const TRectD same = DragCrop(6000, 4000, s, outside, chMove, 10, 10, 0);
  ExpectRect(same, outside.L, outside.T, outside.R, outside.B);
}

TEST(CropTools, TurnsAndMirrors) {
  TGeometrySettings s;
  s.HasCrop = true;
  s.Crop = Rect(0.1, 0.2, 0.5, 0.6);
  const TGeometrySettings right = TurnedRight(s);
  EXPECT_EQ(right.Rot90, 1);
  // A right turn maps the crop to (1 - B, L, 1 - T, R): 1 - 0.6 = 0.4, 0.1, 1 - 0.2 = 0.8, 0.5.
  ExpectRect(right.Crop, 0.4, 0.1, 0.8, 0.5);
  const TGeometrySettings back = TurnedLeft(TurnedLeft(TurnedRight(right)));
  EXPECT_EQ(back.Rot90, 0);
  ExpectRect(back.Crop, 0.1, 0.2, 0.5, 0.6);
  s.FlipH = true;
  // One mirror reverses the sense of rotation, so a right turn counts Rot90 down from 0 to 3. A
  // second mirror cancels that and it counts up to 1 again.
  EXPECT_EQ(TurnedRight(s).Rot90, 3);
  s.FlipV = true;
  EXPECT_EQ(TurnedRight(s).Rot90, 1);

  s = TGeometrySettings{};
  s.Angle = 10, s.PerspV = 20, s.PerspH = 30, s.HasCrop = true, s.Crop = Rect(0.1, 0.2, 0.5, 0.6);
  const TGeometrySettings twice = MirroredHorizontally(MirroredHorizontally(s));
  EXPECT_EQ(twice.FlipH, s.FlipH);
  EXPECT_EQ(twice.Angle, s.Angle);
  EXPECT_EQ(twice.PerspH, s.PerspH);
  ExpectRect(twice.Crop, 0.1, 0.2, 0.5, 0.6);
  // The straightened, corrected picture becomes its mirror image.
  const TGeometrySettings h = MirroredHorizontally(s), v = MirroredVertically(s);
  // Flipping the crop alone would not pass: with angle and perspective set, each source point must
  // land at 6000 - x, or 4000 - y for the vertical mirror, with its other coordinate unchanged.
  for (double sx : {0.0, 1500.0, 6000.0})
    for (double sy : {0.0, 2500.0, 4000.0}) {
      double x, y, hx, hy, vx, vy;
      SourceToCanvas(6000, 4000, s, sx, sy, x, y);
      SourceToCanvas(6000, 4000, h, sx, sy, hx, hy);
      SourceToCanvas(6000, 4000, v, sx, sy, vx, vy);
      EXPECT_NEAR(hx, 6000 - x, 1e-6);
      EXPECT_NEAR(hy, y, 1e-6);
      EXPECT_NEAR(vx, x, 1e-6);
      EXPECT_NEAR(vy, 4000 - y, 1e-6);
    }
  // Left and right swap as 1 - R and 1 - L, so 0.1..0.5 becomes 0.5..0.9.
  ExpectRect(h.Crop, 0.5, 0.2, 0.9, 0.6);
  ExpectRect(v.Crop, 0.1, 0.4, 0.5, 0.8);
}

}  // namespace
