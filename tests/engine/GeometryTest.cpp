/*
 * Checks the path from stored edit values to geometry settings and on to the maps between source
 * and output pixels. Settings are read from a state and written back as changes; CreateGeometry
 * turns them into an object that maps points both ways, reports its sizes and fills the GPU
 * description. The lower-level chain, crop and quad functions are also called directly to reach
 * edge cases. A local copy of the GPU arithmetic is compared with the processor's map.
 */
#include "engine/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/KelvoError.h"
#include "engine/GpuLookDesc.h"

namespace {

TGeometrySettings Read(const TEditChanges& changes, const QStringList& disabled = {}) {
  return GeometrySettingsFromState(EmptyEditState()->Apply(changes), disabled);
}

// Quarter turns wrap modulo four, so -1 becomes 3 and 5 becomes 1, and a huge value such as 1e300
// still gives a valid turn. Angles, perspective and aspect are clamped instead: 60 becomes 45, 150
// becomes 100 and 9 becomes 5.
TEST(GeometrySettings, ReadingRoundsWrapsAndClamps) {
  const struct {
    const char* key;
    double value;
    int rot90;
    double angle, perspV;
    int aspect;
  } cases[] = {{"g.rot90", -1, 3, 0, 0, 0},       {"g.rot90", 5, 1, 0, 0, 0},
               {"g.rot90", 2.5, 2, 0, 0, 0},      {"g.rot90", 1e300, 0, 0, 0, 0},
               {"g.angle", 60, 0, 45, 0, 0},      {"g.perspV", 150, 0, 0, 100, 0},
               {"g.cropAspect", 2.6, 0, 0, 0, 3}, {"g.cropAspect", 9, 0, 0, 0, 5}};
  for (const auto& c : cases) {
    const TGeometrySettings s = Read({TEditChange::Number(c.key, c.value)});
    EXPECT_EQ(s.Rot90, c.rot90) << c.key << " " << c.value;
    EXPECT_EQ(s.Angle, c.angle) << c.key;
    EXPECT_EQ(s.PerspV, c.perspV) << c.key;
    EXPECT_EQ(s.Aspect, c.aspect) << c.key;
  }
  // One stored edge is enough to switch the crop on; the other edges take the full frame's 0 and
  // 1.
  const TGeometrySettings crop = Read({TEditChange::Number("g.cropR", 0.8)});
  EXPECT_TRUE(crop.HasCrop);
  EXPECT_EQ(crop.Crop.L, 0);
  EXPECT_EQ(crop.Crop.R, 0.8);
  EXPECT_EQ(crop.Crop.B, 1);

  const TEditChanges all = {TEditChange::Number("g.perspV", 20),
                            TEditChange::Number("g.perspH", -30), TEditChange::Number("g.angle", 5),
                            TEditChange::Number("g.cropL", 0.1),
                            TEditChange::Number("m1.angle", 9)};
  // Disabling a group resets its own values and leaves the rest. Names are matched by case, so
  // "Perspective" below disables nothing. The angle stays 5 because the m1 key belongs to another
  // prefix.
  const TGeometrySettings off = Read(all, {"perspective"});
  EXPECT_EQ(off.PerspV, 0);
  EXPECT_EQ(off.PerspH, 0);
  EXPECT_EQ(off.Angle, 5);
  EXPECT_TRUE(off.HasCrop);
  const TGeometrySettings cropOff = Read(all, {"crop", "Perspective"});
  EXPECT_EQ(cropOff.PerspH, -30);
  EXPECT_TRUE(GeometrySettingsAreDefault(GeometrySettingsFromState(nullptr, {})));
}

// A value at its default is returned as a delete, so applying the list also clears what an earlier
// edit stored. Crop edges within 5e-7 of the frame count as default, which is why all eleven
// changes are deletes here.
TEST(GeometrySettings, ChangesStoreOnlyWhatDiffers) {
  TGeometrySettings s;
  s.HasCrop = true;
  s.Crop = Rect(0.0000005, 0, 1, 0.9999995);
  const TEditChanges defaults = GeometryChanges(s);
  ASSERT_EQ(defaults.size(), 11u);
  for (const TEditChange& c : defaults)
    EXPECT_TRUE(c.Remove) << c.Key.toStdString();

  s.FlipH = true;
  s.Rot90 = 3;
  s.Angle = -7.5;
  s.Crop = Rect(0, 0.1, 0.8, 1);
  const IEditState stored = EmptyEditState()->Apply(GeometryChanges(s));
  EXPECT_EQ(stored->Keys(), QStringList({"g.angle", "g.cropR", "g.cropT", "g.flipH", "g.rot90"}));
  EXPECT_EQ(stored->Num("g.flipH", 0), 1);
  const TGeometrySettings back = GeometrySettingsFromState(stored, {});
  EXPECT_EQ(back.Rot90, 3);
  EXPECT_TRUE(back.FlipH);
  EXPECT_EQ(back.Angle, -7.5);
  EXPECT_EQ(back.Crop.T, 0.1);
  EXPECT_EQ(back.Crop.R, 0.8);
}

// An aspect choice alone moves no pixels, so no object is made. Callers must be ready for null.
TEST(Geometry, DefaultSettingsGiveNoGeometry) {
  TGeometrySettings s;
  s.Aspect = 3;
  EXPECT_EQ(CreateGeometry(6000, 4000, s, false), nullptr);
  EXPECT_EQ(CreateGeometry(6000, 4000, s, true), nullptr);
}

// The source's top left corner lands at x 4000, y 0, the top right of the turned canvas, so one
// turn is clockwise and swaps width and height.
TEST(Geometry, QuarterTurnMovesTheCanvas) {
  TGeometrySettings s;
  s.Rot90 = 1;
  const IGeometry g = CreateGeometry(6000, 4000, s, false);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->CanvasWidth(), 4000);
  EXPECT_EQ(g->CanvasHeight(), 6000);
  EXPECT_EQ(g->OutputWidth(), 4000);
  double x, y;
  g->SourceToOutput(0, 0, x, y);
  EXPECT_NEAR(x, 4000, 1e-9);
  EXPECT_NEAR(y, 0, 1e-9);
}

