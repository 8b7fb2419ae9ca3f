/*
 * Helpers for the importer tests: they load fixture text, build group sets and compare an imported
 * record with an expected one. A test describes the outcome as a TExpectedRecord, with numbers and
 * curves kept apart, and ExpectRecord checks the record against it in both directions, so surplus
 * values fail too.
 */
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <initializer_list>
#include <map>
#include <utility>

#include "presets/ImportRecords.h"
#include "tests/presets/PresetTestKit.h"

// A fixture file of tests/presets/fixtures as text.
inline QString FixtureText(const char* name) {
  // The folder comes from a macro that must be a string literal, since it is joined with the slash
  // at compile time.
  QFile file(QStringLiteral(KELVO_PRESET_FIXTURES "/") + QLatin1String(name));
  // A function that returns a value cannot use ASSERT, so a missing file is reported and the test
  // goes on with empty text.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return QString::fromUtf8(file.readAll());
}

inline TEditGroups Groups(std::initializer_list<TEditGroup> groups) {
  TEditGroups set;
  for (TEditGroup group : groups)
    set = set.With(group);
  return set;
}

// What a record should hold; numbers as numbers, curves as their JSON text.
struct TExpectedRecord {
  QString Name;
  TEditGroups Groups;
  // Maps, because the order of values is not compared here; a test that cares about it must look
  // at the snapshot itself.
  std::map<QString, double> Numbers;
  std::map<QString, QString> Curves;
  qint32 Converted = 0;
  qint32 Approximated = 0;
  // Compared as a list, so the order counts.
  QStringList Ignored;
  bool Skipped = false;

  TExpectedRecord(QString name, TEditGroups groups, std::map<QString, double> numbers = {},
                  std::map<QString, QString> curves = {}, qint32 converted = 0,
                  qint32 approximated = 0, QStringList ignored = {}, bool skipped = false)
      : Name(std::move(name)),
        Groups(groups),
        Numbers(std::move(numbers)),
        Curves(std::move(curves)),
        Converted(converted),
        Approximated(approximated),
        Ignored(std::move(ignored)),
        Skipped(skipped) {}
};

inline void ExpectRecord(const TImportedPreset& record, const QString& format,
                         const TExpectedRecord& expected) {
  EXPECT_EQ(record.Name, expected.Name);
  EXPECT_EQ(record.Info.Format, format);
  EXPECT_EQ(record.Snapshot.Groups.Bits, expected.Groups.Bits);
  EXPECT_EQ(record.Info.Converted, expected.Converted);
  EXPECT_EQ(record.Info.Approximated, expected.Approximated);
  EXPECT_EQ(record.Info.Ignored, expected.Ignored);
  EXPECT_EQ(record.Skipped, expected.Skipped);
  EXPECT_TRUE(record.Snapshot.Source.isEmpty());
  const auto values = ValuesByKey(record.Snapshot);
  // With the sizes equal and each expected key found below, no unexpected key can be left over.
  EXPECT_EQ(values.size(), expected.Numbers.size() + expected.Curves.size());
  // The map holds a key once, so a repeated key makes it smaller than the snapshot's list.
  EXPECT_EQ(values.size(), record.Snapshot.Values.size()) << "a key stands twice";
  for (const auto& [key, number] : expected.Numbers) {
    const auto it = values.find(key);
    // Stops before the missing entry is used. It leaves only this function, so the calling test
    // continues.
    ASSERT_NE(it, values.end()) << key.toStdString();
    EXPECT_EQ(it->second.Kind, evNumber) << key.toStdString();
    EXPECT_NEAR(it->second.Num, number, 1e-9) << key.toStdString();
  }
  for (const auto& [key, json] : expected.Curves) {
    const auto it = values.find(key);
    ASSERT_NE(it, values.end()) << key.toStdString();
    EXPECT_EQ(it->second.Kind, evJson) << key.toStdString();
    // Curves are compared as text, so spacing and rounding must match exactly.
    EXPECT_EQ(it->second.Text, json) << key.toStdString();
  }
}

// The eight mixer saturations of a black-and-white conversion.
inline void AddGraySaturations(std::map<QString, double>& numbers) {
  // Builds keys such as g.mixRedSat and overwrites entries already in the map.
  for (const char* band : {"Red", "Orange", "Yellow", "Green", "Aqua", "Blue", "Purple", "Magenta"})
    numbers[QStringLiteral("g.mix%1Sat").arg(QLatin1String(band))] = -100;
}
