/*
 * Pins down how develop tabs, edit targets and focus strings are turned into one another. A target
 * is either g for the whole photo or m followed by a mask number, and a focus is written as
 * tab/section or as a tab alone. The section tables are also checked against the tabs they refer
 * to.
 */
#include "engine/DevelopTypes.h"

#include <gtest/gtest.h>

namespace {

TEST(DevelopTypes, TargetForTab) {
  // The colour tab ignores the selected mask, and the base tab falls back to g when none is
  // selected.
  EXPECT_EQ(DevelopTargetFor(dtColor, "m2"), "g");
  EXPECT_EQ(DevelopTargetFor(dtBase, "m2"), "m2");
  EXPECT_EQ(DevelopTargetFor(dtBase, ""), "g");
  EXPECT_EQ(DevelopTargetFor(dtMasks, "m2"), "m2");
  EXPECT_EQ(MaskTargetKey(7), "m7");
  EXPECT_EQ(MaskTargetKey(-3), "m-3");
}

TEST(DevelopTypes, MaskIdOfTarget) {
  const struct {
    QString target;
    bool ok;
    int id;
  } cases[] = {{"m12", true, 12},           {"m-3", true, -3},
               {"m+4", true, 4},            {"m0", true, 0},
               {"m2147483647", true, 2147483647}, {"m-2147483648", true, -2147483647 - 1},
               {"m2147483648", false, 0},   {"m99999999999999999999", false, 0},
               {"M12", false, 0},           {"m", false, 0},
               {"mx", false, 0},            {"g", false, 0},
               {"m-", false, 0},            {"m1 ", false, 0},
               {QStringLiteral("m\u0661"), false, 0},  // Arabic-Indic digit one
               {QStringLiteral("m\uFF11"), false, 0},  // full-width digit one
               {"masks", false, 0}};
  for (const auto& c : cases) {
    // Starts at 99 so that a refused target is seen to set the id to 0 and not just to leave it
    // alone.
    int id = 99;
    EXPECT_EQ(MaskIdOfTarget(c.target, id), c.ok) << c.target.toStdString();
    EXPECT_EQ(id, c.id) << c.target.toStdString();
  }
}

TEST(DevelopTypes, TablesAndFocus) {
  int sections[DevelopTabCount] = {};
  for (const TDevelopSectionDef& def : DevelopSectionDefs) ++sections[def.Tab];
  for (int count : sections) EXPECT_GT(count, 0);
  // A tab limited to the whole photo cannot also follow the selected target.
  for (int tab = 0; tab < DevelopTabCount; ++tab)
    EXPECT_FALSE(DevelopTabGlobalOnly[tab] && DevelopTabUsesTarget[tab]);

  TDevelopTab tab = dtBase;
  EXPECT_TRUE(DevelopTabOfId("geometry", tab));
  EXPECT_EQ(tab, dtGeometry);
  EXPECT_FALSE(DevelopTabOfId("Geometry", tab));
  EXPECT_EQ(DevelopFocus(dtBase, "tone"), "base/tone");
  QString tabId, sectionId;
  SplitFocus("geometry/crop", tabId, sectionId);
  EXPECT_EQ(tabId, "geometry");
  EXPECT_EQ(sectionId, "crop");
  SplitFocus("masks", tabId, sectionId);
  EXPECT_EQ(tabId, "masks");
  EXPECT_TRUE(sectionId.isEmpty());
}

}  // namespace