// Source to output to source comes back for every point, at every turn, mirror, angle within 45
// degrees and perspective within 100.
TEST(Geometry, MapsAreExactInverses) {
  for (int rot = 0; rot < 4; ++rot)
    for (int flips = 0; flips < 4; ++flips)
      for (double angle : {-45.0, -10.0, 0.0, 12.5, 45.0})
        for (double persp : {-100.0, 0.0, 60.0, 100.0}) {
          TGeometrySettings s;
          // The two low bits of flips select the mirrors, so four values cover each combination.
          s.Rot90 = rot, s.FlipH = flips & 1, s.FlipV = flips & 2, s.Angle = angle;
          s.PerspV = persp, s.PerspH = -persp / 2;
          s.HasCrop = true, s.Crop = Rect(0.1, 0.2, 0.9, 0.7);
          const IGeometry g = CreateGeometry(600, 400, s, false);
          if (!g) continue;
          // The grid spans the whole source, beyond the crop too, because the maps must hold for
          // points that are not in the output.
          for (double sx = 0; sx <= 600; sx += 75)
            for (double sy = 0; sy <= 400; sy += 50) {
              double x, y, bx, by;
              g->SourceToOutput(sx, sy, x, y);
              g->OutputToSource(x, y, bx, by);
              ASSERT_NEAR(bx, sx, 1e-7) << rot << " " << flips << " " << angle << " " << persp;
              ASSERT_NEAR(by, sy, 1e-7);
            }
        }
}

