#pragma once

#include "presets/Presets.h"

// The 37 built-in presets, compiled in as text definitions and written at every start as ordinary
// preset files into the built-in folder, so that they list, preview and apply like any other.

inline constexpr int BuiltInPresetCount = 37;

// The built-in preset of row 0..36 (its Order is the row plus 1). Raises EArgumentError for any
// other row.
TPreset PresetOf(int row);

// Writes every built-in preset whose file is missing or differs byte for byte, then deletes every
// other preset file below the built-in folder and the emptied collection folders (failed deletions
// are ignored). Raises EInOutError when a folder or file cannot be written.
void InstallBuiltInPresets();
