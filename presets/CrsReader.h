#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <array>
#include <vector>

#include "presets/ImportMapper.h"
#include "presets/ImportRecords.h"

// Camera Raw presets (".xmp") and Lightroom develop templates (".lrtemplate"): both collect the
// Camera Raw settings by name and map them through MapCrs.

// The colour bands of the mixers, shared by every reader.
inline constexpr std::array<const char*, 8> BandNames = {"Red",  "Orange", "Yellow", "Green",
                                                         "Aqua", "Blue",   "Purple", "Magenta"};

// The Camera Raw settings of one preset.
struct TCrs {
  QHash<QString, double> Scalars;              // a Boolean is 1 or 0
  QHash<QString, std::vector<double>> Curves;  // x0, y0, x1, y1, ... in file order
  bool HasLocal = false;
  bool HasLut = false;

  bool Has(const QString& name, double& value) const;
  // Present and further than 0.0005 from 0.
  bool NonZero(const QString& name) const;
};

void MapCrs(const TCrs& crs, TMapper& mapper);

// The points listed in the body of one XMP tone-curve element; pairs with an unreadable number are
// passed over.
std::vector<double> ReadCurvePoints(QStringView body);

// False when the text is no Camera Raw preset; else the record and the preset's group (empty when
// it has none). Settings come from the first "rdf:Description" tag only; curves, name and group
// from the whole text.
bool ParseXmpPreset(QStringView text, const QString& fallbackName, TImportedPreset& record,
                    QString& group);

// False when the text is no Lightroom develop template; else the record.
bool ParseLrTemplatePreset(QStringView text, const QString& fallbackName, TImportedPreset& record);
