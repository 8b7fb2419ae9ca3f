/*
 * Tests the detail pass that ApplyDetail runs on BGRA bytes: dehaze, colour and luma noise,
 * texture, clarity and sharpening. Small pictures with known content check one property each, such
 * as limits, untouched alpha or rejected layouts. ReferenceDetail repeats the pass with whole
 * planes and the public filters, and the last test demands the same bytes from both, with vector
 * kernels on and off. A change to the order of steps, a constant or a rounding in the engine
 * therefore has to be made in ReferenceDetail too.
 */
#include "engine/DetailFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/KelvoError.h"
#include "engine/PlaneFilters.h"
#include "engine/PlaneRowsAvx2.h"

namespace {

// A BGRA picture with a pitch wider than its rows, so that row addressing is exercised too.
struct TPicture {
  // Pitch must stay declared before Bytes: members are initialised in this order and the size of
  // Bytes is computed from Pitch.
  int W, H, Pitch;
  std::vector<uchar> Bytes;

  TPicture(int w, int h) : W(w), H(h), Pitch(w * 4 + 12), Bytes(size_t(Pitch) * h, 0) {}
  // Does no bounds check, so callers keep x below W and y below H.
  uchar* Px(int x, int y) { return Bytes.data() + size_t(y) * Pitch + size_t(x) * 4; }
  void Fill(uchar b, uchar g, uchar r) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        SetPx(x, y, b, g, r);
  }
  void SetPx(int x, int y, uchar b, uchar g, uchar r) {
    uchar* p = Px(x, y);
    p[0] = b, p[1] = g, p[2] = r, p[3] = uchar(x * 7 + y);  // alpha: a pattern that must survive
  }
  void Noise(unsigned seed) {
    std::mt19937 rng(seed);
    // Levels from 60 to 200 leave room at both ends, so that moderate changes are not cut off at 0
    // or 255.
    std::uniform_int_distribution<int> v(60, 200);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        SetPx(x, y, uchar(v(rng)), uchar(v(rng)), uchar(v(rng)));
  }
  void Apply(const TDetailSettings& s, double zoom) {
    ApplyDetail(Bytes.data(), qint64(Bytes.size()), Pitch, W, H, s, zoom);
  }
  float Luma(int x, int y) {
    return 0.299f * Px(x, y)[2] + 0.587f * Px(x, y)[1] + 0.114f * Px(x, y)[0];
  }
};

uchar Byte(float v) {
  // Rounds first and clamps after. In the default rounding mode halves go to the even neighbour,
  // so 2.5 gives 2 and 3.5 gives 4.
  return uchar(std::clamp(std::nearbyint(v), 0.0f, 255.0f));
}

