/*
 * Checks how edit keys are sorted into groups and how groups of edits are copied from one photo to
 * another. A key's group decides whether SnapshotOf takes it from the source state.
 * SnapshotChanges then compares the snapshot with a target and yields the changes that make the
 * chosen groups match, and applying those completes the paste.
 */
#include "engine/EditGroups.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "engine/EditParams.h"

namespace {

// Gives an empty optional for a key outside the groups, so the table of cases can list refused
// keys next to accepted ones.
std::optional<TEditGroup> GroupOf(const QString& key) {
  TEditGroup group;
  if (!EditGroupOfKey(key, group)) return std::nullopt;
  return group;
}

IEditState State(const TEditChanges& changes) {
  return EmptyEditState()->Apply(changes);
}

TEST(EditGroups, EveryDevelopKeyBelongsToItsGroup) {
  // Each parameter row's section decides its group.
  const std::map<QString, TEditGroup> sectionGroups = {
      {"wb", egWhiteBalance},     {"tone", egTone},     {"presence", egPresence},
      {"color", egColor},         {"filter", egFilter}, {"grain", egGrain},
      {"sharpen", egDetail},      {"noise", egDetail},  {"crop", egGeometry},
      {"perspective", egGeometry}};
  // The map's at() throws for a section it does not list, so a parameter row in a new section
  // fails here until its group is stated.
  for (const auto& table : AllParamTables())
    for (const TEditParamDef& def : table)
      EXPECT_EQ(GroupOf(ParamKey("g", def.Name)), sectionGroups.at(def.SectionId)) << def.Name;

  // A global key must name something known, so g.other is refused. A mask key needs only m, a
  // number and a dot: even m3. and m3.exposure.x belong to the masks. Case matters in both.
  const struct {
    const char* key;
    std::optional<TEditGroup> group;
  } cases[] = {
      {"g.wbKelvin", egWhiteBalance},
      {"g.wbTint", egWhiteBalance},
      {"g.curveLuma", egCurve},
      {"g.curveRgb", egCurve},
      {"g.curveR", egCurve},
      {"g.curveB", egCurve},
      {"g.gradeShadowsHue", egGrading},
      {"g.gradeBlend", egGrading},
      {"g.gradeBalance", egGrading},
      {"g.mixRedHue", egMixer},
      {"g.rot90", egGeometry},
      {"g.flipH", egGeometry},
      {"g.flipV", egGeometry},
      {"g.cropL", egGeometry},
      {"g.cropT", egGeometry},
      {"g.cropR", egGeometry},
      {"g.cropB", egGeometry},
      {"g.cropAspect", egGeometry},
      {"masks", egMasks},
      {"m3.exposure", egMasks},
      {"m12.curveLuma", egMasks},
      {"m3.", egMasks},
      {"redeye", egRedEye},
      {"m3", std::nullopt},
      {"m.exposure", std::nullopt},
      {"mx.exposure", std::nullopt},
      {"M3.exposure", std::nullopt},
      {"G.exposure", std::nullopt},
      {"g.other", std::nullopt},
      {"g.Exposure", std::nullopt},
      {"exposure", std::nullopt},
      {"m3.exposure.x", egMasks},
      {"g.", std::nullopt},
      {"Masks", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GroupOf(c.key), c.group) << c.key;
}

TEST(EditGroups, DefaultSets) {
  // 0x3FF is bits 0 to 9, the ten groups before egGeometry. The preset set 0x3FE is the same
  // without bit 0.
  EXPECT_EQ(DefaultCopyGroups.Bits, 0x3FF);
  for (int g = 0; g < EditGroupCount; ++g)
    EXPECT_EQ(DefaultCopyGroups.Contains(TEditGroup(g)), g < egGeometry) << EditGroupKeys[g];
  EXPECT_EQ(DefaultPresetGroups.Bits, 0x3FE);
  EXPECT_STREQ(EditGroupKeys[egWhiteBalance], "wb");
  EXPECT_STREQ(EditGroupKeys[egRedEye], "redeye");
}

TEST(EditGroups, SnapshotTakesTheChosenGroupsInKeyOrder) {
  const IEditState state =
      State({TEditChange::Number("g.exposure", 1), TEditChange::Number("g.angle", 2),
             TEditChange::Json("masks", "[]"), TEditChange::Number("g.contrast", 3),
             TEditChange::Text("g.other", "x"), TEditChange::Number("m1.exposure", 4)});
  const TEditSnapshot copy = SnapshotOf(state, DefaultCopyGroups, "a.nef");
  EXPECT_EQ(copy.Groups, DefaultCopyGroups);
  EXPECT_EQ(copy.Source, "a.nef");
  // The angle and the masks fall outside the copy set and g.other belongs to no group, which
  // leaves two of the six keys.
  ASSERT_EQ(copy.Values.size(), 2u);
  EXPECT_EQ(copy.Values[0].Key, "g.contrast");
  EXPECT_EQ(copy.Values[1].Key, "g.exposure");
  EXPECT_EQ(copy.Values[1].Value.Num, 1);

  const TEditSnapshot masks = SnapshotOf(state, TEditGroups{}.With(egMasks), "");
  ASSERT_EQ(masks.Values.size(), 2u);
  EXPECT_EQ(masks.Values[0].Key, "m1.exposure");
  EXPECT_EQ(masks.Values[1].Key, "masks");
  EXPECT_EQ(masks.Values[1].Value.Kind, evJson);

  EXPECT_TRUE(SnapshotOf(nullptr, DefaultCopyGroups, "b.nef").Values.empty());
}

TEST(EditGroups, SnapshotChangesReplaceOnlyTheChosenGroups) {
  const TEditGroups tone = TEditGroups{}.With(egTone);
  // Masks are among the chosen groups although the source has none. That absence counts as
  // content: pasting removes the masks of the target.
  const TEditSnapshot snapshot =
      SnapshotOf(State({TEditChange::Number("g.exposure", 1)}), tone.With(egMasks), "");
  const IEditState target =
      State({TEditChange::Number("g.exposure", 2), TEditChange::Number("g.contrast", 3),
             TEditChange::Number("g.vibrance", 4), TEditChange::Json("masks", "[]"),
             TEditChange::Number("g.other", 5)});
  const TEditChanges changes = SnapshotChanges(target, snapshot);
  // The removals come first, then the value to set. Vibrance and g.other lie outside the chosen
  // groups and produce no change.
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_TRUE(changes[0].Remove);
  EXPECT_EQ(changes[0].Key, "g.contrast");
  EXPECT_TRUE(changes[1].Remove);
  EXPECT_EQ(changes[1].Key, "masks");
  EXPECT_FALSE(changes[2].Remove);
  EXPECT_EQ(changes[2].Key, "g.exposure");

  const IEditState pasted = target->Apply(changes);
  EXPECT_EQ(pasted->Keys(), QStringList({"g.exposure", "g.other", "g.vibrance"}));
  EXPECT_EQ(pasted->Num("g.exposure", 0), 1);
  // Pasting again changes nothing.
  EXPECT_EQ(pasted->Apply(SnapshotChanges(pasted, snapshot)), pasted);

  // Without a target there is nothing to remove, so just the stored value remains.
  const TEditChanges setsOnly = SnapshotChanges(nullptr, snapshot);
  ASSERT_EQ(setsOnly.size(), 1u);
  EXPECT_EQ(setsOnly[0].Key, "g.exposure");
}

}  // namespace
