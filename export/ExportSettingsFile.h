#pragma once

#include <QString>
#include <string_view>

#include "export/ExportSettings.h"

// "export.json" in the data folder: a UTF-8 byte-order mark, then one JSON object on one line in
// which every character below 32 or above 127 is a \u escape, enumerations as their ordinals. A
// damaged file, or a member of the wrong type, never stops an export: what cannot be read keeps
// its default.

// The file's JSON line, without the byte-order mark.
QString ExportSettingsToJson(const TExportSettings& settings);
// The settings of a JSON text read over the defaults, then normalised.
TExportSettings ExportSettingsFromJson(const QString& text);
TExportSettings ExportSettingsFromJson(std::string_view utf8);

// KelvoDataFolder joined with "export.json".
QString ExportSettingsFileName();
// The file's settings, or the defaults when it is missing or cannot be read; never raises.
TExportSettings LoadExportSettings();
// Replaces the file; a failure is swallowed, since the export goes on with the settings in memory.
void SaveExportSettings(const TExportSettings& settings);
