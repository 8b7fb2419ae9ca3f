#include <gtest/gtest.h>

#include "engine/EditParams.h"
#include "engine/EditState.h"

TEST(ClampedNum, AbsentOtherKindOrOutOfRange) {
  const IEditState state = EmptyEditState()->Apply(
      {TEditChange::Number("g.exposure", 9), TEditChange::Number("g.contrast", -30),
       TEditChange::Text("g.blacks", "12"), TEditChange::Number("m2.grainSize", -4)});
  const struct {
    const char* Target;
    const char* Name;
    double Expected;
  } cases[] = {{"g", "exposure", 5},    // clamped to the row's range
               {"g", "contrast", -30},  // within range
               {"g", "blacks", 0},      // a text is no number: the default
               {"g", "grainSize", 25},  // absent: the default
               {"m2", "grainSize", 0},  // per target
               {"m2", "exposure", 0}};
  for (const auto& c : cases) {
    const TEditParamDef* def = FindParamDef(c.Name);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(ParamValue(state.get(), c.Target, *def), c.Expected) << c.Target << "." << c.Name;
  }
  EXPECT_EQ(ParamValue(nullptr, "g", *FindParamDef("grainSize")), 25);
  // The default is taken as it is, even outside the range: only stored numbers are clamped.
  EXPECT_EQ(ClampedNum(state.get(), "g.wbKelvin", 1800, 2000, 25000), 1800);
  EXPECT_EQ(ClampedNum(state.get(), "g.exposure", 0, -1, 1), 1);
}