// The pass step by step on whole planes through the public filters, one after the other.
void ReferenceDetail(TPicture& pic, const TDetailSettings& s, double zoom) {
  const int w = pic.W, h = pic.H;
  // Works on the bytes in place and has to come before the split, since luma and colour are read
  // from its result.
  if (s.Dehaze != 0) Dehaze(pic.Bytes.data(), qint64(pic.Bytes.size()), pic.Pitch, w, h, s.Dehaze);
  const size_t count = size_t(w) * h;
  TPlane luma(count), cb(count), cr(count), blur;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y) * w + x;
      luma[i] = pic.Luma(x, y);
      // Colour is kept as the plain difference from luma. Adding something to luma later therefore
      // shifts blue, green and red by the same amount.
      cb[i] = float(pic.Px(x, y)[0]) - luma[i];
      cr[i] = float(pic.Px(x, y)[2]) - luma[i];
    }
  // Adds a limited change to each luma value. The blurred plane is finished before this runs, so
  // altering one pixel does not influence the change of the next.
  const auto adjust = [&](float limit, auto change) {
    for (size_t i = 0; i < count; ++i)
      luma[i] += std::clamp(change(i), -limit, limit);
  };
  if (s.NoiseColor > 0) {
    // At zoom 1 and full strength this gives 1 * (4 + 1) * 0.7 = 3.5. The zoom counts only between
    // 0.5 and 1.5.
    const double sigma = std::clamp(zoom, 0.5, 1.5) * (s.NoiseColor * 4 / 100 + 1) * 0.7;
    Blur(cb, cb, w, h, sigma);
    Blur(cr, cr, w, h, sigma);
  }
  // Runs on the luma left by the steps above, and the later steps see its result. A strength of 50
  // passes 2 and 50 * 30 / 100 + 4 = 19.
  if (s.NoiseLum > 0 && zoom >= 0.4)
    Bilateral(luma, luma, w, h, s.NoiseLum > 60 ? 3 : 2, s.NoiseLum * 30 / 100 + 4);
  if (s.Texture != 0) {
    // The blur widens with the zoom within limits: zoom 3 gives 9, while zoom 0.15 would give 0.45
    // and is raised to 0.8.
    Blur(luma, blur, w, h, std::clamp(zoom * 3, 0.8, 14.0));
    // Computed in double and narrowed to float once. Doing the arithmetic in float could change
    // the last bit, and with it a rounded byte.
    const float k = float(s.Texture / 100 * 1.2);
    adjust(60, [&](size_t i) { return k * (luma[i] - blur[i]); });
  }
  if (s.Clarity != 0) {
    BlurLarge(luma, blur, w, h, std::clamp(zoom * 30, 4.0, 120.0));
    const float k = float(s.Clarity / 100);
    adjust(60, [&](size_t i) {
      // Weights the change towards the midtones: 1 at luma 128, 0.75 at 192 and 0 at black.
      // Texture can push luma outside 0..255, where 1 - m * m may turn negative, so it is held at
      // 0 to keep the effect from reversing.
      const float m = (luma[i] - 128) / 128;
      return k * (luma[i] - blur[i]) * std::max(0.0f, 1 - m * m);
    });
  }
  if (s.SharpAmount > 0) {
    Blur(luma, blur, w, h, std::clamp(s.SharpRadius * zoom, 0.5, 9.0));
    const float a = float(s.SharpAmount / 100), m = float(s.SharpMasking / 100 * 14);
    adjust(80, [&](size_t i) {
      const float d = luma[i] - blur[i], ad = std::abs(d);
      // With no masking m is 0 and this division gives no usable number. That does no harm because
      // the test for m > 0 comes first below and t is then ignored.
      const float t = (ad - 0.5f * m) / m;
      // Fades sharpening in smoothly between half and one and a half times m. With masking 50 m is
      // 7: differences up to 3.5 get nothing, 7 gets half, and 10.5 or more get the full amount.
      const float edge = !(m > 0) || ad >= 1.5f * m ? 1 : ad <= 0.5f * m ? 0 : t * t * (3 - 2 * t);
      return a * d * edge;
    });
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y) * w + x;
      const float b = luma[i] + cb[i], r = luma[i] + cr[i];
      // Green is not stored but solved from the luma formula, so that the three channels weigh up
      // to the new luma again, apart from rounding and clamping.
      const float g = (luma[i] - 0.299f * r - 0.114f * b) / 0.587f;
      uchar* p = pic.Px(x, y);
      p[0] = Byte(b), p[1] = Byte(g), p[2] = Byte(r);
    }
}

// Default settings with one field replaced, chosen by member pointer, so that a test can switch on
// a single step.
TDetailSettings With(double TDetailSettings::*field, double value) {
  TDetailSettings s = DefaultDetailSettings();
  s.*field = value;
  return s;
}

