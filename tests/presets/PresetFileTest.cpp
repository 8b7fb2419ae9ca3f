/*
 * Pins down the preset file format in both directions: the exact bytes written, and what the
 * reader accepts, drops or rounds. The disk tests write through InstallBuiltInPresets or
 * CreatePreset, compare the bytes, and expect LoadPresets to give back an equal preset.
 * PresetFromText and PresetToText cover the same format without files. A refused file is simply
 * absent from the list, so the reader table counts what is listed.
 */
#include <gtest/gtest.h>

#include <limits>

#include "presets/BuiltInPresets.h"
#include "presets/Presets.h"
#include "tests/presets/PresetTestKit.h"

namespace {

using TPresetFile = TPresetsTest;

TEST_F(TPresetFile, BuiltInFilesAreByteExactAndReadBackEqual) {
  // Whole numbers in edit end in .0, while order and the curve's end points are written plain; the
  // byte comparison holds both forms. Groups do not limit edit: portrait has no group and still
  // writes five values.
  const struct {
    // Index into the built-in presets and into the loaded list alike. The order in the file is one
    // higher: cinematic is row 4 with order 5.
    int row;
    const char* relative;
    const char* text;
  } cases[] = {
      {4, "built-in/Classics/cinematic.kvpreset", R"({
  "format": 1,
  "name": "cinematic",
  "nameKey": "preset.builtin.cinematic",
  "order": 5,
  "groups": [
    "curve",
    "grading"
  ],
  "edit": {
    "g.contrast": 12.0,
    "g.curveLuma": [
      [
        0,
        0.02
      ],
      [
        0.3,
        0.27
      ],
      [
        0.7,
        0.73
      ],
      [
        1,
        0.98
      ]
    ],
    "g.gradeHighlightsHue": 38.0,
    "g.gradeHighlightsSat": 26.0,
    "g.gradeShadowsHue": 195.0,
    "g.gradeShadowsSat": 32.0,
    "g.saturation": -6.0
  }
})"},
      // No groups: the empty array stands over two lines.
      {5, "built-in/Classics/portrait.kvpreset", R"({
  "format": 1,
  "name": "portrait",
  "nameKey": "preset.builtin.portrait",
  "order": 6,
  "groups": [
  ],
  "edit": {
    "g.clarity": -8.0,
    "g.highlights": -12.0,
    "g.shadows": 10.0,
    "g.texture": -18.0,
    "g.vibrance": 8.0
  }
})"},
  };
  // The files must be installed before they can be listed. The size is asserted because the loop
  // indexes listed by row.
  InstallBuiltInPresets();
  const std::vector<TPreset> listed = LoadPresets(pcBuiltIn);
  ASSERT_EQ(listed.size(), size_t(BuiltInPresetCount));
  for (const auto& c : cases) {
    const TPreset preset = PresetOf(c.row);
    EXPECT_EQ(preset.FileName, PresetPath(c.relative));
    // The literals have plain line feeds, the files CR LF.
    EXPECT_EQ(ReadFile(preset.FileName), CrLf(c.text)) << c.relative;
    ExpectSamePreset(listed[size_t(c.row)], preset);
  }
}

TEST_F(TPresetFile, ImportedPresetKeepsAccentsAndEscapesControlCharacters) {
  TEditSnapshot snapshot;
  snapshot.Groups = TEditGroups{}.With(egTone);
  snapshot.Values = {{"g.contrast", {evNumber, 20, {}}}, {"g.exposure", {evNumber, 0.35, {}}}};
  // 7 is the converted count and 2 the approximated one, as the JSON below shows.
  const TPresetImportInfo info{"Lightroom", 7, 2, {"lensBlur", "vignette"}};
  const QString name = QStringLiteral(" Caf\u00e9\tnoir\u0001bis ");
  const TPreset made =
      CreatePreset(QStringLiteral("Film Pack"), name, "pack.lrtemplate", snapshot, info);

  EXPECT_EQ(made.FileName,
            PresetPath(QStringLiteral("imported/Film Pack/Caf\u00e9-noir-bis.kvpreset")));
  EXPECT_EQ(made.Id, QStringLiteral("Caf\u00e9-noir-bis"));
  EXPECT_EQ(made.Name, QStringLiteral("Caf\u00e9\tnoir\u0001bis"));
  // The tab as \t, U+0001 as \u0001 (written as it is it would not be JSON, and the file would
  // vanish from the list), the accented letter as UTF-8.
  EXPECT_EQ(ReadFile(made.FileName), CrLf(R"({
  "format": 1,
  "name": "Caf)"
                                          "\xC3\xA9"
                                          R"(\tnoir\u0001bis",
  "source": "pack.lrtemplate",
  "groups": [
    "tone"
  ],
  "import": {
    "format": "Lightroom",
    "converted": 7,
    "approximated": 2,
    "ignored": [
      "lensBlur",
      "vignette"
    ]
  },
  "edit": {
    "g.contrast": 20.0,
    "g.exposure": 0.35
  }
})"));
  const std::vector<TPreset> listed = LoadPresets(pcImported);
  ASSERT_EQ(listed.size(), 1u);
  ExpectSamePreset(listed[0], made);
}

