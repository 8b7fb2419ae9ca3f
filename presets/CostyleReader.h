#pragma once

#include <QString>
#include <QStringView>

#include "presets/ImportRecords.h"

// A Capture One style (".costyle"): false when the text is no style, else the record. Every value
// counts as approximated except the tone curves.
bool ParseCostylePreset(QStringView text, const QString& fallbackName, TImportedPreset& record);
