/*
 * Checks that the preset table and the folder tree written from it agree. The folder tests call
 * InstallBuiltInPresets, some of them change the tree and call it again, and then they compare the
 * files or the result of LoadPresets with the table. PresetOf counts rows from 0, while the Order
 * stored in a preset starts at 1. The helpers detect rewritten files by inode and time, so a
 * rewrite with equal content is noticed too.
 */
#include "presets/BuiltInPresets.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDirIterator>
#include <QTemporaryDir>
#include <map>

#include "core/KelvoError.h"
#include "tests/presets/PresetTestKit.h"

namespace {

using TBuiltInPresets = TPresetsTest;

// Inode and modification time of every file below a folder: an atomic rewrite changes both.
std::map<QString, std::pair<ino_t, timespec>> FileStamps(const QString& folder) {
  std::map<QString, std::pair<ino_t, timespec>> stamps;
  // Hidden files are included, so a leftover dot file would also change the result.
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // The word struct is needed because a function of the same name hides the type. A file whose
    // stat call fails is left out of the map.
    struct stat info {};
    if (::stat(path.toUtf8().constData(), &info) == 0) stamps[path] = {info.st_ino, info.st_mtim};
  }
  return stamps;
}

bool SameStamps(const std::map<QString, std::pair<ino_t, timespec>>& a,
                const std::map<QString, std::pair<ino_t, timespec>>& b) {
  // With equal sizes, finding each path of the first map in the second proves that both hold the
  // same paths.
  if (a.size() != b.size()) return false;
  for (const auto& [path, stamp] : a) {
    const auto it = b.find(path);
    if (it == b.end() || it->second.first != stamp.first ||
        it->second.second.tv_sec != stamp.second.tv_sec ||
        it->second.second.tv_nsec != stamp.second.tv_nsec)
      return false;
  }
  return true;
}

int PresetFilesIn(const QString& folder) {
  return int(QDir(folder).entryList({"*.kvpreset"}, QDir::Files).size());
}

TEST(BuiltInPresetRows, EveryRowReads) {
  // These five presets must have no groups and the others must have some, since the comparison
  // below is an equality and checks both directions.
  const QStringList noGroups = {"portrait", "landscape", "dramatic", "highKey", "lowKey"};
  for (int row = 0; row < BuiltInPresetCount; ++row) {
    const TPreset preset = PresetOf(row);
    SCOPED_TRACE(preset.Id.toStdString());
    EXPECT_EQ(preset.Order, row + 1);
    EXPECT_EQ(preset.Category, pcBuiltIn);
    EXPECT_EQ(preset.NameKey, "preset.builtin." + preset.Id);
    EXPECT_EQ(preset.Snapshot.Groups == TEditGroups{}, noGroups.contains(preset.Id));
    EXPECT_FALSE(preset.Snapshot.Values.empty());
    for (const TSnapshotValue& value : preset.Snapshot.Values)
      EXPECT_EQ(value.Value.Kind, value.Key == "g.curveLuma" ? evJson : evNumber);
  }
  const TPreset foratura = PresetOf(34);
  EXPECT_EQ(foratura.Snapshot.Values.size(), 28u);  // BwSat stands for eight parts
  const auto values = ValuesByKey(foratura.Snapshot);
  EXPECT_DOUBLE_EQ(values.at("g.sharpRadius").Num, 1.2);
  EXPECT_DOUBLE_EQ(values.at("g.mixMagentaSat").Num, -100);
  // The curve is the first value of this row, while the exposure is looked up by key and may stand
  // anywhere.
  EXPECT_EQ(PresetOf(36).Snapshot.Values.front().Value.Text,
            "[[0,0],[0.25,0.18],[0.5,0.44],[0.85,0.82],[1,0.97]]");
  EXPECT_DOUBLE_EQ(ValuesByKey(PresetOf(36).Snapshot).at("g.exposure").Num, -0.55);
  // The two indexes just outside the valid range 0 to BuiltInPresetCount - 1.
  for (int row : {-1, BuiltInPresetCount})
    EXPECT_THROW(PresetOf(row), EArgumentError);
}

