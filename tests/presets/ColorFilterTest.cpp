/*
 * Checks how a colour filter turns into a list of edit changes and what state those changes
 * produce. Solid filters write keys that start with "g.", while graduated filters append a mask
 * and write keys that start with "m" and the new mask's id. The helpers build states and masks,
 * and take a result apart again into its numbers and its masks. Apply returns a new state and
 * leaves the old one as it was, which lets a test apply several lists to one state.
 */
#include "presets/ColorFilter.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/Masks.h"
#include "engine/MasksJson.h"
#include "tests/support/QtPrint.h"

namespace {

// Both ends share x = 0.5, so the gradient runs straight from the top to the bottom value of y.
TMask GradientMask(int id, double top, double bottom, const QString& name = {}) {
  TMask mask = NewMask(id, NewLinearComponent(0.5, top, 0.5, bottom, moAdd));
  mask.Name = name;
  return mask;
}

IEditState StateWith(std::map<QString, double> numbers, const TMasks& masks = {}) {
  TEditChanges changes;
  for (const auto& [key, value] : numbers)
    changes.push_back(TEditChange::Number(key, value));
  // Without masks the state gets no "masks" key at all, so readers fall back to their default
  // text.
  if (!masks.empty()) changes.push_back(TEditChange::Json("masks", MasksToJson(masks)));
  return EmptyEditState()->Apply(changes);
}

// Values of other kinds, such as the masks' JSON, are left out, so masks must be compared
// separately.
std::map<QString, double> NumbersOf(const IEditState& state) {
  std::map<QString, double> numbers;
  for (const auto& [key, value] : state->Values())
    if (value.Kind == evNumber) numbers[key] = value.Num;
  return numbers;
}

// Sizes are asserted before indexing, and each mask must hold exactly one linear, adding
// component, as GradientMask builds it.
void ExpectSameMasks(const TMasks& actual, const TMasks& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    const TMask& a = actual[i];
    const TMask& e = expected[i];
    EXPECT_EQ(a.Id, e.Id);
    EXPECT_EQ(a.Name, e.Name);
    EXPECT_EQ(a.Invert, e.Invert);
    EXPECT_DOUBLE_EQ(a.Density, e.Density);
    ASSERT_EQ(a.Components.size(), 1u);
    const TMaskComponent& c = a.Components[0];
    EXPECT_EQ(c.Kind, mkLinear);
    EXPECT_EQ(c.Op, moAdd);
    EXPECT_DOUBLE_EQ(c.X1, e.Components[0].X1);
    EXPECT_DOUBLE_EQ(c.Y1, e.Components[0].Y1);
    EXPECT_DOUBLE_EQ(c.X2, e.Components[0].X2);
    EXPECT_DOUBLE_EQ(c.Y2, e.Components[0].Y2);
  }
}

