#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "engine/EditGroups.h"
#include "presets/Presets.h"

// What the preset import read from foreign files. Plain values: whoever holds one owns it.

// One preset read from a foreign file.
struct TImportedPreset {
  QString Name;
  TEditSnapshot Snapshot;  // the owned edit groups and the values
  TPresetImportInfo Info;
  bool Skipped = false;  // it holds no value at all
};

struct TImportedCollection {
  QString Name;
  std::vector<TImportedPreset> Presets;  // in reading order
};

// The outcome of one import file.
struct TImportResult {
  QString Source;                                // the import file's path, unchanged
  std::vector<TImportedCollection> Collections;  // in the order each name was first met
  QStringList Unreadable;  // one reason per file or archive entry that could not be read
};
