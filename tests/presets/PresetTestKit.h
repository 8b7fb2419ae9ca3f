#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <map>

#include "presets/Presets.h"
#include "tests/support/QtPrint.h"

// Every test starts from an empty presets folder in the test process's own data folder.
class TPresetsTest : public testing::Test {
 protected:
  void SetUp() override { QDir(PresetsFolder()).removeRecursively(); }
  void TearDown() override { QDir(PresetsFolder()).removeRecursively(); }

  // A path below the presets folder.
  static QString PresetPath(const QString& relative) {
    return QDir(PresetsFolder()).filePath(relative);
  }
  static void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  static QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};

// A file text written in the test with line feeds, as the store writes it: CR LF, no final break.
inline QByteArray CrLf(const char* text) {
  return QByteArray(text).replace("\n", "\r\n");
}

inline std::map<QString, TEditValue> ValuesByKey(const TEditSnapshot& snapshot) {
  std::map<QString, TEditValue> values;
  for (const TSnapshotValue& value : snapshot.Values)
    values[value.Key] = value.Value;
  return values;
}

// Every field, the snapshot's values compared by key (numbers within 1e-9).
inline void ExpectSamePreset(const TPreset& a, const TPreset& b) {
  EXPECT_EQ(a.Id, b.Id);
  EXPECT_EQ(a.Name, b.Name);
  EXPECT_EQ(a.NameKey, b.NameKey);
  EXPECT_EQ(a.Category, b.Category);
  EXPECT_EQ(a.Source, b.Source);
  EXPECT_EQ(a.Collection, b.Collection);
  EXPECT_EQ(a.Import.Format, b.Import.Format);
  EXPECT_EQ(a.Import.Converted, b.Import.Converted);
  EXPECT_EQ(a.Import.Approximated, b.Import.Approximated);
  EXPECT_EQ(a.Import.Ignored, b.Import.Ignored);
  EXPECT_EQ(a.Order, b.Order);
  EXPECT_EQ(a.FileName, b.FileName);
  EXPECT_EQ(a.Snapshot.Groups, b.Snapshot.Groups);
  EXPECT_EQ(a.Snapshot.Source, b.Snapshot.Source);
  EXPECT_EQ(a.FilterId, b.FilterId);
  const auto va = ValuesByKey(a.Snapshot), vb = ValuesByKey(b.Snapshot);
  ASSERT_EQ(va.size(), vb.size()) << a.Id.toStdString();
  for (const auto& [key, value] : va) {
    ASSERT_TRUE(vb.count(key)) << key.toStdString();
    EXPECT_TRUE(ValuesEqual(value, vb.at(key))) << key.toStdString();
  }
}
