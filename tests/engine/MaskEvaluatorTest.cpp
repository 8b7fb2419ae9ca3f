#include "engine/MaskEvaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double W = 1000, H = 500;

// Smoothstep written out: 3t^2 - 2t^3.
double S(double t) {
  return 3 * t * t - 2 * t * t * t;
}

TMaskEvaluator Eval(const TMaskComponent& c, double width = W, double height = H) {
  return TMaskEvaluator(NewMask(1, c), width, height, QString());
}

struct TProbe {
  float X, Y;
  double Expected;
};

void ExpectProbes(const TMaskEvaluator& e, std::initializer_list<TProbe> probes) {
  for (const TProbe& p : probes)
    EXPECT_NEAR(e.Value(p.X, p.Y), p.Expected, 1e-6) << "at " << p.X << ", " << p.Y;
}

}  // namespace

TEST(MaskEvaluator, LinearRunsFromFullAtTheFirstPointToNoneAtTheSecond) {
  // From x = 200 to x = 600 across the middle; full effect on the first point's side.
  ExpectProbes(Eval(NewLinearComponent(0.2, 0.5, 0.6, 0.5, moAdd)), {{100, 10, 1},
                                                                     {200, 400, 1},
                                                                     {300, 250, S(0.75)},
                                                                     {400, 0, 0.5},
                                                                     {500, 250, S(0.25)},
                                                                     {600, 250, 0},
                                                                     {900, 250, 0}});
  // Diagonal over the whole frame: halfway at the centre, the height scaled by the height.
  ExpectProbes(Eval(NewLinearComponent(0, 0, 1, 1, moAdd)), {{500, 250, 0.5}, {0, 0, 1}});
  // Two points that coincide give 0 everywhere, also at the point itself.
  ExpectProbes(Eval(NewLinearComponent(0.3, 0.3, 0.3, 0.3, moAdd)), {{300, 150, 0}, {0, 0, 0}});
}

TEST(MaskEvaluator, RadialIsAnEllipseWithBothRadiiScaledByTheWidth) {
  // Centre (500, 250), radii 100 and 50 pixels, inner half solid.
  TMaskComponent c = NewRadialComponent(0.5, 0.5, 0.1, 0.05, moAdd);
  ExpectProbes(Eval(c), {{500, 250, 1},
                         {550, 250, 1},
                         {575, 250, 0.5},
                         {500, 287.5f, 0.5},
                         {600, 250, 0},
                         {500, 300, 0},
                         {560, 290, 0}});
  c.Angle = 90;  // the long axis turns vertical
  ExpectProbes(Eval(c), {{500, 325, 0.5}, {537.5f, 250, 0.5}, {575, 250, 0}});
  // Feather 0 still fades over the outer 0.2 percent of the radius.
  c = NewRadialComponent(0.5, 0.5, 0.1, 0.1, moAdd);
  c.Feather = 0;
  ExpectProbes(Eval(c), {{599.7f, 250, 1}, {599.875f, 250, S(0.625)}, {600, 250, 0}});
}

TEST(MaskEvaluator, LuminosityRangeWithSoftEdges) {
  struct TCase {
    double Lo, Hi, Feather;
    float Lum;
    double Expected;
  };
  // Feather 0.5 falls over 0.17.
  const TCase cases[] = {
      {0.3, 0.6, 0.5, 0.45f, 1}, {0.3, 0.6, 0.5, 0.215f, 0.5},
      {0.3, 0.6, 0.5, 0.13f, 0}, {0.3, 0.6, 0.5, 0.685f, 0.5},
      {0.3, 0.6, 0.5, 0.8f, 0},  {0, 1, 0.4, 1.5f, 1},
      {0, 0.999, 0.4, 1.5f, 1},  {0, 0.5, 0, 0, 1},
      {0.2, 0.2, 0, 0.2f, 1},
  };
  for (const TCase& c : cases) {
    const TMaskEvaluator e = Eval(NewLuminosityComponent(c.Lo, c.Hi, c.Feather, moAdd));
    EXPECT_TRUE(e.NeedsLum());
    EXPECT_FALSE(e.NeedsColor());
    EXPECT_NEAR(e.ValueLum(5, 5, c.Lum), c.Expected, 1e-6)
        << c.Lo << ".." << c.Hi << " at " << c.Lum;
  }
}

