/*
 * Holds the interpreter to the looks it describes: each test builds a look, has it fill a
 * description, then runs the same pixel, position and zoom through ProcessAt and InterpretGpuDesc.
 * Random global looks must agree to the bit, while the fixed global and masked cases allow a small
 * tolerance. A failure therefore means that the description, the look or the interpreter has
 * drifted from the others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/DevelopLook.h"
#include "engine/MaskedLook.h"
#include "engine/MasksJson.h"
#include "tests/engine/GpuLookInterpreter.h"
#include "tests/engine/LookFixtures.h"

namespace {

TEditChange Num(const char* key, double value) {
  return TEditChange::Number(key, value);
}

// Curves are passed as text holding a JSON list of points.
TEditChange Curve(const char* key, const char* points) {
  return TEditChange::Text(key, points);
}

struct TCase {
  const char* Name;
  TEditChanges Changes;
};

// Pixels across the range a look meets: black, tiny, negative, greys, colours, and above 1.
std::vector<std::array<float, 3>> Pixels() {
  std::vector<std::array<float, 3>> px = {
      {0, 0, 0}, {1e-6f, 0, 0},      {-0.05f, 0.2f, 0.1f}, {0.18f, 0.18f, 0.18f},
      {1, 1, 1}, {3.5f, 2.0f, 1.2f}, {0.02f, 0.01f, 0.3f}};
  // Multiplying modulo primes scatters sixty colours without a random source, so pixel numbers in
  // failure messages stay the same between runs. Red can reach 1.25 and green about 1.07, which
  // covers values above 1.
  for (int i = 0; i < 60; ++i)
    px.push_back({float((i * 37) % 101) / 80.0f, float((i * 53) % 97) / 90.0f,
                  float((i * 71) % 89) / 100.0f});
  return px;
}

}  // namespace

// On the processor the interpreter computes every step as ProcessAt does, so over random looks and
// pixels, greys and near-greys included, the two agree to the last bit.
TEST(GpuLookInterpreter, AgreesWithProcessAtToTheBit) {
  TRandom rnd;
  int looks = 0;
  while (looks < 150) {
    const IDevelopLook look = CreateLook(RandomSettings(rnd));
    // Settings that change nothing give no look. They are not counted, so the loop ends after 150
    // looks that really do something.
    if (!look) continue;
    ++looks;
    TGpuLookDesc desc;
    // The cast is to a reference, so a look that does not implement TGpuLook throws and fails the
    // test instead of being passed over.
    ASSERT_TRUE(dynamic_cast<const TGpuLook&>(*look).GpuDescribe(desc));
    for (int i = 0; i < 2000; ++i) {
      float in[3] = {Channel(rnd), Channel(rnd), Channel(rnd)};
      // One pixel in five is made grey to within a percent, which aims at branches such as the
      // mixer's early exit at low saturation.
      if (rnd.Chance(0.2)) in[1] = in[2] = in[0] * float(rnd.Uniform(0.99, 1.01));
      // Positions run below zero as well, since grain depends on where the pixel lies.
      const float x = float(rnd.Uniform(-100, 7000)), y = float(rnd.Uniform(-100, 5000));
      const float zoom = rnd.Chance(0.7) ? 1 : float(rnd.Uniform(0, 3));
      float r = in[0], g = in[1], b = in[2];
      look->ProcessAt(x, y, r, g, b, zoom);
      // Both sides change their arguments in place, so each starts from its own copy of the input.
      float ir = in[0], ig = in[1], ib = in[2];
      InterpretGpuDesc(desc, x, y, zoom, ir, ig, ib);
      ASSERT_TRUE(SameBits(r, ir) && SameBits(g, ig) && SameBits(b, ib))
          << "look " << looks << ", pixel " << in[0] << " " << in[1] << " " << in[2] << ": " << r
          << " " << g << " " << b << " against " << ir << " " << ig << " " << ib;
    }
  }
}

TEST(GpuLookInterpreter, GivesTheSamePixelsAsProcessAt) {
  const TCase cases[] = {
      {"exposure", {Num("g.exposure", 1.3)}},
      {"white balance and filter",
       {Num("g.wbKelvin", 7200), Num("g.wbTint", -20), Num("g.temperature", 30), Num("g.tint", 15),
        Num("g.filterMired", -40), Num("g.filterDensity", 35), Num("g.filterHue", 210),
        Num("g.filterNd", 0.5)}},
      {"tone",
       {Num("g.contrast", 60), Num("g.highlights", -70), Num("g.shadows", 55), Num("g.whites", 30),
        Num("g.blacks", -40)}},
      {"blacks lift", {Num("g.blacks", 100), Num("g.contrast", -100)}},
      {"colour", {Num("g.saturation", 35), Num("g.vibrance", -60)}},
      {"curves",
       {Curve("g.curveLuma", "[[0,0.05],[0.4,0.5],[1,0.95]]"),
        Curve("g.curveRgb", "[[0,0],[0.5,0.6],[1,1]]"),
        Curve("g.curveB", "[[0,0.1],[0.7,0.6],[1,1]]")}},
      {"mixer",
       {Num("g.mixRedHue", 40), Num("g.mixOrangeSat", -50), Num("g.mixBlueLum", 70),
        Num("g.mixGreenHue", -80), Num("g.mixAquaSat", 90), Num("g.mixMagentaLum", -30)}},
      {"grading",
       {Num("g.gradeShadowsHue", 220), Num("g.gradeShadowsSat", 60), Num("g.gradeMidtonesLum", -25),
        Num("g.gradeHighlightsHue", 45), Num("g.gradeHighlightsSat", 40),
        Num("g.gradeGlobalSat", 10), Num("g.gradeBlend", 90), Num("g.gradeBalance", -30)}},
      {"grain", {Num("g.grainAmount", 70), Num("g.grainSize", 60)}},
      {"everything",
       {Num("g.exposure", -0.4), Num("g.temperature", -20), Num("g.contrast", 25),
        Num("g.shadows", 40), Num("g.vibrance", 30), Curve("g.curveR", "[[0,0],[0.5,0.55],[1,1]]"),
        Num("g.mixYellowHue", 30), Num("g.mixPurpleSat", 45), Num("g.gradeHighlightsSat", 30),
        Num("g.gradeHighlightsHue", 200), Num("g.grainAmount", 40), Num("g.grainSize", 0)}},
  };
  const auto pixels = Pixels();
  const float zooms[] = {1, 0.15f, 3};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The white balance case sets wbKelvin and wbTint, so the look is given a shot white balance
    // along with them.
    const TWhiteBalanceInfo shot{true, 5200, 4};
    const IDevelopLook look =
        CreateLook(LookSettingsFromState(EmptyEditState()->Apply(c.Changes), "g", {}, shot));
    ASSERT_NE(look, nullptr);
    TGpuLookDesc desc;
    desc.Why = grError;  // describing clears what was there
    ASSERT_TRUE(dynamic_cast<const TGpuLook&>(*look).GpuDescribe(desc));
    EXPECT_EQ(desc.Why, grNone);
    for (size_t i = 0; i < pixels.size(); ++i) {
      // Position and zoom change with the pixel: number 5 lies at about (28.5, 963.75) and uses
      // zoom 3. Cycling three zooms exercises the grain at more than one scale.
      const float x = 13.7f * float(i) - 40, y = 1000.25f - 7.3f * float(i);
      const float zoom = zooms[i % 3];
      float r = pixels[i][0], g = pixels[i][1], b = pixels[i][2];
      look->ProcessAt(x, y, r, g, b, zoom);
      float gr = pixels[i][0], gg = pixels[i][1], gb = pixels[i][2];
      InterpretGpuDesc(desc, x, y, zoom, gr, gg, gb);
      EXPECT_NEAR(gr, r, 1e-5) << "pixel " << i;
      EXPECT_NEAR(gg, g, 1e-5) << "pixel " << i;
      EXPECT_NEAR(gb, b, 1e-5) << "pixel " << i;
    }
  }
}

// Runs the shared mask fixtures over a 600 by 400 frame. The tolerance is 2e-5, twice that of the
// global cases, because blending by mask strength adds further rounding.
TEST(GpuLookInterpreter, GivesTheSamePixelsAsTheMaskedLook) {
  const auto pixels = Pixels();
  const float zooms[] = {1, 0.15f, 3};
  for (const TLookCase& c : MaskedLookCases()) {
    SCOPED_TRACE(c.Name);
    const IDevelopLook look = CreateLookWithMasks(EmptyEditState()->Apply(c.Changes), {}, 600, 400,
                                                  TWhiteBalanceInfo{}, 1);
    // Makes sure the fixture really produced a masked look; a plain one could pass the comparison
    // below without testing any mask.
    ASSERT_NE(dynamic_cast<const TMaskedLook*>(look.get()), nullptr);
    TGpuLookDesc desc;
    ASSERT_TRUE(dynamic_cast<const TGpuLook&>(*look).GpuDescribe(desc));
    int masked = 0;
    // The 31 by 21 grid covers x from -5 to about 604 and y from -3 to about 399, so points just
    // outside the frame are tested too.
    for (int gy = 0; gy < 21; ++gy)
      for (int gx = 0; gx < 31; ++gx) {
        const size_t i = size_t(gy * 31 + gx) % pixels.size();
        const float x = float(gx) * 20.3f - 5, y = float(gy) * 20.1f - 3, zoom = zooms[i % 3];
        float r = pixels[i][0], g = pixels[i][1], b = pixels[i][2];
        look->ProcessAt(x, y, r, g, b, zoom);
        float gr = pixels[i][0], gg = pixels[i][1], gb = pixels[i][2];
        InterpretGpuDesc(desc, x, y, zoom, gr, gg, gb);
        ASSERT_NEAR(gr, r, 2e-5) << x << ", " << y;
        ASSERT_NEAR(gg, g, 2e-5) << x << ", " << y;
        ASSERT_NEAR(gb, b, 2e-5) << x << ", " << y;
        float pr = pixels[i][0], pg = pixels[i][1], pb = pixels[i][2];
        // Process gets no position, so a result that differs from ProcessAt shows that the place
        // in the frame mattered. Without this count, masks that select nothing would pass
        // unnoticed.
        look->Process(pr, pg, pb);
        masked += pr != r || pg != g || pb != b;
      }
    EXPECT_GT(masked, 20);  // the masks act on a good part of the frame
  }
}