TEST_F(TBuiltInPresets, FirstStartWritesFourCollections) {
  InstallBuiltInPresets();
  const QString root = PresetCategoryPath(pcBuiltIn);
  EXPECT_EQ(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
            QStringList({"B&W", "Classics", "Film", "Special"}));
  // The counts add up to 37, and a preset that moves to another collection changes two of them.
  const struct {
    const char* collection;
    int files;
  } counts[] = {{"Classics", 14}, {"B&W", 8}, {"Film", 12}, {"Special", 3}};
  for (const auto& c : counts)
    EXPECT_EQ(PresetFilesIn(root + "/" + c.collection), c.files) << c.collection;

  // Listed in table order whatever the collection, each equal to its row.
  const std::vector<TPreset> listed = LoadPresets(pcBuiltIn);
  ASSERT_EQ(listed.size(), size_t(BuiltInPresetCount));
  for (int row = 0; row < BuiltInPresetCount; ++row)
    ExpectSamePreset(listed[size_t(row)], PresetOf(row));
}

TEST_F(TBuiltInPresets, SecondStartWritesAndDeletesNothing) {
  InstallBuiltInPresets();
  const auto before = FileStamps(PresetsFolder());
  // Guards the comparison below, as two empty maps would also count as the same.
  ASSERT_EQ(before.size(), size_t(BuiltInPresetCount));
  InstallBuiltInPresets();
  EXPECT_TRUE(SameStamps(before, FileStamps(PresetsFolder())));
}

TEST_F(TBuiltInPresets, StartRestoresTheTableAndCleansTheFolder) {
  InstallBuiltInPresets();
  const QString root = PresetCategoryPath(pcBuiltIn);
  // The content is kept before the edit so that the restored file can be compared byte for byte.
  const QByteArray vivid = ReadFile(root + "/Classics/vivid.kvpreset");
  WriteFile(root + "/Classics/vivid.kvpreset", "edited by hand");
  QFile::remove(root + "/Film/filmAcros.kvpreset");
  // Stray preset files must go at any depth shown here, while files with other endings stay.
  const struct {
    QString relative;
    bool stays;
  } strays[] = {
      {"Classics/extra.kvpreset", false},
      {"Classics/Vivid.kvpreset", false},  // file names are case-sensitive here
      {"Old/x.kvpreset", false},
      {"Nested/deeper/y.kvpreset", false},  // Nested keeps its emptied folder, so it stays
      {"loose.kvpreset", false},
      {"Classics/notes.txt", true},
      {"Other/readme.txt", true},
  };
  for (const auto& s : strays)
    WriteFile(root + "/" + s.relative, "{}");
  QDir().mkpath(root + "/Empty");
  QTemporaryDir outside;
  WriteFile(outside.filePath("kept.kvpreset"), "{}");
  // The link leads to a folder with a preset file of its own, which a cleanup that followed links
  // would delete.
  ASSERT_EQ(::symlink(outside.path().toUtf8().constData(), (root + "/Linked").toUtf8().constData()),
            0);

  InstallBuiltInPresets();
  EXPECT_EQ(ReadFile(root + "/Classics/vivid.kvpreset"), vivid);
  EXPECT_TRUE(QFileInfo::exists(root + "/Film/filmAcros.kvpreset"));
  for (const auto& s : strays)
    EXPECT_EQ(QFileInfo::exists(root + "/" + s.relative), s.stays) << s.relative.toStdString();
  // Old lost its one file and Empty never had one, so both are gone. Other still holds its text
  // file, and Linked is listed because a link to a folder counts as a folder.
  EXPECT_EQ(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
            QStringList({"B&W", "Classics", "Film", "Linked", "Nested", "Other", "Special"}));
  // Links are never walked into.
  EXPECT_TRUE(QFileInfo::exists(outside.filePath("kept.kvpreset")));
  EXPECT_EQ(LoadPresets(pcBuiltIn).size(), size_t(BuiltInPresetCount));
}

TEST_F(TBuiltInPresets, UnwritableFolderRaises) {
  // A plain file at this path blocks the creation of the folder even for a root user, whom
  // permission bits would not stop.
  WriteFile(PresetCategoryPath(pcBuiltIn), "a file where the folder belongs");
  EXPECT_THROW(InstallBuiltInPresets(), EInOutError);
}

}  // namespace
