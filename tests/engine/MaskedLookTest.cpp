/*
 * Checks what a look made of a global look, masked local looks and a red-eye stage does to single
 * pixels, and what it hands to the GPU. Edit changes become a state, the state becomes a look, and
 * its output is compared with the same stages run by hand. The order under test is fixed: masks
 * judge the incoming pixel, the global look runs first, each mask then blends in its own look by
 * its strength, and red eye comes last. The brush tests share one cache of rasterized maps, so
 * they clear it before and after to stay independent of other tests.
 */
#include "engine/MaskedLook.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/MasksJson.h"

namespace {

// Masks and red-eye spots are placed in fractions of this size while ProcessAt takes pixels, so
// the x values in the tests depend on it: fraction 0.2 is pixel 120, 0.8 is pixel 480.
constexpr int W = 600, H = 400;

// The part of a key before the dot picks the look it belongs to: "g" is the global look, "m1" the
// local look of the mask with id 1. CreateLookFromState takes the same prefix without the dot.
TEditChange Num(const QString& key, double value) {
  return TEditChange::Number(key, value);
}

// Masks enter the state as text, so a look sees their numbers as the writer rounded them, not the
// doubles set in a test.
TEditChange MasksValue(const TMasks& masks) {
  return TEditChange::Json(MasksKey, MasksToJson(masks));
}

IEditState State(const TEditChanges& changes) {
  return EmptyEditState()->Apply(changes);
}

// With the defaults nothing is disabled and no mask is shown, as ids start at 1. The result may be
// null, or a plain global look without any mask parts.
IDevelopLook Build(const IEditState& state, const QStringList& disabled = {}, int shown = 0,
                   int w = W, int h = H) {
  return CreateLookWithMasks(state, disabled, w, h, TWhiteBalanceInfo{}, shown);
}

// Gives null both for a null look and for one that is not masked. The pointer is borrowed, so the
// look has to outlive it.
const TMaskedLook* Masked(const IDevelopLook& look) {
  return dynamic_cast<const TMaskedLook*>(look.get());
}

// Full strength left of x = 120, none right of x = 360.
TMask LeftMask(int id) {
  return NewMask(id, NewLinearComponent(0.2, 0.5, 0.6, 0.5, moAdd));
}

// One spot at (480, 200), where LeftMask has no effect.
const char* RedEyeText = R"([{"x":0.8,"y":0.5,"r":0.05}])";

}  // namespace

