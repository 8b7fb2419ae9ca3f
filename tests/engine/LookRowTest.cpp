/*
 * Holds the row-at-a-time way of developing pixels against the one-pixel way, which serves as the
 * reference. Each test builds a look and passes it to ExpectRowsMatch, which runs the comparison
 * with AVX-512 steps allowed and then disallowed. Inputs come from a seeded TRandom passed by
 * reference, so a failure repeats as long as the order of draws is unchanged. The last test checks
 * the base class's own row loop instead.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/DevelopLook.h"
#include "engine/LookRowsAvx2.h"
#include "engine/MaskedLook.h"
#include "tests/engine/LookFixtures.h"

namespace {

const float RowZooms[] = {0.05f, 0.3f, 1, 4};

// Rows of 1 to 67 pixels and one across several of the masked look's blocks, with channels of
// every kind and positions over and around a 600 x 400 photo: ProcessRow must give each pixel
// exactly what ProcessAt gives it, with and without the processor's AVX-512 steps.
void ExpectRowsMatchOnce(const TLook& look, TRandom& rnd) {
  // Lengths grow by random steps of 1 to 5, so that over the runs rows end at many different
  // offsets within a vector.
  std::vector<int> lengths;
  for (int n = 1; n <= 67; n += 1 + int(rnd.Next() % 5))
    lengths.push_back(n);
  lengths.push_back(600);
  for (const float zoom : RowZooms)
    for (const int n : lengths) {
      const size_t size = static_cast<size_t>(n);
      std::vector<float> x(size), y(size), r(size), g(size), b(size);
      // The range reaches 20 beyond the photo's height of 400 on both sides, so a plain row can
      // also lie wholly outside it.
      const float row = float(rnd.Uniform(-20, 420));
      for (size_t k = 0; k < size_t(n); ++k) {
        // A plain row, or scattered points as a geometry gives them.
        x[k] = n == 600 ? float(k) + 0.5f : float(rnd.Uniform(-20, 620));
        y[k] = n == 600 ? row : float(rnd.Uniform(-20, 420));
        r[k] = Channel(rnd), g[k] = Channel(rnd), b[k] = Channel(rnd);
      }
      // ProcessRow overwrites its channels, so it works on copies; the untouched inputs are needed
      // for ProcessAt and for the failure message.
      std::vector<float> rr = r, rg = g, rb = b;
      look.ProcessRow(x.data(), y.data(), rr.data(), rg.data(), rb.data(), n, zoom);
      for (size_t k = 0; k < size_t(n); ++k) {
        float pr = r[k], pg = g[k], pb = b[k];
        look.ProcessAt(x[k], y[k], pr, pg, pb, zoom);
        // Equality is by bits, not within a tolerance, so -0 and 0 differ while two NaNs match. A
        // failed assertion leaves only this function, and the caller still restores the AVX-512
        // setting.
        ASSERT_TRUE(SameBits(rr[k], pr) && SameBits(rg[k], pg) && SameBits(rb[k], pb))
            << "zoom " << zoom << ", row of " << n << ", pixel " << k << " (" << r[k] << ", "
            << g[k] << ", " << b[k] << ") at " << x[k] << ", " << y[k] << ": row gives " << rr[k]
            << ", " << rg[k] << ", " << rb[k] << ", pixel " << pr << ", " << pg << ", " << pb;
      }
    }
}

void ExpectRowsMatch(const TLook& look, TRandom& rnd) {
  for (const bool avx512 : {true, false}) {
    SCOPED_TRACE(avx512 ? "AVX-512 if any" : "no AVX-512");
    SetLookRowsAvx512(avx512);
    ExpectRowsMatchOnce(look, rnd);
  }
  // The setting outlasts the call, so it is switched back on for whatever runs next.
  SetLookRowsAvx512(true);
}

TEditChange Num(const char* key, double value) {
  return TEditChange::Number(key, value);
}

// Starts from an empty edit state, so only the given changes shape the look; their keys carry the
// "g" prefix that is read here.
IDevelopLook GlobalLook(const TEditChanges& changes) {
  return CreateLook(LookSettingsFromState(EmptyEditState()->Apply(changes), "g", {}));
}

}  // namespace

TEST(LookRow, EachStageAloneAndAllTogether) {
  // Most sets touch a single stage, so the traced name points to the stage whose row version
  // differs.
  const TLookCase cases[] = {
      {"gains", {Num("g.exposure", 0.8), Num("g.temperature", 20)}},
      {"tone", {Num("g.contrast", 50), Num("g.highlights", -60), Num("g.blacks", 30)}},
      {"saturation and vibrance", {Num("g.saturation", 40), Num("g.vibrance", -30)}},
      {"luma curve", {TEditChange::Text("g.curveLuma", "[[0,0.1],[0.4,0.6],[1,0.9]]")}},
      {"channel curves",
       {TEditChange::Text("g.curveRgb", "[[0,0],[0.5,0.6],[1,1]]"),
        TEditChange::Text("g.curveB", "[[0,0.2],[1,0.8]]")}},
      {"one channel curve", {TEditChange::Text("g.curveG", "[[0,0],[0.5,0.4],[1,1]]")}},
      {"mixer", {Num("g.mixBlueLum", -60), Num("g.mixRedHue", 40), Num("g.mixAquaSat", 70)}},
      {"grading",
       {Num("g.gradeShadowsHue", 200), Num("g.gradeShadowsSat", 60), Num("g.gradeGlobalLum", 20)}},
      {"grain", {Num("g.grainAmount", 70), Num("g.grainSize", 5)}},
      {"everything",
       {Num("g.exposure", -0.4), Num("g.contrast", 30), Num("g.vibrance", 25),
        TEditChange::Text("g.curveLuma", "[[0,0],[0.5,0.55],[1,1]]"),
        TEditChange::Text("g.curveG", "[[0,0],[0.5,0.45],[1,1]]"), Num("g.mixGreenHue", 30),
        Num("g.gradeHighlightsSat", 40), Num("g.grainAmount", 30)}},
  };
  TRandom rnd(11);
  for (const TLookCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const IDevelopLook look = GlobalLook(c.Changes);
    // Stops before the dereference below if no look was made.
    ASSERT_TRUE(look);
    ExpectRowsMatch(*look, rnd);
  }
}

TEST(LookRow, RandomGlobalLooks) {
  TRandom rnd(12);
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    // Built straight from the settings, without edit keys, so that NaN, infinite and far
    // out-of-range slider values reach the look too.
    ExpectRowsMatch(TDevelopLook(RandomSettings(rnd)), rnd);
  }
}

TEST(LookRow, MaskedLooks) {
  TRandom rnd(13);
  for (const TLookCase& c : MaskedLookCases()) {
    SCOPED_TRACE(c.Name);
    // No mask in the cases has the number 0, so each case runs once with no mask shown and once
    // with mask 1 shown.
    for (const int shown : {0, 1}) {
      const IDevelopLook look = CreateLookWithMasks(EmptyEditState()->Apply(c.Changes), {}, 600,
                                                    400, TWhiteBalanceInfo{}, shown);
      // Makes sure the masked code is what gets compared; a null look fails here as well, since
      // the cast of null is null.
      ASSERT_NE(dynamic_cast<const TMaskedLook*>(look.get()), nullptr);
      ExpectRowsMatch(*look, rnd);
    }
  }
}

// A look of its own that only overrides ProcessAt gets the row call by the loop.
TEST(LookRow, TheDefaultRowCallsProcessAtPerPixel) {
  class TScale final : public TLook {
   public:
    // Differs from ProcessAt on purpose: with the zero inputs below it would leave zeros, so a row
    // loop that called it would fail the checks.
    void Process(float& r, float& g, float& b) const override { r *= 2, g *= 3, b *= 4; }
    void ProcessAt(float x, float y, float& r, float& g, float& b, float zoom) const override {
      // Puts the arguments into the channels, so the results show which position and zoom each
      // pixel was given.
      r = x, g = y, b = zoom;
    }
  };
  const float x[] = {1, 2}, y[] = {3, 4};
  float r[] = {0, 0}, g[] = {0, 0}, b[] = {0, 0};
  TScale().ProcessRow(x, y, r, g, b, 2, 0.5f);
  // Pixel 1 must receive x[1] = 2 and y[1] = 4, which shows that the loop advances through both
  // position arrays.
  EXPECT_EQ(r[1], 2);
  EXPECT_EQ(g[1], 4);
  EXPECT_EQ(b[0], 0.5f);
}