TEST(ColorFilter, ApplyTable) {
  // The ids leave a gap at 2. The next graduated filter must take 4, one above the highest id, and
  // not fill the gap.
  const TMasks masks13 = {GradientMask(1, 0.1, 0.2), GradientMask(3, 0.3, 0.4)};
  // A key left behind fails a case, because the after map is complete. In the first case 18
  // replaces -131 instead of being added to it, the old hue of 10 disappears and the exposure
  // stays.
  const struct {
    const char* id;
    IEditState before;
    std::map<QString, double> after;  // every number of the resulting state
    TMasks masksAfter;
  } cases[] = {
      {"w81a",
       StateWith({{"g.filterMired", -131}, {"g.filterHue", 10}, {"g.exposure", 1}}),
       {{"g.filterMired", 18}, {"g.exposure", 1}},
       {}},
      {"flD",
       StateWith({{"g.filterMired", 35}, {"g.filterNd", 1}}),
       {{"g.filterHue", 315}, {"g.filterDensity", 25}},
       {}},
      // Sky filters set the mixer and clear the filter keys; the mixer values are only ever set.
      {"skyLight",
       StateWith({{"g.filterHue", 315}, {"g.filterDensity", 25}, {"g.mixRedSat", 5}}),
       {{"g.mixBlueLum", -22},
        {"g.mixAquaLum", -16},
        {"g.mixBlueSat", 12},
        {"g.mixAquaSat", 8},
        {"g.mixRedSat", 5}},
       {}},
      {"w85",
       StateWith({{"g.mixBlueLum", -22}}),
       {{"g.filterMired", 112}, {"g.mixBlueLum", -22}},
       {}},
      {"nd09hard",
       StateWith({{"m1.exposure", 0.5}}, masks13),
       {{"m1.exposure", 0.5}, {"m4.filterNd", 3}},
       {masks13[0], masks13[1], GradientMask(4, 0.42, 0.50, "ND hard 0.9")}},
      {"skyGrad",
       EmptyEditState(),
       {{"m1.mixBlueLum", -40},
        {"m1.mixAquaLum", -30},
        {"m1.mixBlueSat", 24},
        {"m1.mixAquaSat", 16}},
       {GradientMask(1, 0.18, 0.68, "Sky graduated")}},
      {"tobacco06",
       nullptr,
       {{"m1.filterNd", 1.3}, {"m1.filterHue", 28}, {"m1.filterDensity", 45}},
       {GradientMask(1, 0.30, 0.56, "Tobacco 0.6")}},
      {"Skylight", StateWith({{"g.exposure", 1}}), {{"g.exposure", 1}}, {}},  // no such filter
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // A new mask goes to the end of the list, so the last expected mask supplies the name to ask
    // for.
    const QString maskName = c.masksAfter.empty() ? QString() : c.masksAfter.back().Name;
    const TEditChanges changes = ColorFilterChanges(c.id, c.before, maskName);
    // A null state is allowed and stands for an empty one, as the tobacco06 case shows.
    const IEditState after = (c.before ? c.before : EmptyEditState())->Apply(changes);
    EXPECT_EQ(NumbersOf(after), c.after);
    ExpectSameMasks(MasksFromJson(after->Text("masks", "")), c.masksAfter);
  }
}

TEST(ColorFilter, GraduatedChangeListNamesAllFourKeysOfTheNewMask) {
  const IEditState state = StateWith({}, {GradientMask(1, 0.1, 0.2), GradientMask(3, 0.3, 0.4)});
  const TEditChanges changes = ColorFilterChanges("nd09hard", state, "n");
  // One change for the whole mask list, then one for each of the four filter keys.
  ASSERT_EQ(changes.size(), 5u);
  EXPECT_EQ(changes[0].Key, "masks");
  EXPECT_EQ(changes[0].Value.Kind, evJson);
  const char* keys[] = {"m4.filterMired", "m4.filterHue", "m4.filterDensity", "m4.filterNd"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(changes[size_t(i) + 1].Key, keys[i]);
    // This filter has just a density in Nd, the last key, so the three before it are removals,
    // even though the mask is new.
    EXPECT_EQ(changes[size_t(i) + 1].Remove, i != 3);
  }
}

TEST(ColorFilter, ThirtyTwoMasksStopOnlyGraduatedFilters) {
  TMasks full;
  for (int id = 1; id <= MaxMasks; ++id)
    full.push_back(GradientMask(id, 0.1, 0.2));
  const IEditState state = StateWith({}, full);
  // With the mask list full, a graduated filter gives an empty change list, the same answer as for
  // an unknown id.
  EXPECT_TRUE(ColorFilterChanges("nd06", state, "n").empty());
  EXPECT_TRUE(ColorFilterChanges("nope", state, "n").empty());
  // A solid filter needs no mask and therefore still works on the full state.
  const IEditState solid = state->Apply(ColorFilterChanges("c82b", state, "n"));
  EXPECT_EQ(NumbersOf(solid), (std::map<QString, double>{{"g.filterMired", -32}}));
  // Applying the same graduated filter twice gives two masks.
  const IEditState once = StateWith({})->Apply(ColorFilterChanges("sunset", nullptr, "s"));
  const IEditState twice = once->Apply(ColorFilterChanges("sunset", once, "s"));
  EXPECT_EQ(MasksFromJson(twice->Text("masks", "")).size(), 2u);
  // The second mask got id 2 and its own set of keys, so it does not share those of the first.
  EXPECT_DOUBLE_EQ(twice->Num("m2.filterHue", 0), 24);
}