TEST(DetailSettings, DefaultsAndReading) {
  TDetailSettings s = DefaultDetailSettings();
  EXPECT_TRUE(DetailIsDefault(s));
  s.SharpRadius = 2.5;
  EXPECT_TRUE(DetailIsDefault(s));  // a radius without an amount sharpens nothing
  // NaN is unequal to every number, so it must not pass for the default 0.
  EXPECT_FALSE(DetailIsDefault(With(&TDetailSettings::Texture, std::nan(""))));
  EXPECT_FALSE(DetailIsDefault(With(&TDetailSettings::Dehaze, -1)));
  // The two comparisons differ on purpose here: SameDetail sees the changed radius, which
  // DetailIsDefault ignores while the amount is 0.
  EXPECT_FALSE(SameDetail(s, DefaultDetailSettings()));

  // 400 and -250 lie outside the ranges and must be read as 150 and -100.
  const IEditState state = EmptyEditState()->Apply(
      {TEditChange::Number("g.sharpAmount", 400), TEditChange::Number("g.noiseLum", 30),
       TEditChange::Number("g.clarity", -250), TEditChange::Number("m1.texture", 50)});
  const TDetailSettings read = DetailSettingsFromState(state, {});
  EXPECT_EQ(read.SharpAmount, 150);
  EXPECT_EQ(read.SharpRadius, 1);
  EXPECT_EQ(read.NoiseLum, 30);
  EXPECT_EQ(read.Clarity, -100);
  EXPECT_EQ(read.Texture, 0);  // masks have no detail settings
  // The second argument names the groups to switch off. "sharpen" clears the amount, while "Noise"
  // with a capital matches nothing.
  const TDetailSettings off = DetailSettingsFromState(state, {"sharpen", "Noise"});
  EXPECT_EQ(off.SharpAmount, 0);
  EXPECT_EQ(off.NoiseLum, 30);  // membership is exact
  // A null state is allowed and reads as the defaults.
  EXPECT_TRUE(SameDetail(DetailSettingsFromState(nullptr, {}), DefaultDetailSettings()));
}

TEST(ApplyDetail, LeavesSmallPicturesAndDefaultSettingsAlone) {
  const TDetailSettings strong{150, 2, 0, 100, 100, 100, 100, 100};
  // Two pixels of width are too few for the pass, so even strong settings must leave the bytes as
  // they are.
  TPicture narrow(2, 100);
  narrow.Noise(1);
  const auto before = narrow.Bytes;
  narrow.Apply(strong, 1);
  EXPECT_EQ(narrow.Bytes, before);
  TPicture pic(20, 20);
  pic.Noise(2);
  const auto before2 = pic.Bytes;
  pic.Apply(With(&TDetailSettings::SharpRadius, 3), 1);
  EXPECT_EQ(pic.Bytes, before2);
}

TEST(ApplyDetail, ChecksTheLayoutBeforeWriting) {
  TPicture pic(10, 10);
  pic.Noise(3);
  const auto before = pic.Bytes;
  const TDetailSettings s = With(&TDetailSettings::SharpAmount, 100);
  // A row of 10 pixels takes 40 bytes, so a pitch of 39 would make rows overlap.
  EXPECT_THROW(ApplyDetail(pic.Bytes.data(), qint64(pic.Bytes.size()), 39, 10, 10, s, 1),
               EKelvoError);
  // 52 * 9 + 40 = 508 bytes are enough, though the whole buffer holds 520.
  const qint64 needed = qint64(pic.Pitch) * 9 + 40;  // the last row needs no padding
  EXPECT_NO_THROW(
      ApplyDetail(pic.Bytes.data(), needed, pic.Pitch, 10, 10, DefaultDetailSettings(), 1));
  EXPECT_THROW(ApplyDetail(pic.Bytes.data(), needed - 1, pic.Pitch, 10, 10, s, 1), EKelvoError);
  EXPECT_THROW(Dehaze(pic.Bytes.data(), 100, pic.Pitch, 10, 10, 50), EKelvoError);
  // Holds after the rejected calls as well as the accepted one, whose default settings change
  // nothing.
  EXPECT_EQ(pic.Bytes, before);
}

TEST(ApplyDetail, DehazeAloneFollowsItsFormula) {
  const struct {
    uchar level;
    double amount;
    uchar expected;
  } cases[] = {{240, 100, 240}, {0, 100, 0}, {0, -100, 120}, {255, -100, 248}, {100, -50, 135}};
  // The rows with a negative amount fit v + (240 - v) * -amount / 200: level 0 at -100 gives 120,
  // level 255 gives 247.5 and rounds to 248, and level 100 at -50 gives 135. With a positive
  // amount 0 and 240 stay in place.
  for (const auto& c : cases) {
    TPicture pic(16, 12);
    pic.Fill(c.level, c.level, c.level);
    pic.Apply(With(&TDetailSettings::Dehaze, c.amount), 1);
    for (int y = 0; y < pic.H; ++y)
      for (int x = 0; x < pic.W; ++x) {
        // ASSERT ends the test at the first wrong pixel instead of reporting up to 192 of them.
        ASSERT_EQ(pic.Px(x, y)[0], c.expected) << int(c.level) << " " << c.amount;
        ASSERT_EQ(pic.Px(x, y)[2], c.expected);
        ASSERT_EQ(pic.Px(x, y)[3], uchar(x * 7 + y));
      }
  }
  // A saturated colour survives: without the split into luma and colour, no channel is rebuilt.
  TPicture red(16, 12);
  red.Fill(0, 0, 255);
  red.Apply(With(&TDetailSettings::Dehaze, 40), 1);
  EXPECT_EQ(red.Px(5, 5)[2], 255);
  EXPECT_EQ(red.Px(5, 5)[0], 0);
}