TEST(Geometry, PerspectiveDenominatorHasAFloorBothWays) {
  TGeometrySettings s;
  s.PerspV = 100, s.PerspH = 100;
  // At full strength both ways A and B add up to 0.7, which puts the zero of the denominator at a
  // point that can be reached.
  const TChain chain = MakeChain(100, 100, s);
  // u = v = -1/0.7 makes 1 + B u + A v exactly zero.
  double x, y;
  OrientedToCanvas(chain, 50 - 50 / 0.7, 50 - 50 / 0.7, x, y);
  EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
  // The way back subtracts the same terms, 1 - B u - A v, so its zero lies on the opposite side of
  // the centre.
  CanvasToOriented(chain, 50 + 50 / 0.7, 50 + 50 / 0.7, x, y);
  EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
}

// A crop 10 pixels wide is dropped for the full frame while one of 16 is kept, so the minimum lies
// between them. The fraction 16/512 is exact in binary, which allows exact comparison. A NaN edge
// also falls back.
TEST(Geometry, EffectiveCropFallsBackAndFits) {
  TGeometrySettings s;
  s.HasCrop = true;
  s.Crop = Rect(0.5, 0.5, 0.5 + 10.0 / 512, 0.9);  // 10 pixels wide
  TRectD crop = EffectiveCrop(512, 400, s);
  EXPECT_EQ(crop.L, 0);
  EXPECT_EQ(crop.R, 512);
  s.Crop = Rect(0.5, 0.5, 0.5 + 16.0 / 512, 0.9);
  crop = EffectiveCrop(512, 400, s);
  EXPECT_EQ(crop.Width(), 16);
  EXPECT_EQ(crop.L, 256);
  s.Crop = Rect(std::nan(""), 0, 1, 1);
  crop = EffectiveCrop(512, 400, s);
  EXPECT_EQ(crop.Width(), 512);

  // Without a crop, a straightened image gets a centred rectangle of the same 1.5 proportion,
  // shrunk until it lies within the valid quad.
  TGeometrySettings straight;
  straight.Angle = 10;
  crop = EffectiveCrop(6000, 4000, straight);
  EXPECT_NEAR((crop.L + crop.R) / 2, 3000, 1e-6);
  EXPECT_NEAR((crop.T + crop.B) / 2, 2000, 1e-6);
  EXPECT_NEAR(crop.Width() / crop.Height(), 1.5, 1e-9);
  EXPECT_LT(crop.Width(), 6000);
  const TQuad quad = ValidQuad(6000, 4000, straight);
  EXPECT_TRUE(RectValidIn(quad, 6000, 4000, crop));
  straight.Angle = 0;
  crop = EffectiveCrop(6000, 4000, straight);
  EXPECT_EQ(crop.Width(), 6000);
  EXPECT_EQ(crop.Height(), 4000);
}

// Comparisons with NaN are false, so a test that merely looks for a point being outside would
// accept NaN. Edges count as inside, either winding order works, and a rectangle whose right is
// left of its left is refused.
TEST(Geometry, InsideTestsRefuseNonFiniteCorners) {
  const TQuad square = {Point(0, 0), Point(10, 0), Point(10, 10), Point(0, 10)};
  EXPECT_TRUE(InsideQuad(square, 5, 5));
  EXPECT_TRUE(InsideQuad(square, 10, 5));  // on an edge
  EXPECT_FALSE(InsideQuad(square, 10.1, 5));
  EXPECT_FALSE(InsideQuad(square, std::nan(""), 5));
  EXPECT_FALSE(InsideQuad(square, 5, HUGE_VAL));
  const TQuad reversed = {square[3], square[2], square[1], square[0]};
  EXPECT_TRUE(InsideQuad(reversed, 5, 5));
  EXPECT_FALSE(RectValidIn(square, 10, 10, Rect(1, 1, std::nan(""), 9)));
  EXPECT_FALSE(RectValidIn(square, 10, 10, Rect(5, 1, 4, 9)));
  EXPECT_TRUE(RectValidIn(square, 10, 10, Rect(0, 0, 10, 10)));
}