TEST(ColorFilter, FindAndPseudoPresets) {
  TColorFilterDef def;
  // Ids are case-sensitive: "skylight" and "skyLight" are two filters in different groups.
  EXPECT_TRUE(FindColorFilter("skylight", def));
  EXPECT_EQ(def.Group, "special");
  EXPECT_DOUBLE_EQ(def.Hue, 350);
  EXPECT_TRUE(FindColorFilter("skyLight", def));
  EXPECT_EQ(def.Group, "sky");
  // A failed search resets the definition, so nothing of the filter found before remains in it.
  EXPECT_FALSE(FindColorFilter("Skylight", def));
  EXPECT_TRUE(def.Id.isEmpty());
  EXPECT_EQ(def.Kind, cfSolid);

  const std::vector<TPreset> presets = ColorFilterPresets();
  ASSERT_EQ(presets.size(), size_t(ColorFilterCount));
  // Each group is noted at its first appearance, so the check below fixes the order of the groups.
  QStringList groups;
  for (size_t i = 0; i < presets.size(); ++i) {
    const TPreset& p = presets[i];
    EXPECT_EQ(p.Order, int(i) + 1);
    EXPECT_EQ(p.FilterId, p.Id);
    EXPECT_EQ(p.Name, p.Id);
    EXPECT_EQ(p.NameKey, "filter." + p.Id);
    EXPECT_EQ(p.Category, pcBuiltIn);
    EXPECT_TRUE(p.FileName.isEmpty());
    EXPECT_TRUE(p.Snapshot.Values.empty());
    if (!groups.contains(p.Collection)) groups.append(p.Collection);
  }
  EXPECT_EQ(groups, QStringList({"warm", "cool", "special", "sky", "nd", "color"}));
  EXPECT_EQ(presets[17].Id, "skyGrad");
  EXPECT_EQ(presets[31].Id, "purpleGrad");
}

TEST(ColorFilter, FilterKeysSkipsUnreadableExtraParts) {
  TColorFilterDef def;
  // Together with the hue below this places the cut for zero between 0.0004 and 0.0006.
  def.Nd = 0.0004;  // counts as zero
  def.Hue = 0.0006;
  // Parts are split at semicolons. Those without a key, without an equals sign, or with "x" or
  // "nan" as value are dropped one by one, while 1e1 is read as 10.
  def.Extra = "mixRedLum=5;=3;noEquals;mixBlueLum=x;mixAquaSat=1e1;mixBlueSat=nan";
  const TEditChanges changes = FilterKeys("m7", def);
  QStringList described;
  for (const TEditChange& change : changes)
    described.append(change.Key + (change.Remove ? "-" : "=" + QString::number(change.Value.Num)));
  EXPECT_EQ(described, QStringList({"m7.filterMired-", "m7.filterHue=0.0006", "m7.filterDensity-",
                                    "m7.filterNd-", "m7.mixRedLum=5", "m7.mixAquaSat=10"}));
}

TEST(ColorFilter, PresetChangesRoutesFiltersAndPresets) {
  const IEditState state = StateWith({{"g.contrast", 5}, {"g.exposure", 1}, {"g.vibrance", 3}});
  TPreset preset;
  // The snapshot covers the tone group but has a value for the exposure alone, so the old contrast
  // is cleared. Vibrance lies outside the group and keeps its 3.
  preset.Snapshot = {TEditGroups{}.With(egTone), {{"g.exposure", {evNumber, -1, {}}}}, {}};
  EXPECT_EQ(NumbersOf(state->Apply(PresetChanges(preset, state, "x"))),
            (std::map<QString, double>{{"g.exposure", -1}, {"g.vibrance", 3}}));
  preset.FilterId = "nd03";  // the filter wins over any snapshot
  const IEditState filtered = state->Apply(PresetChanges(preset, state, "Grad"));
  EXPECT_DOUBLE_EQ(filtered->Num("m1.filterNd", 0), 1);
  // The exposure stays at 1 because the snapshot's -1 is not applied when a filter id is set.
  EXPECT_DOUBLE_EQ(filtered->Num("g.exposure", 0), 1);
  EXPECT_EQ(MasksFromJson(filtered->Text("masks", "")).at(0).Name, "Grad");
}

}  // namespace