TEST(MaskEvaluator, ColourRangeWrapsAroundAndNeedsSaturation) {
  // Centre 10 degrees, half-width 20, fall 14 degrees.
  const TMaskEvaluator any = Eval(NewColorComponent(10, 20, 0, 0.5, moAdd));
  EXPECT_TRUE(any.NeedsColor());
  EXPECT_FALSE(any.NeedsLum());
  EXPECT_NEAR(any.ValuePixel(0, 0, 0.5f, 350, 0), 1, 1e-6);  // 20 degrees away across 0
  EXPECT_NEAR(any.ValuePixel(0, 0, 0.5f, 37, 0), 1 - S(7.0 / 14), 1e-6);
  EXPECT_NEAR(any.ValuePixel(0, 0, 0.5f, 340, 0.5f), 1 - S(10.0 / 14), 1e-6);
  EXPECT_EQ(any.ValuePixel(0, 0, 0.5f, 44, 1), 0);
  EXPECT_EQ(any.ValuePixel(0, 0, 0.5f, 190, 1), 0);
  // A minimum saturation of 0.2: none at or below it, full from 0.3 on.
  const TMaskEvaluator sat = Eval(NewColorComponent(10, 20, 0.2, 0.5, moAdd));
  EXPECT_EQ(sat.ValuePixel(0, 0, 0.5f, 10, 0.19f), 0);
  EXPECT_NEAR(sat.ValuePixel(0, 0, 0.5f, 10, 0.25f), 0.5, 1e-6);
  EXPECT_NEAR(sat.ValuePixel(0, 0, 0.5f, 37, 0.25f), 0.5 * (1 - S(7.0 / 14)), 1e-6);
  EXPECT_EQ(sat.ValuePixel(0, 0, 0.5f, 10, 0.31f), 1);
}

TEST(MaskEvaluator, CoverageMapsSampleBilinearlyAndContinueOneMapPixelOutside) {
  // A 2 x 2 grid over 100 x 100 native pixels: inside at top left and bottom right.
  const TMaskComponent subject =
      NewSubjectComponent(2, 2, QByteArray("\xff\x00\x00\xff", 4), moAdd);
  const TMaskEvaluator e = Eval(subject, 100, 100);
  EXPECT_FALSE(e.NeedsLum() || e.NeedsColor());
  ExpectProbes(e, {{25, 25, 1},
                   {75, 25, 0},
                   {50, 25, 0.5},
                   {50, 50, 0.5},
                   {37.5f, 25, 0.75},
                   {10, 25, 1},   // inside the half pixel before the first centre
                   {-20, 25, 1},  // less than a map pixel outside: the edge continues
                   {-40, 25, 0},  // farther out: nothing
                   {110, 75, 1},
                   {120, 75, 1},
                   {130, 75, 0},
                   {75, 160, 0}});
  // A text that does not decode evaluates to 0 everywhere.
  TMaskComponent damaged = subject;
  damaged.Data = "not base64!";
  ExpectProbes(Eval(damaged, 100, 100), {{25, 25, 0}, {75, 75, 0}});
}

TEST(MaskEvaluator, BrushMapsFollowTheStrokes) {
  // A dab of radius 0.05 x 1000 = 50 pixels at (300, 250); the map has the native size.
  const TMaskEvaluator e =
      Eval(NewBrushComponent(NewBrushStroke(bsCircle, 0.05, 0, false, 0.3, 0.5), moAdd));
  const TMaskEvaluator::TPart& part = e.Parts().at(0);
  EXPECT_EQ(part.MapW, 1000);
  EXPECT_EQ(part.MapH, 500);
  EXPECT_EQ(part.MapSX, 1);
  ExpectProbes(e, {{300, 250, 1}, {340, 250, 1}, {360, 250, 0}, {700, 250, 0}});
  // No strokes, or strokes wholly outside the image, give 0.
  TMaskComponent empty = NewBrushComponent(NewBrushStroke(bsCircle, 0.05, 0, false, 0, 0), moAdd);
  empty.Strokes.clear();
  ExpectProbes(Eval(empty), {{0, 0, 0}, {500, 250, 0}});
  ExpectProbes(Eval(NewBrushComponent(NewBrushStroke(bsCircle, 0.01, 0.5, false, 3, -2), moAdd)),
               {{999.5f, 0.5f, 0}, {500, 250, 0}});
}