// Halves go to the even neighbour: 100.5 gives 100 and 101.5 gives 102. A side is at least one
// pixel, and a size too large for an int throws. TGeometry is built directly because
// CreateGeometry returns null for default settings.
TEST(Geometry, OutputSizeRoundsHalvesToEven) {
  const TChain chain = MakeChain(200, 100, TGeometrySettings{});
  EXPECT_EQ(TGeometry(chain, Rect(0, 0, 100.5, 50)).OutputWidth(), 100);
  EXPECT_EQ(TGeometry(chain, Rect(0, 0, 101.5, 50)).OutputWidth(), 102);
  EXPECT_EQ(TGeometry(chain, Rect(3, 0, 3.2, 0.1)).OutputHeight(), 1);
  EXPECT_THROW(TGeometry(chain, Rect(0, 0, 1e12, 1)), EKelvoError);
}

// The output-to-source map as the GPU renderer runs it, from the description.
void GpuOutputToSource(const TGpuGeometryCfg& c, double x, double y, double& sx, double& sy) {
  // The steps undo the forward map in reverse: crop offset, perspective, rotation, mirrors,
  // quarter turn. For one turn with HW 2000, HH 3000, SH 4000 and nothing else, output (4000, 0)
  // gives u 1 and v -1, then ox 4000 and oy 0, and so source (0, 0).
  const double u = (x + c.CropL - c.HW) / c.HW, v = (y + c.CropT - c.HH) / c.HH;
  double d = 1 - c.B * u - c.A * v;
  // A denominator near zero of either sign becomes +1e-6, so the division stays finite.
  if (std::abs(d) < 1e-6) d = 1e-6;
  const double a = u / d * c.HW, b = v / d * c.HH;
  double ox = a * c.Cos + b * c.Sin + c.HW, oy = -a * c.Sin + b * c.Cos + c.HH;
  if (c.FlipH) ox = c.OW - ox;
  if (c.FlipV) oy = c.OH - oy;
  switch (c.Rot90) {
    case 1:
      sx = oy, sy = c.SH - ox;
      break;
    case 2:
      sx = c.SW - ox, sy = c.SH - oy;
      break;
    case 3:
      sx = c.SW - oy, sy = ox;
      break;
    default:
      sx = ox, sy = oy;
  }
}

// Exact equality holds only while both sides do the same operations in the same order; rearranging
// one formula can change the last bit. Samples are taken at pixel centres, with coarse steps to
// keep the run short.
TEST(Geometry, GpuDescriptionMapsLikeTheProcessor) {
  for (int rot = 0; rot < 4; ++rot) {
    TGeometrySettings s;
    s.Rot90 = rot, s.FlipV = rot % 2 == 1, s.Angle = 7, s.PerspV = -40, s.PerspH = 25;
    s.HasCrop = true, s.Crop = Rect(0.2, 0.1, 0.9, 0.8);
    const IGeometry g = CreateGeometry(6000, 4000, s, false);
    TGpuGeometryCfg cfg;
    g->GpuDescribe(cfg);
    EXPECT_EQ(cfg.Rot90, rot);
    EXPECT_EQ(cfg.OutW, g->OutputWidth());
    EXPECT_EQ(cfg.FlipV, rot % 2);
    for (int y = 0; y < g->OutputHeight(); y += 397)
      for (int x = 0; x < g->OutputWidth(); x += 401) {
        double sx, sy, gx, gy;
        g->OutputToSource(x + 0.5, y + 0.5, sx, sy);
        GpuOutputToSource(cfg, x + 0.5, y + 0.5, gx, gy);
        // To the last bit: a position a hair off a texel edge takes the other texel.
        ASSERT_EQ(gx, sx) << rot << " " << x << "," << y;
        ASSERT_EQ(gy, sy);
      }
  }
}

}  // namespace
