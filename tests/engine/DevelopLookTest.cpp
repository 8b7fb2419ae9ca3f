/*
 * Checks how edit values become a pixel-processing look and what that look does to colour. Key
 * changes are applied to an empty edit state, read into settings for one target and built into a
 * look, which comes back null when the settings alter nothing. The look is then examined from two
 * sides: single pixels are run through it, and its GPU description is opened to read flags,
 * offsets and lookup tables. The small helpers at the top chain these steps, so a test names just
 * the values it changes. The grain tests also call the hash and noise functions directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "engine/DevelopLook.h"
#include "engine/EditParams.h"
#include "engine/Grain.h"

namespace {

struct TPixel {
  float R, G, B;
};

// Each call builds on the empty state, so a value left out of the changes takes its default in
// whatever is read from it.
IEditState State(const TEditChanges& changes) {
  return EmptyEditState()->Apply(changes);
}

TEditChange Num(const char* key, double value) {
  return TEditChange::Number(key, value);
}

TLookSettings Settings(const TEditChanges& changes, const QString& target = "g",
                       const QStringList& disabled = {}) {
  return LookSettingsFromState(State(changes), target, disabled);
}

// Null when the changes leave the settings at their defaults, so a caller that goes on to
// Processed or Describe must pass at least one change that takes effect.
IDevelopLook Look(const TEditChanges& changes) {
  return CreateLook(Settings(changes));
}

// The pixel is taken by value because Process overwrites the channels it is given; the caller's
// pixel stays as it was for comparison.
TPixel Processed(const IDevelopLook& look, TPixel p) {
  look->Process(p.R, p.G, p.B);
  return p;
}

float Lum(const TPixel& p) {
  return float(LumR) * p.R + float(LumG) * p.G + float(LumB) * p.B;
}

// The look's description, through which its tables are seen.
TGpuLookDesc Describe(const IDevelopLook& look) {
  TGpuLookDesc desc;
  // The reference cast throws std::bad_cast if the look does not implement TGpuLook, so a wrong
  // type ends the test before the description is read.
  EXPECT_TRUE(dynamic_cast<const TGpuLook&>(*look).GpuDescribe(desc));
  return desc;
}

// The changes must include a tone setting that takes effect: a look without one reports ToneOffset
// -1. The table is copied out because the description is local.
TLut ToneTable(const TEditChanges& changes) {
  const TGpuLookDesc desc = Describe(Look(changes));
  const int offset = desc.Looks.at(0).ToneOffset;
  EXPECT_GE(offset, 0);
  TLut t;
  std::copy_n(desc.Luts.begin() + offset, GpuLutSize, t.begin());
  return t;
}

// x is a position from 0 to 1, rounded to the nearest step of 1/4096: 0.1 gives 409.6 and so entry
// 410. Nothing is interpolated here; the tests call LutAt for that.
float TableAt(const TLut& t, double x) {
  return t[size_t(std::lround(x * 4096))];
}

}  // namespace

TEST(DevelopLook, DefaultSettingsBuildNoLook) {
  EXPECT_EQ(CreateLook(TLookSettings{}), nullptr);
  EXPECT_EQ(CreateLookFromState(nullptr, "g", {}), nullptr);
  // Grain size has no effect without a grain amount, so it does not bring a look into being by
  // itself.
  EXPECT_EQ(Look({Num("g.exposure", 0), Num("g.grainSize", 80)}), nullptr);
  // Keys of another target and disabled sections change nothing.
  EXPECT_EQ(Look({Num("m1.exposure", 1)}), nullptr);
  EXPECT_EQ(CreateLookFromState(State({Num("g.exposure", 1)}), "g", {"tone"}), nullptr);
  // NaN equals nothing, itself included, so the check has to be one that reports a NaN setting as
  // not default.
  TLookSettings nan;
  nan.Contrast = std::nan("");
  EXPECT_FALSE(LookSettingsAreDefault(nan));
}

TEST(DevelopLook, WhiteBalanceOnlyForTheWholePhotoAndAwayFromTheShot) {
  const TWhiteBalanceInfo shot{true, 4800, 7};
  const IEditState asShot = State({Num("g.wbKelvin", 4800), Num("g.wbTint", 7)});
  // A first gain of 0 stands for no white balance gains, which is the result when the stored
  // values equal those of the shot.
  EXPECT_EQ(LookSettingsFromState(asShot, "g", {}, shot).KelvinGain[0], 0);

  const IEditState warmer =
      State({Num("g.wbKelvin", 6500), Num("m2.wbKelvin", 6500), Num("m2.wbTint", 20)});
  // Only the temperature is stored for this target, so the tint falls back to the shot's 7, as the
  // expected gains below show.
  const TLookSettings g = LookSettingsFromState(warmer, "g", {}, shot);
  double r, gg, b;
  WhiteBalanceGains(shot, 6500, 7, r, gg, b);
  EXPECT_EQ(g.KelvinGain, (std::array<double, 3>{r, gg, b}));
  EXPECT_EQ(LookSettingsFromState(warmer, "g", {"wb"}, shot).KelvinGain[0], 0);
  // The mask target holds its own temperature and tint here and still gets no gains.
  EXPECT_EQ(LookSettingsFromState(warmer, "m2", {}, shot).KelvinGain[0], 0);

  // A stored value is clamped; an absent one is the shot value even outside the user's range.
  const TWhiteBalanceInfo candle{true, 1800, 0};
  // If the shot's 1800 K were clamped like a stored value, it would differ from the shot and
  // produce gains.
  EXPECT_EQ(LookSettingsFromState(State({Num("g.exposure", 1)}), "g", {}, candle).KelvinGain[0], 0);
  const TLookSettings hot = LookSettingsFromState(State({Num("g.wbKelvin", 90000)}), "g", {}, shot);
  WhiteBalanceGains(shot, MaxKelvin, 7, r, gg, b);
  EXPECT_EQ(hot.KelvinGain[0], r);
}

TEST(DevelopLook, SettingsReadClampedPerSection) {
  const IEditState state =
      State({Num("g.temperature", 250), Num("g.tint", -30), Num("g.exposure", 1.5),
             Num("g.filterNd", 1), Num("g.grainSize", -5), Num("g.mixBlueLum", 400),
             Num("g.gradeBlend", 10), TEditChange::Text("g.curveR", "junk"),
             TEditChange::Text("g.curveG", "[[0,0],[0.5,0.7],[1,1]]")});
  // Values are limited on reading: temperature 250 becomes 100 and grain size -5 becomes 0.
  // Exposure is 1.5 - 1 = 0.5, because the neutral density filter is folded into it. Curve text
  // that is not a curve leaves that curve inactive while the other one is still read.
  const TLookSettings s = LookSettingsFromState(state, "g", {});
  EXPECT_EQ(s.Temperature, 100);
  EXPECT_EQ(s.Tint, -30);
  EXPECT_EQ(s.Exposure, 0.5);  // less one stop of neutral density
  EXPECT_EQ(s.GrainSize, 0);
  EXPECT_EQ(s.Mixer.Lum[mbBlue], 400);  // the mixer stage clamps its own values
  EXPECT_EQ(s.Grade.Blend, 10);
  EXPECT_FALSE(CurveActive(s.Curves[ccRed]));
  EXPECT_TRUE(CurveActive(s.Curves[ccGreen]));

  // Turning a section off gives its values their defaults, which need not be zero: grain size
  // returns to 25 and grading blend to 50. Exposure goes back to the full 1.5, since the density
  // belongs to the filter section while tone stays on.
  const TLookSettings off =
      LookSettingsFromState(state, "g", {"wb", "filter", "mixer", "grading", "curve", "grain"});
  EXPECT_EQ(off.Temperature, 0);
  EXPECT_EQ(off.Exposure, 1.5);
  EXPECT_EQ(off.GrainSize, 25);
  EXPECT_EQ(off.Mixer.Lum[mbBlue], 0);
  EXPECT_EQ(off.Grade.Blend, 50);
  EXPECT_FALSE(CurveActive(off.Curves[ccGreen]));
}

TEST(DevelopLook, FilterGains) {
  // A hue by itself tints nothing, so the gains stay unset.
  EXPECT_EQ(Settings({Num("g.filterHue", 200)}).KelvinGain[0], 0);
  const TLookSettings s =
      Settings({Num("g.filterMired", 40), Num("g.filterDensity", 30), Num("g.filterHue", 200)});
  double r, g, b;
  // The filter result lands in KelvinGain, the same field white balance uses. The arguments go
  // mired, hue, density, which is not the order of the settings above.
  ASSERT_TRUE(FilterGains(40, 200, 30, r, g, b));
  EXPECT_EQ(s.KelvinGain, (std::array<double, 3>{r, g, b}));
}

TEST(DevelopLook, GainsKeepNeutralLuminanceAndExposureScales) {
  const TPixel grey{0.2f, 0.2f, 0.2f};
  const TPixel warm = Processed(Look({Num("g.temperature", 100)}), grey);
  EXPECT_NEAR(Lum(warm), 0.2f, 1e-6);
  EXPECT_GT(warm.R, 0.2f);
  EXPECT_LT(warm.B, 0.2f);

  const TPixel p{0.1f, 0.5f, 2.5f};
  const TPixel twice = Processed(Look({Num("g.exposure", 1)}), p);
  EXPECT_FLOAT_EQ(twice.R, 0.2f);
  EXPECT_FLOAT_EQ(twice.G, 1.0f);
  EXPECT_FLOAT_EQ(twice.B, 5.0f);
}

// The tables work on encoded luminance. Full contrast sends 0.1 to 0 and holds a pivot near
// 0.4614, while contrast -100 lifts 0.1 to 0.238.
TEST(DevelopLook, ToneTableShapes) {
  const TLut plus = ToneTable({Num("g.contrast", 100)});
  EXPECT_NEAR(TableAt(plus, 0.1), 0, 1e-6);
  EXPECT_NEAR(LutAt(plus, 0.4614f), 0.4614, 1e-4);
  const float peak = *std::max_element(plus.begin(), plus.end());
  // The output may exceed 1 here. Since the table is non-decreasing, its last entry has to be the
  // maximum.
  EXPECT_NEAR(peak, 1.035, 0.005);
  EXPECT_EQ(plus.back(), peak);  // the table never falls
  EXPECT_NEAR(TableAt(ToneTable({Num("g.contrast", -100)}), 0.1), 0.238, 0.001);

  const TLut blacks = ToneTable({Num("g.blacks", 100)});
  // Blacks move the bottom end and leave the top fixed: 0 goes to 0.15 and 1 stays 1. Whites move
  // the top end, 1 to 1.15.
  EXPECT_FLOAT_EQ(blacks[0], 0.15f);
  EXPECT_FLOAT_EQ(blacks[4096], 1);
  EXPECT_FLOAT_EQ(ToneTable({Num("g.whites", 100)})[4096], 1.15f);
  const double x = 3277 / 4096.0;  // the entry nearest 0.8, where highlights peak
  // The bump x^4 * (1 - x) is largest at x = 4/5, hence entry 3277. There it adds about 3.05 *
  // 0.4096 * 0.2 = 0.25, giving roughly 1.05.
  EXPECT_NEAR(ToneTable({Num("g.highlights", 100)})[3277], x + 3.05 * std::pow(x, 4) * (1 - x),
              1e-6);
  const TLut shadows = ToneTable({Num("g.shadows", -100)});
  // Shadows at -100 flatten the lower part of the table to 0; it first rises above 0 between the
  // positions 0.24 and 0.25.
  EXPECT_EQ(TableAt(shadows, 0.24), 0);
  EXPECT_GT(TableAt(shadows, 0.25), 0);

  // The last table stacks three sliders, so the rising order and the limits 0 and 1.6 are tested
  // on a combined result as well as on single sliders.
  for (const auto& t :
       {plus, blacks,
        ToneTable({Num("g.whites", 100), Num("g.highlights", 100), Num("g.contrast", -100)})}) {
    EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));
    EXPECT_LE(t.back(), 1.6f);
    EXPECT_GE(t.front(), 0.0f);
  }
  // Above 1 the table continues with slope 1.
  EXPECT_FLOAT_EQ(LutAt(blacks, 1.2f), blacks[4096] + 0.2f);
  // Inputs below 0 and NaN both read the first entry, 0.15 for this table, so neither turns into
  // an index outside it.
  EXPECT_EQ(LutAt(blacks, -1), blacks[0]);
  EXPECT_EQ(LutAt(blacks, std::nanf("")), blacks[0]);
}

TEST(DevelopLook, ApplyLumaAddsMissingLuminanceAsGrey) {
  const IDevelopLook blacks = Look({Num("g.blacks", 100)});
  const TLut table = ToneTable({Num("g.blacks", 100)});
  // Scaling the channels cannot lift a black pixel off 0. The whole target luminance is therefore
  // added to the three channels equally.
  const float grey = DecodeLum(table[0]);
  const TPixel black = Processed(blacks, {0, 0, 0});
  EXPECT_FLOAT_EQ(black.R, grey);
  EXPECT_FLOAT_EQ(black.G, grey);
  EXPECT_FLOAT_EQ(black.B, grey);

  // A tiny red pixel: scaled by 64, the rest of the luminance added to every channel.
  const TPixel tiny = Processed(blacks, {1e-5f, 0, 0});
  // Red is 1e-5 * 64 = 6.4e-4 plus the added grey, and green is the grey alone, so their
  // difference isolates the scaled part. Together they still have to reach the luminance the table
  // asks for.
  EXPECT_NEAR(tiny.G, tiny.B, 1e-9);
  EXPECT_GT(tiny.G, 0);
  EXPECT_NEAR(tiny.R - tiny.G, 64 * 1e-5f, 1e-8);
  EXPECT_NEAR(Lum(tiny), DecodeLum(LutAt(table, EncodeLum(Lum({1e-5f, 0, 0})))), 1e-7);
}

TEST(DevelopLook, SaturationAndVibrance) {
  const TPixel p{0.4f, 0.2f, 0.1f};
  const TPixel grey = Processed(Look({Num("g.saturation", -100)}), p);
  // Saturation -100 collapses the channels onto the pixel's own luminance, so brightness is kept.
  EXPECT_FLOAT_EQ(grey.R, Lum(p));
  EXPECT_FLOAT_EQ(grey.B, Lum(p));

  // Vibrance lifts the weakly saturated pixel more (relative to its distance from grey).
  const IDevelopLook vib = Look({Num("g.vibrance", 100)});
  const TPixel dull{0.3f, 0.25f, 0.25f}, vivid{0.5f, 0.05f, 0.05f};
  const TPixel d = Processed(vib, dull), v = Processed(vib, vivid);
  // Each ratio is the new distance of red from grey over the old one, which is the saturation
  // factor applied to that pixel.
  EXPECT_GT((d.R - Lum(d)) / (dull.R - Lum(dull)), (v.R - Lum(v)) / (vivid.R - Lum(vivid)));
  // The factor never goes below 0: the most negative settings give grey, not inverted colour.
  const TPixel floor =
      Processed(Look({Num("g.saturation", -100), Num("g.vibrance", -100)}), {0.5f, 0.1f, 0.1f});
  EXPECT_FLOAT_EQ(floor.R, floor.G);
}

TEST(DevelopLook, ChannelCurves) {
  const TEditChange red = TEditChange::Text("g.curveR", "[[0,0],[0.5,0.7],[1,1]]");
  const IDevelopLook look = Look({red});
  const TGpuLookDesc desc = Describe(look);
  ASSERT_EQ(desc.Looks.size(), 1u);
  EXPECT_EQ(desc.Looks[0].Flags, GpuLookChannels);
  EXPECT_EQ(desc.Looks[0].ChannelOffset, 0);
  // One active channel curve brings in tables for all three channels, ordered red, green, blue and
  // GpuLutSize apart. Channels without a curve of their own get the identity.
  ASSERT_EQ(desc.Luts.size(), size_t(3 * GpuLutSize));
  for (int i = 0; i <= 4096; i += 512) {
    EXPECT_FLOAT_EQ(desc.Luts[GpuLutSize + i], i / 4096.0f);
    EXPECT_FLOAT_EQ(desc.Luts[2 * GpuLutSize + i], i / 4096.0f);
  }
  // Entry 2048 is position 0.5, where the curve has its middle point.
  EXPECT_NEAR(desc.Luts[2048], 0.7, 1e-6);
  // Negative channels count as 0.
  const TPixel neg = Processed(look, {-0.5f, 0.3f, 0.2f});
  EXPECT_EQ(neg.R, 0);
  EXPECT_NEAR(neg.G, 0.3f, 1e-4);

  // The RGB curve goes first: red = red curve of RGB curve.
  TLookSettings both;
  both.Curves[ccRgb] = CurveFromJson("[[0,0],[0.5,0.6],[1,1]]");
  both.Curves[ccRed] = CurveFromJson("[[0,0],[0.6,0.8],[1,1]]");
  const TGpuLookDesc d2 = Describe(CreateLook(both));
  // 0.5 goes to 0.6 through the RGB curve, then 0.6 to 0.8 through the red one. Green passes
  // through the RGB curve alone and so stops at 0.6.
  EXPECT_NEAR(d2.Luts[2048], 0.8, 1e-5);
  EXPECT_NEAR(d2.Luts[GpuLutSize + 2048], 0.6, 1e-5);
}

// The row path skips reading an identity table for values below 2^24: every such value must come
// back unchanged. All values near the ends and 1, and a spread through the rest.
TEST(DevelopLook, TheIdentityTableGivesBackEveryValueBelowTwoTo24) {
  TLut identity;
  for (int i = 0; i < GpuLutSize; ++i)
    identity[size_t(i)] = float(double(i) / (GpuLutSize - 1));
  // Bit patterns of positive floats rise with their value, so counting through the patterns visits
  // the floats in order without skipping one.
  const uint32_t one = std::bit_cast<uint32_t>(1.0f), top = std::bit_cast<uint32_t>(0x1p24f);
  int mismatches = 0;
  // Results are compared as bits, so even a changed sign of zero would count. Misses are totalled,
  // which leaves one expectation for a run over millions of values.
  const auto sweep = [&](uint32_t from, uint32_t to, uint32_t step) {
    for (uint32_t bits = from; bits < to; bits += step)
      mismatches += std::bit_cast<uint32_t>(LutAt(identity, std::bit_cast<float>(bits))) != bits;
  };
  // 2^20 patterns reach from 0.9375 to just under 1.125 around 1, and from 15728640 up to 2^24,
  // where neighbouring floats are 1 apart. The sparse sweep takes one pattern in 61, about 20.8
  // million.
  constexpr uint32_t near = 1u << 20;
  sweep(0, top, 61);
  sweep(0, near, 1);
  sweep(one - near, one + near, 1);
  sweep(top - near, top, 1);
  EXPECT_EQ(mismatches, 0);
}

TEST(DevelopLook, GpuDescriptionOfExposureOnly) {
  const TGpuLookDesc desc = Describe(Look({Num("g.exposure", 1)}));
  EXPECT_EQ(desc.GlobalLook, 0);
  ASSERT_EQ(desc.Looks.size(), 1u);
  EXPECT_TRUE(desc.Luts.empty());
  const TGpuLookCfg& c = desc.Looks[0];
  EXPECT_EQ(c.Flags, GpuLookGains);
  // A missing tone, luma or channel table is marked by -1, while the mixer, grade and grain
  // offsets are 0 when unused. As 0 can also be a real offset, Flags has to decide whether those
  // three blocks exist.
  EXPECT_EQ(c.ToneOffset, -1);
  EXPECT_EQ(c.LumaOffset, -1);
  EXPECT_EQ(c.ChannelOffset, -1);
  EXPECT_EQ(c.MixerOffset, 0);
  EXPECT_EQ(c.GradeOffset, 0);
  EXPECT_EQ(c.GrainOffset, 0);
  EXPECT_FLOAT_EQ(c.GainR, 2);

  // Blocks follow each other in step order; another look appends after them.
  TGpuLookDesc all = Describe(
      Look({Num("g.contrast", 20), TEditChange::Text("g.curveLuma", "[[0,0],[0.5,0.6],[1,1]]"),
            Num("g.mixRedHue", 30), Num("g.gradeShadowsSat", 40), Num("g.grainAmount", 50),
            Num("g.grainSize", 0)}));
  const TGpuLookCfg& a = all.Looks[0];
  EXPECT_EQ(a.Flags, GpuLookTone | GpuLookLuma | GpuLookMixer | GpuLookGrade | GpuLookGrain);
  // Two tables come first, then 24 floats for the mixer, 20 for grading (44 - 24) and 2 for grain,
  // which makes 46 beyond the tables.
  EXPECT_EQ(a.ToneOffset, 0);
  EXPECT_EQ(a.LumaOffset, GpuLutSize);
  EXPECT_EQ(a.MixerOffset, 2 * GpuLutSize);
  EXPECT_EQ(a.GradeOffset, 2 * GpuLutSize + 24);
  EXPECT_EQ(a.GrainOffset, 2 * GpuLutSize + 44);
  EXPECT_EQ(all.Luts.size(), size_t(2 * GpuLutSize + 46));
  // The grain block holds a strength and then a cell size: amount 50 gives 0.11, and size 0 gives
  // cells of one pixel.
  EXPECT_FLOAT_EQ(all.Luts[a.GrainOffset], 0.11f);
  EXPECT_FLOAT_EQ(all.Luts[a.GrainOffset + 1], 1);
  EXPECT_FLOAT_EQ(all.Luts[a.MixerOffset], 9);  // 30 % of 30 degrees
  int index = -1;
  EXPECT_TRUE(dynamic_cast<const TGpuLook&>(*Look({Num("g.exposure", 1)})).GpuAddLook(all, index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(all.GlobalLook, 0);
}

// The indices include the smallest and largest int32, where signed arithmetic could easily
// overflow; the result must stay within -1 and 1 there too.
TEST(Grain, HashRangeAndNegativeCells) {
  for (int32_t i : {0, 1, -1, 12345, -2147483647 - 1, 2147483647})
    for (int32_t j : {0, -7, 99, 2147483647}) {
      const float h = GrainHash(i, j);
      EXPECT_GE(h, -1);
      EXPECT_LE(h, 1);
    }
  // Values worked out independently from the 32-bit patterns of the indices.
  EXPECT_EQ(GrainHash(0, 0), -1.0f);
  EXPECT_EQ(GrainHash(-1, 0), -0.26484712958335876f);
  EXPECT_EQ(GrainHash(5, -3), 0.5183373689651489f);
  EXPECT_EQ(GrainHash(-2147483647 - 1, 2147483647), 0.9254798889160156f);
}

TEST(Grain, NoiseInSinglesEqualsTheDivisionForEveryValue) {
  int mismatches = 0;
  // Covers the whole 24-bit input range. 0 maps to -1, and the largest input, 16777215 / 8388607.5
  // = 2, maps to exactly 1.
  for (uint32_t bits = 0; bits < (1u << 24); ++bits)
    mismatches += GrainNoise(bits) != float(double(bits) / 8388607.5 - 1.0);
  EXPECT_EQ(mismatches, 0);
}

TEST(Grain, StrengthFollowsAmountLuminanceAndZoom) {
  const TPixel p{0.2f, 0.2f, 0.2f};
  // ProcessAt takes the position and the zoom, which Process has no way to know and on which the
  // grain depends.
  auto grained = [&](const IDevelopLook& look, TPixel q, float x, float y, float zoom) {
    look->ProcessAt(x, y, q.R, q.G, q.B, zoom);
    return q;
  };
  // Grain 0 builds no look; exposure alone adds no grain.
  EXPECT_EQ(Look({Num("g.grainAmount", 0)}), nullptr);
  const IDevelopLook plain = Look({Num("g.exposure", 0.5)});
  EXPECT_FLOAT_EQ(grained(plain, p, 3.3f, 4.4f, 1).R, Processed(plain, p).R);

  const IDevelopLook grain = Look({Num("g.grainAmount", 100), Num("g.grainSize", 0)});
  const TPixel dark = grained(grain, {1e-5f, 1e-5f, 1e-5f}, 3.3f, 4.4f, 1);
  // This close to black the grain vanishes completely, so exact equality is expected.
  EXPECT_EQ(dark.R, 1e-5f);
  // Luminance changes, colour ratios stay.
  const TPixel c{0.3f, 0.2f, 0.1f};
  const TPixel g1 = grained(grain, c, 10.4f, 7.7f, 1);
  EXPECT_NE(g1.R, c.R);
  EXPECT_NEAR(g1.R / g1.B, 3, 1e-5);
  // At zoom 0.1 with one-pixel cells the perceptual change is a tenth.
  const TPixel g01 = grained(grain, c, 10.4f, 7.7f, 0.1f);
  // The change is compared in encoded luminance because that is where the strength scales with
  // zoom; the encoding is not linear, so linear values would not keep the factor of ten.
  const float v = EncodeLum(Lum(c));
  EXPECT_NEAR((EncodeLum(Lum(g01)) - v) * 10, EncodeLum(Lum(g1)) - v, 1e-5);
  // The same position gives the same grain in every render; Process never adds grain.
  EXPECT_EQ(grained(grain, c, 10.4f, 7.7f, 1).G, g1.G);
  EXPECT_EQ(Processed(grain, c).R, c.R);
}

TEST(DevelopLook, TablesOfEarlierLooksServeOnlyTheSameValues) {
  // Every range slider and curve point is part of what a table is kept by: a look made after
  // others, with a kept table or a table filled again after the others pushed it out, has the
  // table of its own values.
  const char* sliders[] = {"g.contrast", "g.highlights", "g.shadows", "g.whites", "g.blacks"};
  std::vector<TEditChanges> edits;
  // The slider under test takes two values while contrast stays at 10. When that slider is
  // contrast itself, the second entry repeats v so that the two entries do not contradict each
  // other.
  for (const char* key : sliders)
    for (const double v : {-30.0, 45.0})
      edits.push_back({Num(key, v), Num("g.contrast", key == sliders[0] ? v : 10)});
  for (const char* curve : {"[[0,0],[0.5,0.6],[1,1]]", "[[0,0],[0.6,0.5],[1,1]]",
                            "[[0,0.1],[0.5,0.6],[1,1]]", "[[0,0],[0.5,0.6],[1,0.9]]"})
    edits.push_back({Num("g.contrast", 10), TEditChange::Text("g.curveLuma", curve)});
  // Copies the tables out of each description, so a later run can be compared with them after the
  // looks themselves are gone.
  const auto tables = [&] {
    std::vector<std::vector<float>> made;
    for (const TEditChanges& e : edits) {
      const TGpuLookDesc desc = Describe(Look(e));
      made.emplace_back(desc.Luts.begin(), desc.Luts.end());
    }
    return made;
  };
  const auto first = tables();
  // All 14 edits must give different tables. If two were equal, a table served for the wrong
  // values could go unnoticed.
  for (size_t i = 0; i < first.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      EXPECT_NE(first[i], first[j]) << i << " " << j;
  EXPECT_EQ(tables(), first);  // kept
  // 200 other looks crowd out the kept tables. None repeats an edit from above, since their
  // contrast starts at 50.
  for (int c = 0; c < 200; ++c)
    Look({Num("g.contrast", 50 + c / 4.0), Num("g.whites", c / 4.0)});
  EXPECT_EQ(tables(), first);  // filled again
}