TEST(MaskEvaluator, PartsCombineInOrderThenInvertAndDensity) {
  // Two gradients along x: a gives 0.5 at x = 400 and b gives S(0.75) = 0.84375.
  const TMaskComponent a = NewLinearComponent(0.2, 0.5, 0.6, 0.5, moAdd);
  const TMaskComponent b = NewLinearComponent(0.3, 0.5, 0.7, 0.5, moAdd);
  const double va = 0.5, vb = S(0.75);
  struct TCase {
    TMaskOp Op;
    bool Invert;
    double Density;
    double Expected;
  };
  const TCase cases[] = {
      {moAdd, false, 1, va + vb - va * vb},
      {moSubtract, false, 1, va * (1 - vb)},
      {moIntersect, false, 1, va * vb},
      {moIntersect, true, 1, 1 - va * vb},
      {moAdd, false, 0.5, 0.5 * (va + vb - va * vb)},
      {moSubtract, true, 0.25, 0.25 * (1 - va * (1 - vb))},
  };
  for (const TCase& c : cases) {
    TMask mask = NewMask(1, a);
    TMaskComponent second = b;
    second.Op = c.Op;
    mask.Components.push_back(second);
    mask.Invert = c.Invert;
    mask.Density = c.Density;
    EXPECT_NEAR(TMaskEvaluator(mask, W, H, {}).Value(400, 250), c.Expected, 1e-6)
        << "op " << c.Op << " invert " << c.Invert << " density " << c.Density;
  }
  // The first component's op is not used.
  TMask subtractFirst = NewMask(1, NewLinearComponent(0.2, 0.5, 0.6, 0.5, moSubtract));
  EXPECT_NEAR(TMaskEvaluator(subtractFirst, W, H, {}).Value(400, 250), 0.5, 1e-6);
  // Parts that all give 0, inverted at density 0.5; a mask without parts.
  TMask none = NewMask(1, NewLinearComponent(0.5, 0.5, 0.5, 0.5, moAdd));
  none.Invert = true;
  none.Density = 0.5;
  EXPECT_EQ(TMaskEvaluator(none, W, H, {}).Value(10, 10), 0.5f);
  none.Components.clear();
  EXPECT_EQ(TMaskEvaluator(none, W, H, {}).Value(10, 10), 0.5f);
  none.Invert = false;
  EXPECT_EQ(TMaskEvaluator(none, W, H, {}).Value(10, 10), 0);
  // Density is clamped to 0..1.
  TMask dense = NewMask(1, NewLinearComponent(0.2, 0.5, 0.6, 0.5, moAdd));
  dense.Density = 3;
  EXPECT_EQ(TMaskEvaluator(dense, W, H, {}).Value(0, 0), 1);
}

TEST(MaskEvaluator, NativeSizeOfZeroNeverDivides) {
  TMask mask =
      NewMask(1, NewBrushComponent(NewBrushStroke(bsCircle, 0.1, 0, false, 0.5, 0.5), moAdd));
  mask.Components.push_back(NewSubjectComponent(1, 1, QByteArray("\xff", 1), moAdd));
  mask.Components.push_back(NewRadialComponent(0.5, 0.5, 0.2, 0.2, moAdd));
  mask.Components.push_back(NewLinearComponent(0.1, 0.1, 0.9, 0.9, moAdd));
  for (const double size : {0.0, -5.0}) {
    const TMaskEvaluator e(mask, size, 400, "m1");
    for (const float x : {0.0f, 0.5f, 100.0f}) {
      const float v = e.Value(x, x);
      EXPECT_TRUE(std::isfinite(v));
      EXPECT_GE(v, 0);
      EXPECT_LE(v, 1);
    }
    EXPECT_EQ(e.Parts()[0].Kind, mkLinear);  // map parts give 0
    EXPECT_EQ(e.Parts()[1].Kind, mkLinear);
  }
}