TEST(ApplyDetail, SharpeningOvershootsAStepWithinItsLimit) {
  TPicture pic(40, 10), flatRed(10, 10);
  for (int y = 0; y < pic.H; ++y)
    for (int x = 0; x < pic.W; ++x)
      pic.SetPx(x, y, x < 20 ? 60 : 180, x < 20 ? 60 : 180, x < 20 ? 60 : 180);
  pic.Apply(With(&TDetailSettings::SharpAmount, 100), 1);
  EXPECT_LT(pic.Px(19, 5)[1], 60);   // darker just before the edge
  EXPECT_GT(pic.Px(20, 5)[1], 180);  // brighter just after it
  EXPECT_EQ(pic.Px(2, 5)[1], 60);    // far from the edge nothing moves
  // Sharpening may add or take at most 80 levels, and one more is allowed for rounding.
  for (int x = 0; x < pic.W; ++x)
    EXPECT_LE(std::abs(pic.Px(x, 5)[1] - (x < 20 ? 60 : 180)), 81);
  // In a flat picture luma equals its blur, so there is nothing to sharpen. The bytes must also
  // survive the way through luma and colour, even at the ends of the range.
  flatRed.Fill(0, 0, 255);
  const auto before = flatRed.Bytes;
  flatRed.Apply(With(&TDetailSettings::SharpAmount, 150), 1);
  EXPECT_EQ(flatRed.Bytes, before);
}

TEST(ApplyDetail, MaskingSparesSmallDifferences) {
  TPicture pic(40, 10);
  // Columns alternate between 98 and 102, so their blur lies near 100 and the differences stay
  // around 2 levels.
  for (int y = 0; y < pic.H; ++y)
    for (int x = 0; x < pic.W; ++x)
      pic.SetPx(x, y, x % 2 ? 102 : 98, x % 2 ? 102 : 98, x % 2 ? 102 : 98);
  const auto before = pic.Bytes;
  TDetailSettings s = With(&TDetailSettings::SharpAmount, 150);
  s.SharpMasking = 50;  // m = 7: differences of 3.5 levels or less stay
  pic.Apply(s, 1);
  EXPECT_EQ(pic.Bytes, before);
}

TEST(ApplyDetail, LumaNoiseStartsAtZoomPointFour) {
  TPicture pic(30, 30);
  pic.Noise(9);
  const auto before = pic.Bytes;
  pic.Apply(With(&TDetailSettings::NoiseLum, 50), 0.3);
  EXPECT_EQ(pic.Bytes, before);
  // The limit itself is included: 0.4 already smooths, 0.3 does not.
  pic.Apply(With(&TDetailSettings::NoiseLum, 50), 0.4);
  EXPECT_NE(pic.Bytes, before);
}

TEST(ApplyDetail, ClarityKeepsBlackAndLimitsChanges) {
  TPicture pic(64, 48);
  pic.Noise(4);
  // Inside the block luma is 0, where the midtone weight is 0. It has to stay black although its
  // noisy surroundings pull the blur upwards.
  for (int y = 20; y < 28; ++y)
    for (int x = 20; x < 28; ++x)
      pic.SetPx(x, y, 0, 0, 0);
  std::vector<float> before;
  for (int y = 0; y < pic.H; ++y)
    for (int x = 0; x < pic.W; ++x)
      before.push_back(pic.Luma(x, y));
  pic.Apply(With(&TDetailSettings::Clarity, 100), 1);
  EXPECT_EQ(pic.Px(24, 24)[0], 0);
  EXPECT_EQ(pic.Px(24, 24)[2], 0);
  for (int y = 0; y < pic.H; ++y)
    for (int x = 0; x < pic.W; ++x)
      EXPECT_LE(std::abs(pic.Luma(x, y) - before[size_t(y) * pic.W + x]), 61.5);
}

