/*
 * Checks the parameter tables row by row: names must be unique, ranges must contain their
 * defaults, and the section must exist on the row's tab. The builders of edit keys and label keys
 * are tested alongside.
 */
#include "engine/EditParams.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

TEST(EditParams, EveryRowIsConsistent) {
  QSet<QString> names;
  for (const auto& table : AllParamTables()) {
    for (const TEditParamDef& def : table) {
      SCOPED_TRACE(def.Name);
      EXPECT_FALSE(names.contains(def.Name)) << "duplicate name";
      names.insert(def.Name);
      EXPECT_LT(def.Min, def.Max);
      EXPECT_GE(def.Default, def.Min);
      EXPECT_LE(def.Default, def.Max);
      EXPECT_GT(def.Step, 0);
      EXPECT_GE(def.Decimals, 0);
      // The two track values are either both set or both left at 0.
      EXPECT_EQ(def.TrackFrom == 0, def.TrackTo == 0);
      // The row's section exists and lies on the row's tab.
      bool found = false;
      for (const TDevelopSectionDef& section : DevelopSectionDefs)
        found = found || (section.Tab == def.Tab && QLatin1String(section.Id) == def.SectionId);
      EXPECT_TRUE(found) << def.SectionId;
      // The lookup must return the table's own row, so addresses are compared.
      EXPECT_EQ(FindParamDef(def.Name), &def);
    }
  }
  // Adding or removing a parameter means changing this count.
  EXPECT_EQ(names.size(), 27);
  EXPECT_EQ(FindParamDef("nothing"), nullptr);
}

TEST(EditParams, KeysAndDefaults) {
  EXPECT_EQ(ParamKey("g", "exposure"), "g.exposure");
  EXPECT_EQ(ParamKey("m3", "exposure"), "m3.exposure");
  EXPECT_EQ(ParamLabelKey("grainSize"), "develop.param.grainSize");
  EXPECT_EQ(FindParamDef("grainSize")->Default, 25);
  EXPECT_EQ(FindParamDef("sharpRadius")->Default, 1);
}

}  // namespace