TEST(MaskEvaluator, GpuRecordsCarryThePrecomputedParts) {
  TMask mask = NewMask(4, NewLinearComponent(0.2, 0.5, 0.6, 0.5, moAdd));
  mask.Components.push_back(NewRadialComponent(0.5, 0.5, 0.1, 0.05, moSubtract));
  mask.Components.push_back(NewLuminosityComponent(0.3, 0.6, 0.5, moIntersect));
  mask.Components.push_back(NewSubjectComponent(2, 1, QByteArray("\x00\xff", 2), moAdd));
  mask.Components.push_back(NewColorComponent(10, 20, 0.2, 0.5, moAdd));
  mask.Invert = true;
  mask.Density = 0.75;
  const TMaskEvaluator e(mask, W, H, {});

  TGpuLookDesc desc;
  desc.MapData.assign(7, 0.25f);  // maps of earlier masks
  desc.Comps.resize(3);
  ASSERT_TRUE(e.GpuDescribe(desc, 2, true));
  ASSERT_EQ(desc.Masks.size(), 1u);
  const TGpuMaskCfg& m = desc.Masks[0];
  EXPECT_EQ(m.CompFirst, 3);
  EXPECT_EQ(m.CompCount, 5);
  EXPECT_EQ(m.LookIndex, 2);
  EXPECT_EQ(m.Flags, GpuMaskInvert | GpuMaskShow);
  EXPECT_EQ(m.Density, 0.75f);
  ASSERT_EQ(desc.Comps.size(), 8u);
  const TGpuCompCfg& linear = desc.Comps[3];
  EXPECT_EQ(linear.Kind, GpuCompLinear);
  EXPECT_EQ(linear.P[0], 200);
  EXPECT_EQ(linear.P[2], 400);
  EXPECT_FLOAT_EQ(linear.P[4], 1.0f / 160000);
  const TGpuCompCfg& radial = desc.Comps[4];
  EXPECT_EQ(radial.Kind, GpuCompRadial);
  EXPECT_EQ(radial.Op, GpuOpSubtract);
  EXPECT_FLOAT_EQ(radial.P[4], 0.01f);
  EXPECT_FLOAT_EQ(radial.P[5], 0.02f);
  EXPECT_EQ(radial.P[6], 0.5f);
  EXPECT_EQ(desc.Comps[5].Op, GpuOpIntersect);
  EXPECT_EQ(desc.Comps[5].P[2], float(0.5 * 0.3 + 0.02));
  const TGpuCompCfg& map = desc.Comps[6];
  EXPECT_EQ(map.Kind, GpuCompMap);
  EXPECT_EQ(map.P[2], 2);
  EXPECT_EQ(map.P[3], 1);
  EXPECT_EQ(map.P[4], 7);  // behind the earlier maps
  EXPECT_EQ(desc.Comps[7].Kind, GpuCompColor);
  EXPECT_EQ(desc.Comps[7].P[2], 14);  // 20 x 0.5 + 4
  EXPECT_EQ(desc.MapData,
            (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0, 1}));
  EXPECT_TRUE(desc.NeedsLum);
  EXPECT_TRUE(desc.NeedsColor);

  // A mask that needs neither never lowers the flags; one of an unknown kind is refused.
  ASSERT_TRUE(TMaskEvaluator(NewMask(5, NewLinearComponent(0, 0, 1, 1, moAdd)), W, H, {})
                  .GpuDescribe(desc, -1, false));
  EXPECT_TRUE(desc.NeedsLum && desc.NeedsColor);
  EXPECT_EQ(desc.Masks.back().LookIndex, -1);
  EXPECT_EQ(desc.Masks.back().Flags, 0);
  TMaskComponent unknown;
  unknown.Kind = TMaskKind(MaskKindCount);
  const TGpuLookDesc before = desc;
  EXPECT_FALSE(TMaskEvaluator(NewMask(6, unknown), W, H, {}).GpuDescribe(desc, -1, false));
  EXPECT_EQ(desc.Why, grError);
  EXPECT_EQ(desc.Masks.size(), before.Masks.size());
  EXPECT_EQ(desc.Comps.size(), before.Comps.size());
}