TEST_F(TPresetFile, ReaderTable) {
  // Only a numeric format refuses a file here: 2 and 1.5 do, a missing one or one given as text
  // does not. edit has to be an object. name may be missing or of the wrong type as long as
  // nameKey has text; Name is then the id, which comes from the file name.
  const struct {
    const char* text;
    bool listed;
    const char* name;  // expected Name when listed
  } cases[] = {
      {R"({"format": 2, "name": "a", "edit": {}})", false, ""},
      {R"({"format": 1.5, "name": "a", "edit": {}})", false, ""},
      {R"({"format": 1, "name": "a", "edit": {}})", true, "a"},
      {R"({"name": "no format", "edit": {}})", true, "no format"},
      {R"({"format": "2", "name": "format as text", "edit": {}})", true, "format as text"},
      {R"({"name": "no edit"})", false, ""},
      {R"({"name": "edit array", "edit": []})", false, ""},
      {R"({"name": "edit text", "edit": "x"})", false, ""},
      {R"({"edit": {}})", false, ""},
      {R"({"name": "", "nameKey": "", "edit": {}})", false, ""},
      {R"({"nameKey": "preset.builtin.vivid", "edit": {}})", true, "case"},  // Name = the id
      {R"({"name": 5, "nameKey": "k", "edit": {}})", true, "case"},
      {R"(["name", "edit"])", false, ""},
      {R"({"name": "a", "edit": {})", false, ""},
      {"\xEF\xBB\xBF{\"name\": \"bom\", \"edit\": {}}", true, "bom"},
      {"{\"name\": \"caf\xE9\", \"edit\": {}}", true,
       "caf\xEF\xBF\xBD"},                                   // Latin-1 byte read as UTF-8
      {"{\"name\": \"nul\x01\", \"edit\": {}}", false, ""},  // a raw control character is no JSON
      {"", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Leaves the file written next as the only one LoadPresets can find.
    QDir(PresetsFolder()).removeRecursively();
    WriteFile(PresetPath("custom/case.kvpreset"), c.text);
    const std::vector<TPreset> listed = LoadPresets(pcCustom);
    // Has to stop the test on a mismatch, since listed[0] is read below.
    ASSERT_EQ(listed.size(), c.listed ? 1u : 0u);
    if (c.listed) {
      // The expected names are UTF-8 bytes. EF BF BD is U+FFFD, which replaces the invalid byte
      // E9.
      EXPECT_EQ(listed[0].Name, QString::fromUtf8(c.name));
      EXPECT_EQ(listed[0].Id, QStringLiteral("case"));
      EXPECT_EQ(listed[0].Category, pcCustom);
      EXPECT_TRUE(listed[0].Snapshot.Values.empty());
    }
  }
}

TEST_F(TPresetFile, EditKeepsGroupedKeysAndGroupsMatchExactly) {
  TPreset preset;
  // Bad entries are dropped one by one, and the rest of the preset survives. TONE, foo and 3 are
  // no groups, as names match by exact case, and 7 is no ignored name. 3.5 rounds to 4, its even
  // neighbour, and -1e20 is clamped to the smallest 32-bit integer. 1e999 is too large for a
  // double.
  ASSERT_TRUE(PresetFromText(QStringLiteral(R"({
    "name": "mixed", "source": "x.xmp", "order": 2.5,
    "groups": ["tone", "TONE", "foo", 3, "masks"],
    "import": {"format": "Camera Raw", "converted": 3.5, "approximated": -1e20,
               "ignored": ["grain", 7, "toneCurve"]},
    "edit": {"x.y": 1, "m1.exposure": 0.5, "g.exposure": 1, "masks": [{"id": 1}],
             "g.unknown": 4, "g.flag": true, "g.big": 1e999}})"),
                             pcImported, preset));
  EXPECT_EQ(preset.Category, pcImported);
  EXPECT_EQ(preset.Source, "x.xmp");
  EXPECT_EQ(preset.Order, 2);  // halves to the even neighbour
  EXPECT_EQ(preset.Snapshot.Groups, TEditGroups{}.With(egTone).With(egMasks));
  EXPECT_EQ(preset.Import.Format, "Camera Raw");
  EXPECT_EQ(preset.Import.Converted, 4);
  EXPECT_EQ(preset.Import.Approximated, std::numeric_limits<qint32>::min());
  EXPECT_EQ(preset.Import.Ignored, QStringList({"grain", "toneCurve"}));
  QStringList keys;
  for (const TSnapshotValue& value : preset.Snapshot.Values)
    keys.append(value.Key);
  // Ordinal order; x.y and g.unknown belong to no group, the flag and the infinity are no values.
  EXPECT_EQ(keys, QStringList({"g.exposure", "m1.exposure", "masks"}));
  // Index 2 is masks, because the digit in m1 sorts before the letter a. Its array is kept as
  // JSON.
  EXPECT_EQ(preset.Snapshot.Values[2].Value.Kind, evJson);

  // "import" is read only as an object, "groups" only as an array.
  ASSERT_TRUE(PresetFromText(R"({"name": "n", "groups": "tone", "import": [1], "edit": {}})",
                             pcCustom, preset));
  // preset still held the first result, so the empty groups and format show that each parse starts
  // afresh.
  EXPECT_EQ(preset.Snapshot.Groups, TEditGroups{});
  EXPECT_TRUE(preset.Import.Format.isEmpty());
}

TEST_F(TPresetFile, OrderIsWrittenForBuiltInPresetsOnly) {
  TPreset preset;
  preset.Name = "n";
  preset.Order = 9;
  // Only Category changes between the passes, so it alone decides whether the order is written.
  for (TPresetCategory category : {pcBuiltIn, pcCustom, pcImported}) {
    preset.Category = category;
    const QString text = PresetToText(preset);
    EXPECT_EQ(text.contains("\"order\": 9"), category == pcBuiltIn);
    TPreset read;
    // Always read as pcCustom: the reader takes an order for that category too, so 9 comes back
    // whenever the text holds it, and 0 otherwise.
    ASSERT_TRUE(PresetFromText(text, pcCustom, read));
    EXPECT_EQ(read.Order, category == pcBuiltIn ? 9 : 0);
  }
}

}  // namespace