TEST(ApplyDetail, ColourNoiseTouchesColourNotLuma) {
  TPicture pic(40, 40);
  pic.Noise(11);
  std::vector<float> before;
  for (int y = 0; y < pic.H; ++y)
    for (int x = 0; x < pic.W; ++x)
      before.push_back(pic.Luma(x, y));
  const auto bytes = pic.Bytes;
  pic.Apply(With(&TDetailSettings::NoiseColor, 100), 1);
  EXPECT_NE(pic.Bytes, bytes);
  for (int y = 0; y < pic.H; ++y)
    for (int x = 0; x < pic.W; ++x) {
      // Only the colour differences are blurred and green is solved to keep luma, so what remains
      // is the rounding of the three bytes.
      EXPECT_NEAR(pic.Luma(x, y), before[size_t(y) * pic.W + x], 1.0);
      EXPECT_EQ(pic.Px(x, y)[3], uchar(x * 7 + y));
    }
}

// Every step alone and in company, on pictures whose widths fall around the vector kernels'
// groups: the pass that keeps no whole planes between its steps must give the bytes of the steps
// run one after the other on whole planes, with the vector kernels and with the plain loops.
TEST(ApplyDetail, GivesTheBytesOfTheStepsRunOneByOne) {
  // The first rows run one step alone, the later ones mix steps so that one works on the result of
  // another, and the last one uses them all.
  const TDetailSettings cases[] = {
      {80, 1, 0, 0, 0, 0, 0, 0},           {150, 2.3, 40, 0, 0, 0, 0, 0},
      {0, 1, 0, 70, 0, 0, 0, 0},           {0, 1, 0, 0, 60, 0, 0, 0},
      {0, 1, 0, 0, 0, -45, 0, 0},          {0, 1, 0, 0, 0, 0, 70, 0},
      {0, 1, 0, 0, 0, 0, 0, 55},           {0, 1, 0, 0, 0, 0, 0, -30},
      {40, 1, 0, 30, 50, 0, 0, 0},         {40, 1, 10, 0, 0, 20, -35, 0},
      {0, 1, 0, 40, 0, 30, 0, 0},          {0, 1, 0, 0, 30, 0, 20, 0},
      {60, 0.5, 0, 65, 100, 100, 100, 100}};
  for (const int w : {5, 33, 71}) {
    TPicture source(w, 29);
    source.Noise(unsigned(w));
    // Even rows become gradients and odd rows keep their noise. At the largest width the gradients
    // reach 160, 135 and 97, well inside a byte.
    for (int y = 0; y < source.H; y += 2)  // smooth stretches too, so that masking has work
      for (int x = 0; x < w; ++x)
        source.SetPx(x, y, uchar(90 + x), uchar(100 + x / 2), uchar(120 - x / 3));
    // 0.15 skips luma noise and brings the lower limits of some blurs into play, while 3.0 goes
    // beyond the zoom range used for colour noise.
    for (const double zoom : {0.15, 1.0, 3.0}) {
      for (size_t c = 0; c < std::size(cases); ++c) {
        TPicture expected = source;
        ReferenceDetail(expected, cases[c], zoom);
        for (const bool vector : {true, false}) {
          // The switch is global and not part of the picture, so it stays as set until the next
          // call.
          SetPlaneRowsAvx2(vector);
          TPicture pic = source;
          pic.Apply(cases[c], zoom);
          // Compares the whole buffer, so alpha and the padding at the end of each row must be
          // untouched too.
          EXPECT_EQ(pic.Bytes, expected.Bytes)
              << "width " << w << ", zoom " << zoom << ", case " << c << (vector ? "" : ", plain");
        }
        // Turned on again so that the next reference run does not use the plain loops left over
        // from the last pass.
        SetPlaneRowsAvx2(true);
      }
    }
  }
}

}  // namespace