TEST(MaskedLook, BuildsTheGlobalLookItselfWhenNothingElseTakesPart) {
  EXPECT_EQ(Build(nullptr), nullptr);
  EXPECT_EQ(Build(EmptyEditState()), nullptr);
  const TEditChange exposure = Num("g.exposure", 1);
  const TEditChange redEye = TEditChange::Json(RedEyeKey, RedEyeText);
  TMask empty = LeftMask(2);
  empty.Components.clear();
  struct TCase {
    const char* Name;
    TEditChanges Changes;
    QStringList Disabled;
    int Shown;
    int Width;
    bool Wrapped;
    int Parts;
  };
  // Each row gives the expected type and the number of mask parts. A mask counts only if it has
  // components and either a local look or the shown flag; red eye alone also forces the wrapper,
  // with 0 parts. Width 0 leaves nothing to place masks or spots on, so even a shown mask with
  // settings and red eye fall back to the plain global look. In the last row "tone" takes away the
  // contrast, the only local setting, and the global saturation keeps the look from being null.
  const TCase cases[] = {
      {"global only", {exposure}, {}, 0, W, false, 0},
      {"a mask with default local settings",
       {exposure, MasksValue({LeftMask(1)})},
       {},
       0,
       W,
       false,
       0},
      {"that mask shown", {exposure, MasksValue({LeftMask(1)})}, {}, 1, W, true, 1},
      {"a shown mask without components",
       {exposure, MasksValue({empty}), Num("m2.exposure", 1)},
       {},
       2,
       W,
       false,
       0},
      {"a mask with local settings",
       {MasksValue({LeftMask(1)}), Num("m1.exposure", 1)},
       {},
       0,
       W,
       true,
       1},
      {"native width 0",
       {exposure, redEye, MasksValue({LeftMask(1)}), Num("m1.exposure", 1)},
       {},
       1,
       0,
       false,
       0},
      {"red eye", {exposure, redEye}, {}, 0, W, true, 0},
      {"red eye switched off", {exposure, redEye}, {"redeye"}, 0, W, false, 0},
      {"the mask's only section switched off",
       {Num("g.saturation", 20), MasksValue({LeftMask(1)}), Num("m1.contrast", 40)},
       {"tone"},
       0,
       W,
       false,
       0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const IDevelopLook look = Build(State(c.Changes), c.Disabled, c.Shown, c.Width);
    ASSERT_NE(look, nullptr);
    const TMaskedLook* masked = Masked(look);
    ASSERT_EQ(masked != nullptr, c.Wrapped);
    if (!masked) {
      EXPECT_NE(dynamic_cast<const TDevelopLook*>(look.get()), nullptr);
      continue;
    }
    EXPECT_EQ(int(masked->Parts().size()), c.Parts);
  }
  // A shown mask without local settings takes part only to be tinted; masks keep their order.
  const IDevelopLook look =
      Build(State({MasksValue({LeftMask(3), LeftMask(1)}), Num("m1.exposure", 1)}), {}, 3);
  ASSERT_NE(Masked(look), nullptr);
  ASSERT_EQ(Masked(look)->Parts().size(), 2u);
  // There is no "g." setting, so the global look is null. The first part has no look either, so
  // code that walks the parts must accept both.
  EXPECT_EQ(Masked(look)->Global(), nullptr);
  EXPECT_TRUE(Masked(look)->Parts()[0].Show);
  EXPECT_EQ(Masked(look)->Parts()[0].Look, nullptr);
  EXPECT_FALSE(Masked(look)->Parts()[1].Show);
  EXPECT_NE(Masked(look)->Parts()[1].Look, nullptr);
}

TEST(MaskedLook, EachMaskBlendsItsLookByItsStrength) {
  const IEditState state =
      State({Num("g.contrast", 30), Num("g.saturation", 20), MasksValue({LeftMask(1)}),
             Num("m1.exposure", 1.5), Num("m1.temperature", 40)});
  const IDevelopLook look = Build(state);
  const IDevelopLook global = CreateLookFromState(state, "g", {});
  const IDevelopLook local = CreateLookFromState(state, "m1", {});
  ASSERT_TRUE(look && global && local);
  // The strength comes from the look's own evaluator, so this test pins down the blending and not
  // the shape of the gradient.
  const TMaskEvaluator& evaluator = Masked(look)->Parts().at(0).Evaluator;
  for (const float x : {50.0f, 200.0f, 240.0f, 330.0f, 500.0f}) {
    float r = 0.3f, g = 0.2f, b = 0.1f;
    look->ProcessAt(x, 100, r, g, b);
    float er = 0.3f, eg = 0.2f, eb = 0.1f;
    global->ProcessAt(x, 100, er, eg, eb);
    // The local look starts from the global result, not from the incoming pixel, and the strength
    // mixes between these two.
    float lr = er, lg = eg, lb = eb;
    local->ProcessAt(x, 100, lr, lg, lb);
    const float s = evaluator.Value(x, 100);
    EXPECT_NEAR(r, er + (lr - er) * s, 1e-6) << x;
    EXPECT_NEAR(g, eg + (lg - eg) * s, 1e-6) << x;
    EXPECT_NEAR(b, eb + (lb - eb) * s, 1e-6) << x;
    if (x < 120) {
      EXPECT_FLOAT_EQ(r, lr);  // strength 1 replaces the pixel by the local look's result
    }
  }
  // Process is the global look alone.
  float r = 0.3f, g = 0.2f, b = 0.1f, gr = r, gg = g, gb = b;
  // Process gets no position, so no mask can be evaluated there.
  look->Process(r, g, b);
  global->Process(gr, gg, gb);
  EXPECT_EQ(r, gr);
  EXPECT_EQ(b, gb);

  // A strength of exactly 0.001 leaves the pixel alone.
  TMask faint = LeftMask(1);
  faint.Density = 0.001;
  const IDevelopLook weak = Build(State({MasksValue({faint}), Num("m1.exposure", 3)}));
  // Exact equality makes sure the threshold itself is hit: density 0.001 times full strength at x
  // = 10. The large exposure would show if the local look were applied.
  ASSERT_EQ(Masked(weak)->Parts().at(0).Evaluator.Value(10, 10), 0.001f);
  float wr = 0.3f, wg = 0.2f, wb = 0.1f;
  weak->ProcessAt(10, 10, wr, wg, wb);
  EXPECT_EQ(wr, 0.3f);
  EXPECT_EQ(wg, 0.2f);
  weak->Process(wr, wg, wb);  // no global look: nothing
  EXPECT_EQ(wb, 0.1f);
}

TEST(MaskedLook, ShownMaskIsTintedRed) {
  const IDevelopLook look = Build(State({MasksValue({LeftMask(1)})}), {}, 1);
  struct TCase {
    float X, R, G, B, ER, EG, EB;
  };
  // The tint moves the pixel towards pure red by 0.4 times the strength. White at strength 1 has
  // green 1 - 0.4 = 0.6, at strength 0.5 it is 1 - 0.2 = 0.8, and black at strength 1 gets red
  // 0.4. At x = 500 the strength is 0 and nothing changes.
  const TCase cases[] = {
      {10, 1, 1, 1, 1, 0.6f, 0.6f},  // strength 1
      {10, 0, 0, 0, 0.4f, 0, 0},
      {240, 1, 1, 1, 1, 0.8f, 0.8f},  // strength 0.5
      {500, 0.2f, 0.3f, 0.4f, 0.2f, 0.3f, 0.4f},
  };
  for (const TCase& c : cases) {
    float r = c.R, g = c.G, b = c.B;
    look->ProcessAt(c.X, 200, r, g, b);
    EXPECT_NEAR(r, c.ER, 1e-6) << c.X;
    EXPECT_NEAR(g, c.EG, 1e-6) << c.X;
    EXPECT_NEAR(b, c.EB, 1e-6) << c.X;
  }
}

TEST(MaskedLook, MasksSelectByTheIncomingPixel) {
  // The global look takes every colour out; a colour mask on the pixel's hue with a minimum
  // saturation still picks it, because it sees the pixel before the global look.
  const float pr = 0.5f, pg = 0.12f, pb = 0.08f;
  double hue, sat;
  PixelHueSat(pr, pg, pb, hue, sat);
  ASSERT_GT(sat, 0.5);
  TMask color = NewMask(1, NewColorComponent(hue, 10, 0.3, 0.5, moAdd));
  TMask dark = NewMask(2, NewLuminosityComponent(0, 0.2, 0, moAdd));  // the pixel is brighter
  const IEditState state =
      State({Num("g.saturation", -100), Num("g.exposure", -4), MasksValue({color, dark}),
             Num("m1.exposure", 1), Num("m2.exposure", -1)});
  const IDevelopLook look = Build(state);
  float r = pr, g = pg, b = pb;
  look->ProcessAt(5, 5, r, g, b);
  // The expected chain is the global look and then m1 at full strength. It has no m2 step: the
  // mask for luminosity 0 to 0.2 must ignore this pixel, whatever the global exposure of -4 makes
  // of it.
  float er = pr, eg = pg, eb = pb;
  CreateLookFromState(state, "g", {})->ProcessAt(5, 5, er, eg, eb);
  double globalHue, globalSat;
  PixelHueSat(er, eg, eb, globalHue, globalSat);
  ASSERT_LT(globalSat, 0.3);  // after the global look the colour mask would not pick it
  CreateLookFromState(state, "m1", {})->ProcessAt(5, 5, er, eg, eb);
  EXPECT_NEAR(r, er, 1e-6);
  EXPECT_NEAR(g, eg, 1e-6);
  EXPECT_NEAR(b, eb, 1e-6);
}

TEST(MaskedLook, RenderZoomReachesEveryMaskLookAndRedEyeComesLast) {
  const IEditState state =
      State({Num("g.exposure", 0.5), MasksValue({LeftMask(1)}), Num("m1.grainAmount", 80),
             Num("m1.grainSize", 60), TEditChange::Json(RedEyeKey, RedEyeText)});
  const IDevelopLook look = Build(state);
  const IDevelopLook global = CreateLookFromState(state, "g", {});
  const IDevelopLook local = CreateLookFromState(state, "m1", {});
  float previous = -1;
  for (const float zoom : {1.0f, 0.05f}) {
    float r = 0.2f, g = 0.2f, b = 0.2f;
    // At x = 37.3 the mask has full strength and the red-eye spot is far away, so the expected
    // value is simply global, then local, both with the same zoom.
    look->ProcessAt(37.3f, 81.9f, r, g, b, zoom);
    float er = 0.2f, eg = 0.2f, eb = 0.2f;
    global->ProcessAt(37.3f, 81.9f, er, eg, eb, zoom);
    local->ProcessAt(37.3f, 81.9f, er, eg, eb, zoom);
    EXPECT_FLOAT_EQ(r, er) << zoom;
    // The start value -1 lets the first round pass; the second compares zoom 0.05 with zoom 1 and
    // fails if the zoom is lost on the way.
    EXPECT_NE(r, previous);  // grain is weaker far out
    previous = r;
  }
  // At the red-eye spot a red pixel is corrected after the global look.
  float r = 0.4f, g = 0.05f, b = 0.05f;
  look->ProcessAt(480, 200, r, g, b);
  float er = 0.4f, eg = 0.05f, eb = 0.05f;
  global->ProcessAt(480, 200, er, eg, eb);
  CreateRedEyeStage(RedEyeFromJson(RedEyeText), W, H)->ProcessAt(480, 200, er, eg, eb);
  // Guards the test itself: red must really fall from 0.4 to below 0.1, or the comparison would
  // also hold without any correction.
  ASSERT_LT(er, 0.1f);
  EXPECT_EQ(r, er);
  EXPECT_EQ(g, eg);
}

TEST(MaskedLook, DescribesItselfWholeForTheGpu) {
  // No global look, a shown mask without local settings, a local look, and five red-eye spots.
  QString spots = "[";
  for (int i = 0; i < 5; ++i)
    spots +=
        QString(i ? "," : "") + R"({"x":0.)" + QString::number(i + 1) + R"(,"y":0.5,"r":0.02})";
  spots += "]";
  const IDevelopLook look =
      Build(State({MasksValue({LeftMask(1), LeftMask(2)}), Num("m2.contrast", 50),
                   TEditChange::Json(RedEyeKey, spots)}),
            {}, 1);
  TGpuLookDesc desc;
  // Set to a failure first, so the check below proves that a successful description resets it.
  desc.Why = grError;
  ASSERT_TRUE(Masked(look)->GpuDescribe(desc));
  EXPECT_EQ(desc.Why, grNone);
  EXPECT_EQ(desc.GlobalLook, -1);
  ASSERT_EQ(desc.Looks.size(), 1u);
  ASSERT_EQ(desc.Masks.size(), 2u);
  EXPECT_EQ(desc.Masks[0].LookIndex, -1);
  EXPECT_EQ(desc.Masks[0].Flags, GpuMaskShow);
  EXPECT_EQ(desc.Masks[1].LookIndex, 0);
  EXPECT_EQ(desc.Masks[1].Flags, 0);
  // Tone tables and red-eye data share one array. The single local look fills the first GpuLutSize
  // floats, and the five spots follow with GpuRedEyeFloats each.
  EXPECT_EQ(desc.RedEyeOffset, GpuLutSize);  // behind the local look's tone table
  EXPECT_EQ(desc.RedEyeCount, 5);
  EXPECT_EQ(desc.Luts.size(), size_t(GpuLutSize + 5 * GpuRedEyeFloats));

  // A masked look cannot be added to another description.
  int index = 7;
  EXPECT_FALSE(Masked(look)->GpuAddLook(desc, index));
  EXPECT_EQ(index, -1);

  // A 33rd mask is too many.
  std::vector<TMaskedLook::TMaskPart> parts;
  for (int i = 0; i < 33; ++i)
    parts.push_back({TMaskEvaluator(LeftMask(i + 1), W, H, {}), nullptr, true});
  const TMaskedLook many(CreateLookFromState(State({Num("g.exposure", 1)}), "g", {}), parts,
                         nullptr);
  EXPECT_FALSE(many.GpuDescribe(desc));
  EXPECT_EQ(desc.Why, grTooMuch);
  // Exactly 32 masks still fit.
  parts.pop_back();
  EXPECT_TRUE(TMaskedLook(nullptr, parts, nullptr).GpuDescribe(desc));
}

TEST(MaskedLook, MapDataOfAllMasksIsLimitedToSixteenMillionFloats) {
  // Empty brush maps of 1280 x 1250 native pixels hold 1,600,000 floats each.
  BrushCacheClear();
  // The strokes are removed again because only the map's size matters. Each mask gets five such
  // components, so two masks need 10 x 1,600,000 = 16,000,000 floats, which is just allowed. Equal
  // maps are counted separately; the eleventh brings 17,600,000 and is refused.
  TMaskComponent brush = NewBrushComponent(NewBrushStroke(bsCircle, 0.1, 0, false, 0, 0), moAdd);
  brush.Strokes.clear();
  TMask a = NewMask(1, brush), b = NewMask(2, brush);
  for (int i = 1; i < 5; ++i)
    a.Components.push_back(brush), b.Components.push_back(brush);
  const TEditChanges local = {Num("m1.exposure", 1), Num("m2.exposure", 1)};
  TEditChanges exact = local;
  exact.push_back(MasksValue({a, b}));
  TGpuLookDesc desc;
  ASSERT_TRUE(Masked(Build(State(exact), {}, 0, 1280, 1250))->GpuDescribe(desc));
  EXPECT_EQ(desc.MapData.size(), size_t(GpuMaxMapFloats));
  b.Components.push_back(brush);
  TEditChanges over = local;
  over.push_back(MasksValue({a, b}));
  EXPECT_FALSE(Masked(Build(State(over), {}, 0, 1280, 1250))->GpuDescribe(desc));
  EXPECT_EQ(desc.Why, grTooMuch);
  BrushCacheClear();
}

// Looks are built on several threads at once while a stroke grows; they share the brush cache,
// and every look must see exactly the map of its own strokes. Run under ThreadSanitizer by
// scripts/sanitize.
TEST(MaskedLook, ConcurrentBuildsShareTheBrushCache) {
  BrushCacheClear();
  constexpr int Steps = 12;
  TBrushStroke first = NewBrushStroke(bsCircle, 0.04, 0.5, false, 0.1, 0.2);
  TBrushStroke growing = NewBrushStroke(bsSquare, 0.02, 0.3, false, 0.2, 0.8);
  std::vector<IEditState> states;
  std::vector<std::vector<float>> expected;
  for (int i = 0; i < Steps; ++i) {
    // The first point added repeats the start (0.2, 0.8); the last is (0.75, 0.36). Every state
    // copies the stroke as it is at that step, so later growth does not reach earlier states.
    growing.Points.push_back(0.2 + 0.05 * i);
    growing.Points.push_back(0.8 - 0.04 * i);
    TMaskComponent brush = NewBrushComponent(first, moAdd);
    brush.Strokes.push_back(growing);
    TMask mask = NewMask(1, brush);
    mask.Components.push_back(NewBrushComponent(growing, moSubtract));
    states.push_back(
        State({MasksValue({mask, LeftMask(2)}), Num("m1.exposure", 1), Num("m2.exposure", -1)}));
    // The strokes as stored, with their numbers rounded.
    const TMasks stored = MasksFromJson(MasksToJson({mask}));
    // The map is copied here, before any thread starts, so the threads only read it.
    expected.push_back(*RasterBrush(stored.at(0).Components.at(0).Strokes, W, H, {}).Data);
  }
  std::vector<std::thread> threads;
  // One counter per thread: each thread writes only its own, and they are read after the joins, so
  // no lock is needed.
  std::vector<int> wrong(6, 0);
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      // Each thread walks the strokes at its own pace, some backwards.
      for (int round = 0; round < 3; ++round)
        for (int k = 0; k < Steps; ++k) {
          const int i = (t % 2 == 0) ? k : Steps - 1 - k;
          const IDevelopLook look = Build(states[size_t(i)]);
          const TMaskEvaluator& e = Masked(look)->Parts().at(0).Evaluator;
          if (*e.Parts().at(0).Map != expected[size_t(i)]) ++wrong[size_t(t)];
        }
    });
  for (std::thread& thread : threads)
    thread.join();
  for (int t = 0; t < 6; ++t)
    EXPECT_EQ(wrong[size_t(t)], 0) << "thread " << t;
  // The 12 steps ask for 24 different maps, two brush components each, so this bound holds only if
  // the cache drops old entries.
  EXPECT_LE(BrushCacheCount(), 9);
  BrushCacheClear();
}
