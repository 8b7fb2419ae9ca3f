/*
 * Runs the preset store against real files: a test makes presets with CreatePreset or writes raw
 * files below the presets folder, then checks what the listing calls return and what is left on
 * disk. The fixture clears that folder before and after each test of the store, so a test can
 * count on exactly the files it made. Raw files serve for layouts the test builds by hand, such as
 * built-in presets, stray extensions, links and pipes. Two tables, for file stems and for taken
 * names, loop over their cases and print the name that failed.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "core/KelvoError.h"
#include "presets/Presets.h"
#include "tests/presets/PresetTestKit.h"

namespace {

using TPresetStore = TPresetsTest;

// A snapshot of the tone group with one number; giving each preset a different number lets a later
// comparison tell which one was read back.
TEditSnapshot ToneSnapshot(double exposure) {
  return TEditSnapshot{TEditGroups{}.With(egTone), {{"g.exposure", {evNumber, exposure, {}}}}, {}};
}

// Reduces a listing to its ids in listing order, so one comparison checks both which presets came
// back and their order.
QStringList Ids(const std::vector<TPreset>& presets) {
  QStringList ids;
  for (const TPreset& preset : presets)
    ids.append(preset.Id);
  return ids;
}

TEST(FileStem, Table) {
  const QString smile = QStringLiteral("\U0001F600");  // one character, two UTF-16 units
  // The cases pin the order of the steps. Outer blanks go and each forbidden character becomes one
  // hyphen, so " a/b:c? " gives "a-b-c-". Full stops at the end go before the cut to 60 units and
  // blanks are trimmed again after it: 59 letters and ". b" are cut to 59 letters and a full stop,
  // which stays. A name with nothing left becomes "preset".
  const struct {
    QString name;
    QString stem;
  } cases[] = {
      {" a/b:c? ", "a-b-c-"},
      {"...", "preset"},
      {"", "preset"},
      {" \t ", "preset"},
      {"x. ", "x"},
      {"Warm?", "Warm-"},
      {"Warm*", "Warm-"},
      {"q\"<>|\\", "q-----"},
      {"a\tb\nc", "a-b-c"},
      {"..", "preset"},
      {"v1.0.", "v1.0"},
      {QString(70, 'a'), QString(60, 'a')},
      {QString(59, 'a') + " " + QString(10, 'b'), QString(59, 'a')},  // trimmed after the cut
      {QString(60, 'a') + ".", QString(60, 'a')},
      {QString(59, 'a') + ". b", QString(59, 'a') + "."},  // no second removal of full stops
      // The pair that the 60th unit would split goes whole; one that fits stays.
      {QString(59, 'a') + smile + "bc", QString(59, 'a')},
      {QString(58, 'a') + smile + "bc", QString(58, 'a') + smile},
      {"Caf\u00e9 \u00e0 Paris", "Caf\u00e9 \u00e0 Paris"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FileStem(c.name), c.stem) << c.name.toStdString();
}

// All three names come to the stem "Warm-", two by replacing a character and one by trimming, so
// the ids must differ by number alone.
TEST_F(TPresetStore, MakingTakesTheFirstFreeNumber) {
  const TPreset first = CreatePreset(pcCustom, "Warm?", "", ToneSnapshot(1));
  const TPreset second = CreatePreset(pcCustom, "Warm*", "", ToneSnapshot(2));
  const TPreset third = CreatePreset(pcCustom, "  Warm-  ", "", ToneSnapshot(3));
  EXPECT_EQ(first.FileName, PresetPath("custom/Warm-.kvpreset"));
  EXPECT_EQ(QStringList({first.Id, second.Id, third.Id}),
            QStringList({"Warm-", "Warm- (2)", "Warm- (3)"}));
  EXPECT_EQ(third.Name, "Warm-");
  EXPECT_TRUE(third.Collection.isEmpty());

  // Deleting the first preset frees the plain stem while (2) and (3) still exist. The next one
  // must take that gap and not become (4).
  DeletePreset(first);
  const TPreset again = CreatePreset(pcCustom, "Warm/", "", ToneSnapshot(4));
  EXPECT_EQ(again.Id, "Warm-");
  EXPECT_EQ(again.FileName, PresetPath("custom/Warm-.kvpreset"));
  const std::vector<TPreset> listed = LoadPresets(pcCustom);
  ASSERT_EQ(listed.size(), 3u);
  // Compares the preset that CreatePreset returned with the one read back from disk, so the two
  // must agree in every field.
  for (const TPreset& preset : listed)
    if (preset.Id == "Warm-") ExpectSamePreset(preset, again);
}

TEST_F(TPresetStore, MakingRaisesWhenTheFolderCannotBeMade) {
  // A regular file already holds the name "custom", so no folder can be made there.
  WriteFile(PresetPath("custom"), "a file where the folder belongs");
  EXPECT_THROW(CreatePreset(pcCustom, "x", "", ToneSnapshot(1)), EInOutError);
}

TEST_F(TPresetStore, RenameAndUpdateRewriteTheFileInPlace) {
  TPreset preset = CreatePreset(pcCustom, "Old name", "", ToneSnapshot(1));
  // Kept from before the calls, because both of them take the preset itself and may change it.
  const QString file = preset.FileName;
  RenamePreset(preset, "  New name ");
  UpdatePreset(preset, ToneSnapshot(-2));
  EXPECT_EQ(preset.FileName, file);
  // The id still comes from the first name: after a rename the shown name and the file name
  // differ, and whatever refers to the id stays valid.
  EXPECT_EQ(preset.Id, "Old name");
  const std::vector<TPreset> listed = LoadPresets(pcCustom);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].Name, "New name");
  EXPECT_EQ(listed[0].Snapshot.Values.at(0).Value.Num, -2);
  // The caller's preset must have been brought up to date too, not just the file.
  ExpectSamePreset(listed[0], preset);
}

TEST_F(TPresetStore, RefusalsCarryFixedTexts) {
  TPreset imported = CreatePreset("Pack", "p", "p.xmp", ToneSnapshot(1), {"Camera Raw", 1, 0, {}});
  // Filled in by hand with only a category and a path, which is enough for the refusals checked
  // here.
  TPreset builtIn;
  builtIn.Category = pcBuiltIn;
  builtIn.FileName = PresetPath("built-in/C/b.kvpreset");
  WriteFile(builtIn.FileName, "{}");
  // The bytes before the refused calls; the comparison at the end shows that a refusal leaves the
  // file as it was.
  const QByteArray before = ReadFile(imported.FileName);
  for (TPreset* preset : {&imported, &builtIn}) {
    // Caught by hand because the text matters as well as the type. ADD_FAILURE reports a call that
    // did not raise and lets the loop go on.
    try {
      RenamePreset(*preset, "other");
      ADD_FAILURE() << "renamed";
    } catch (const EInvalidOperation& e) {
      EXPECT_EQ(e.Message(), "Only a custom preset can be changed");
    }
    EXPECT_THROW(UpdatePreset(*preset, {}), EInvalidOperation);
  }
  try {
    DeletePreset(builtIn);
    ADD_FAILURE() << "deleted";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "A built-in preset cannot be deleted");
  }
  EXPECT_EQ(ReadFile(imported.FileName), before);
  EXPECT_TRUE(QFileInfo::exists(builtIn.FileName));
  // The two rights are separate: an imported preset can be deleted but not changed.
  EXPECT_TRUE(PresetIsDeletable(imported));
  EXPECT_FALSE(PresetIsEditable(imported));
}

TEST_F(TPresetStore, ListingOrder) {
  // Imported: by collection, then by name, a to z taken as A to Z ("_" sorts after the letters).
  CreatePreset("b pack", "zeta", "", {}, {});
  CreatePreset("B2", "x", "", {}, {});
  CreatePreset("a pack", "Beta", "", {}, {});
  CreatePreset("a pack", "alpha", "", {}, {});
  CreatePreset("a pack", "_under", "", {}, {});
  // A file directly in the imported folder has an empty collection, which sorts before every named
  // one.
  WriteFile(PresetPath("imported/loose.kvpreset"), R"({"name": "loose", "edit": {}})");
  // Not listed: another extension in any letter case, a sub-folder of a collection.
  WriteFile(PresetPath("imported/a pack/UPPER.KVPRESET"), R"({"name": "upper", "edit": {}})");
  WriteFile(PresetPath("imported/a pack/deep/d.kvpreset"), R"({"name": "deep", "edit": {}})");
  const std::vector<TPreset> imported = LoadPresets(pcImported);
  QStringList names, collections;
  for (const TPreset& preset : imported) {
    names.append(preset.Name);
    collections.append(preset.Collection);
  }
  // With letters folded to capitals, "_" comes after Z, so "_under" follows "Beta". Likewise "b
  // pack" comes before "B2", because a space sorts before a digit.
  EXPECT_EQ(names, QStringList({"loose", "alpha", "Beta", "_under", "zeta", "x"}));
  EXPECT_EQ(collections, QStringList({"", "a pack", "a pack", "a pack", "b pack", "B2"}));
  EXPECT_EQ(SubFolders(pcImported), QStringList({"a pack", "b pack", "B2"}));

  // Built-in: by order, then by id; custom presets ignore sub-folders.
  WriteFile(PresetPath("built-in/Z/late.kvpreset"), R"({"name": "l", "order": 1, "edit": {}})");
  // This file and the next differ only in letter case, so the test needs a file system that tells
  // them apart.
  WriteFile(PresetPath("built-in/A/b.kvpreset"), R"({"name": "b", "order": 2, "edit": {}})");
  WriteFile(PresetPath("built-in/A/B.kvpreset"), R"({"name": "B", "order": 1, "edit": {}})");
  WriteFile(PresetPath("built-in/first.kvpreset"), R"({"name": "f", "order": 0, "edit": {}})");
  // Order 0 puts "first" ahead; "B" and "late" share order 1 and fall back to their ids, although
  // they lie in different folders; "b" has order 2. The ids are the file stems, not the names in
  // the files.
  EXPECT_EQ(Ids(LoadPresets(pcBuiltIn)), QStringList({"first", "B", "late", "b"}));
  WriteFile(PresetPath("custom/sub/s.kvpreset"), R"({"name": "s", "edit": {}})");
  EXPECT_TRUE(LoadPresets(pcCustom).empty());

  // With the whole presets folder gone, listing must give empty results and not raise.
  QDir(PresetsFolder()).removeRecursively();
  EXPECT_TRUE(LoadPresets(pcImported).empty());
  EXPECT_TRUE(SubFolders(pcImported).isEmpty());
}

TEST_F(TPresetStore, CustomNameTakenFoldsOnlyAToZ) {
  const TPreset preset = CreatePreset(pcCustom, "Caf\u00e9 Warm", "", {});
  // The second field names a preset to leave out of the check, so that a preset may keep its own
  // name when renamed. A lower-case copy of the id matches no preset, and the name then counts as
  // taken.
  const struct {
    QString name;
    QString exceptId;
    bool taken;
  } cases[] = {
      {"caf\u00e9 warm", "", true},
      {"  CAF\u00e9 WARM\t", "other", true},
      {"CAF\u00c9 WARM", "", false},  // only a to z fold
      {"caf\u00e9 warm", preset.Id, false},
      {"caf\u00e9 warm", preset.Id.toLower(), true},  // ids compare exactly
      {"Cafe Warm", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CustomNameTaken(c.name, c.exceptId), c.taken) << c.name.toStdString();
}

TEST_F(TPresetStore, DeletingTheLastPresetOfACollectionRemovesIt) {
  const TPreset a = CreatePreset("Pack", "a", "", {}, {});
  const TPreset b = CreatePreset("Pack", "b", "", {}, {});
  const QString folder = PresetPath("imported/Pack");
  DeletePreset(a);
  EXPECT_TRUE(QFileInfo(folder).isDir());
  DeletePreset(b);
  EXPECT_FALSE(QFileInfo::exists(folder));
  DeletePreset(b);  // a file already gone is no failure

  // The custom folder is no collection, so it stays even when its last preset goes.
  const TPreset c = CreatePreset(pcCustom, "c", "", {});
  DeletePreset(c);
  EXPECT_TRUE(QFileInfo(PresetPath("custom")).isDir());
}

// The counterpart to deleting a file that is already gone: here something is still at the path and
// cannot be removed, so the call must raise.
TEST_F(TPresetStore, DeleteFailureIsReported) {
  TPreset preset = CreatePreset(pcCustom, "c", "", {});
  QFile::remove(preset.FileName);
  QDir().mkpath(preset.FileName + "/inside");  // a folder where the file was cannot be unlinked
  EXPECT_THROW(DeletePreset(preset), EInOutError);
}

TEST_F(TPresetStore, DeleteCollectionTakesOnlyOnePlainFolder) {
  CreatePreset("Pack", "a", "", {}, {});
  WriteFile(PresetPath("custom/keep.kvpreset"), R"({"name": "keep", "edit": {}})");
  // On this file system a backslash is an ordinary character, so the folder really exists and its
  // name must still be refused.
  WriteFile(PresetPath("imported/a\\b/x.kvpreset"), R"({"name": "x", "edit": {}})");
  // Followed as paths, ".." and "../custom" would reach outside the imported folder and "Pack/.."
  // would be that folder itself. Each call must do nothing and raise nothing.
  for (const char* name : {"", ".", "..", "a\\b", "../custom", "Pack/..", "c:", "Missing"})
    DeleteCollection(name);
  EXPECT_TRUE(QFileInfo::exists(PresetPath("custom/keep.kvpreset")));
  EXPECT_TRUE(QFileInfo::exists(PresetPath("imported/a\\b/x.kvpreset")));
  // Pack must outlive all the refused names, or the deletion by its plain name below would prove
  // nothing.
  EXPECT_TRUE(QFileInfo(PresetPath("imported/Pack")).isDir());
  DeleteCollection("Pack");
  EXPECT_FALSE(QFileInfo::exists(PresetPath("imported/Pack")));
}

TEST_F(TPresetStore, DeleteCollectionRemovesLinksNeverWhatTheyPointTo) {
  QTemporaryDir outside;
  const QString outsideFile = outside.filePath("precious.kvpreset");
  WriteFile(outsideFile, R"({"name": "precious", "edit": {}})");
  WriteFile(outside.filePath("sub/deep.txt"), "keep");

  CreatePreset("Pack", "a", "", {}, {});
  const QString pack = PresetPath("imported/Pack");
  // ASSERT, because without the links the checks below would pass without testing anything.
  ASSERT_EQ(
      ::symlink(outside.path().toUtf8().constData(), (pack + "/dir-link").toUtf8().constData()), 0);
  ASSERT_EQ(::symlink(outsideFile.toUtf8().constData(),
                      (pack + "/file-link.kvpreset").toUtf8().constData()),
            0);
  // A collection that is itself a link to a folder outside.
  ASSERT_EQ(::symlink(outside.path().toUtf8().constData(),
                      PresetPath("imported/Linked").toUtf8().constData()),
            0);

  DeleteCollection("Pack");
  DeleteCollection("Linked");
  EXPECT_FALSE(QFileInfo::exists(pack));
  // Asks about the link itself: exists() follows links and would also be false for a link left
  // behind with its target gone.
  EXPECT_FALSE(QFileInfo(PresetPath("imported/Linked")).isSymLink());
  EXPECT_EQ(ReadFile(outsideFile), R"({"name": "precious", "edit": {}})");
  EXPECT_EQ(ReadFile(outside.filePath("sub/deep.txt")), "keep");
}

TEST_F(TPresetStore, ListingSkipsWhatIsNoRegularFile) {
  WriteFile(PresetPath("custom/good.kvpreset"), R"({"name": "good", "edit": {}})");
  // Opening a pipe for reading waits for a writer, so a listing that tried to read this entry
  // could hang.
  ASSERT_EQ(::mkfifo(PresetPath("custom/fifo.kvpreset").toUtf8().constData(), 0600), 0);
  QDir().mkpath(PresetPath("custom/folder.kvpreset"));
  WriteFile(PresetPath("custom/.hidden.kvpreset"), R"({"name": "hidden", "edit": {}})");
  // A leading dot does not hide a preset. The order follows the names "good" and "hidden"; by id,
  // ".hidden" would come first.
  EXPECT_EQ(Ids(LoadPresets(pcCustom)), QStringList({"good", ".hidden"}));
}

}  // namespace