TEST(MaskEvaluator, GpuLimitsAreThirtyTwoMasksAndSixteenMillionMapFloats) {
  const TMaskEvaluator linear(NewMask(1, NewLinearComponent(0, 0, 1, 1, moAdd)), W, H, {});
  TGpuLookDesc desc;
  for (int i = 0; i < GpuMaxMasks; ++i)
    ASSERT_TRUE(linear.GpuDescribe(desc, -1, false));
  EXPECT_FALSE(linear.GpuDescribe(desc, -1, false));
  EXPECT_EQ(desc.Why, grTooMuch);
  EXPECT_EQ(desc.Masks.size(), size_t(GpuMaxMasks));
  EXPECT_EQ(desc.Comps.size(), size_t(GpuMaxMasks));

  // Ten empty brush maps of 1280 x 1250 are exactly 16,000,000 floats; an eleventh is too many,
  // even for the first mask of a description.
  TMaskComponent brush = NewBrushComponent(NewBrushStroke(bsCircle, 0.1, 0, false, 0, 0), moAdd);
  brush.Strokes.clear();
  TMask big = NewMask(1, brush);
  for (int i = 1; i < 10; ++i)
    big.Components.push_back(brush);
  TGpuLookDesc exact;
  ASSERT_TRUE(TMaskEvaluator(big, 1280, 1250, {}).GpuDescribe(exact, -1, false));
  EXPECT_EQ(exact.MapData.size(), size_t(GpuMaxMapFloats));
  EXPECT_EQ(exact.Comps[9].P[4], 9 * 1600000.0f);
  big.Components.push_back(brush);
  TGpuLookDesc over;
  EXPECT_FALSE(TMaskEvaluator(big, 1280, 1250, {}).GpuDescribe(over, -1, false));
  EXPECT_EQ(over.Why, grTooMuch);
  EXPECT_TRUE(over.Masks.empty() && over.Comps.empty() && over.MapData.empty());
}

// A row of pixels gives each pixel the very bits ValuePixel gives it, for every kind of part,
// every way of combining them, and positions and selector values on and around every edge: the
// frame's, a coverage map's, a gradient's ends, a range's limits.
TEST(MaskEvaluator, ARowGivesEveryPixelItsOwnValue) {
  QByteArray coverage(5 * 3, '\0');
  for (int i = 0; i < coverage.size(); ++i)
    coverage[i] = char(i * 53 % 256);
  TMaskComponent radial = NewRadialComponent(0.5, 0.5, 0.1, 0.05, moSubtract);
  radial.Angle = 30;
  TMaskComponent luminosity = NewLuminosityComponent(0.3, 0.7, 0.5, moIntersect);
  TMaskComponent colour = NewColorComponent(350, 20, 0.2, 0.5, moAdd);
  TMask combined = NewMask(1, NewLinearComponent(0.2, 0.5, 0.6, 0.5, moAdd));
  for (const TMaskComponent& c :
       {radial, luminosity, colour, NewSubjectComponent(5, 3, coverage, moAdd),
        NewBrushComponent(NewBrushStroke(bsSquare, 0.05, 0.3, false, 0.5, 0.45), moIntersect)})
    combined.Components.push_back(c);
  TMask inverted = combined;
  inverted.Invert = true;
  inverted.Density = 0.6;
  std::vector<TMask> masks = {combined, inverted,
                              NewMask(2, NewLinearComponent(0.3, 0.3, 0.3, 0.3, moAdd))};
  for (const TMaskComponent& c : combined.Components)
    masks.push_back(NewMask(3, c));
  masks.push_back(NewMask(4, NewLuminosityComponent(0, 1, 0, moAdd)));
  masks.back().Components.clear();  // no parts at all

  const int n = 1500;
  std::vector<float> x(n), y(n), lum(n), hue(n), sat(n), out(n);
  for (int row = -2; row <= 501; row += 167) {
    for (int k = 0; k < n; ++k) {
      x[size_t(k)] = -20 + 0.7f * float(k);  // from beyond the left edge to beyond the right
      y[size_t(k)] = float(row) + 0.25f * float(k % 5);
      lum[size_t(k)] = float(k % 61) / 50;
      hue[size_t(k)] = float(k % 73) * 5;
      sat[size_t(k)] = float(k % 17) / 16;
    }
    for (const TMask& mask : masks) {
      const TMaskEvaluator e(mask, W, H, QString());
      for (const int count : {n, 7, 1}) {
        e.ValueRow(x.data(), y.data(), lum.data(), hue.data(), sat.data(), out.data(), count);
        for (int k = 0; k < count; ++k) {
          const float v = e.ValuePixel(x[size_t(k)], y[size_t(k)], lum[size_t(k)], hue[size_t(k)],
                                       sat[size_t(k)]);
          ASSERT_EQ(std::memcmp(&out[size_t(k)], &v, sizeof v), 0)
              << "mask " << mask.Id << " with " << mask.Components.size() << " parts, pixel " << k
              << " at " << x[size_t(k)] << ", " << y[size_t(k)] << ": row " << out[size_t(k)]
              << ", pixel " << v;
        }
      }
    }
  }
}
