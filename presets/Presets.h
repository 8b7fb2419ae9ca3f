#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <vector>

#include "engine/EditGroups.h"
#include "engine/EditState.h"

// The preset store: every preset is one small JSON file under the data folder's "presets" folder,
// in the folder of its category ("built-in", "custom", "imported"), built-in and imported ones in a
// collection folder below it. The store keeps no state: every call works on the disk and returns
// plain records, so two callers see each other's changes only through the files.

enum TPresetCategory { pcBuiltIn, pcCustom, pcImported };
inline constexpr int PresetCategoryCount = 3;
extern const std::array<const char*, PresetCategoryCount> PresetCategoryFolders;

inline constexpr const char* PresetFileExt = ".kvpreset";
// The "format" a preset file is written with; a file of a higher format is not read.
inline constexpr int PresetFormat = 1;
// No preset file of ours comes near this; a larger one is taken as damaged and skipped.
inline constexpr qint64 MaxPresetFileSize = 64LL * 1024 * 1024;

// What an import made of a preset.
struct TPresetImportInfo {
  QString Format;        // label of the program or file kind it came from; empty when not imported
  qint32 Converted = 0;  // settings taken over exactly
  qint32 Approximated = 0;  // settings taken over approximately
  QStringList Ignored;      // features not taken over, each after "preset.ignored." a language key
};

struct TPreset {
  QString Id;       // the file name without folder and extension
  QString Name;     // shown when NameKey is empty
  QString NameKey;  // language key of the shown name (built-in presets and colour filters)
  TPresetCategory Category = pcBuiltIn;  // from the folder the file lies in, never from the file
  QString Source;                        // imported presets: file name of the file they came from
  QString Collection;  // the collection folder; empty for custom presets and loose files
  TPresetImportInfo Import;
  qint32 Order = 0;        // position of a built-in preset (1..37) or colour filter (1..32)
  QString FileName;        // full path; empty for colour filters
  TEditSnapshot Snapshot;  // its groups are the ones the preset replaces when applied
  QString FilterId;        // set only for a colour filter shown as a preset; never stored
};

// "*.kvpreset", the extension compared exactly: file names are case-sensitive here.
bool IsPresetFileName(const QString& fileName);

QString PresetsFolder();
QString PresetCategoryPath(TPresetCategory category);

// Only custom presets can be updated and renamed; custom and imported ones can be deleted.
bool PresetIsEditable(const TPreset& preset);
bool PresetIsDeletable(const TPreset& preset);

// The empty state with every value of the snapshot set, in the snapshot's order.
IEditState SnapshotAsState(const TEditSnapshot& snapshot);

// The file text: indented JSON with CR LF line breaks and no final line break.
QString PresetToText(const TPreset& preset);
// Reads a file text into a preset of the given category (Id, FileName and Collection are the
// caller's). False for a text that is not a preset; never raises.
bool PresetFromText(const QString& text, TPresetCategory category, TPreset& preset);
bool PresetFromUtf8(const QByteArray& utf8, TPresetCategory category, TPreset& preset);

// Appends the presets of the "*.kvpreset" files directly in the folder, in the order the file
// system lists them; files that cannot be read or are no preset are skipped silently.
void LoadFolder(const QString& folder, const QString& collection, TPresetCategory category,
                std::vector<TPreset>& list);
// The folders directly in the category folder (not through symbolic links), in ASCII-folded order.
QStringList SubFolders(TPresetCategory category);
// Every preset of the category: built-in ones by Order, then Id; the others by Collection, then
// Name; texts compared with a to z taken as A to Z.
std::vector<TPreset> LoadPresets(TPresetCategory category);

// Whether a custom preset other than exceptId has this trimmed name (a to z folded; ids exact).
bool CustomNameTaken(const QString& name, const QString& exceptId);

// The file-name stem of a preset or collection name: characters that cannot stand in a file name
// become "-", trailing full stops go, at most 60 UTF-16 units; "preset" when nothing is left.
QString FileStem(const QString& name);

// Replaces the preset's file atomically (no byte-order mark, no backup). Raises EInOutError.
void WritePreset(const TPreset& preset);

// Makes and writes a new preset under a free file name: the stem, else the stem with " (2)",
// " (3)" and so on. Imported presets go into the collection's folder.
TPreset MakePreset(TPresetCategory category, const QString& collection, const QString& name,
                   const QString& source, const TEditSnapshot& snapshot,
                   const TPresetImportInfo& importInfo);
// Outside any collection, without import details: how custom presets are made.
TPreset CreatePreset(TPresetCategory category, const QString& name, const QString& source,
                     const TEditSnapshot& snapshot);
// An imported preset in a collection.
TPreset CreatePreset(const QString& collection, const QString& name, const QString& source,
                     const TEditSnapshot& snapshot, const TPresetImportInfo& importInfo);

// Change a custom preset and rewrite its file in place (file name and id stay). Raise
// EInvalidOperation for any other preset.
void UpdatePreset(TPreset& preset, const TEditSnapshot& snapshot);
void RenamePreset(TPreset& preset, const QString& newName);

// Deletes the file of a custom or imported preset, and the collection folder once no preset file
// is left in it. Raises EInvalidOperation for a built-in preset and EInOutError when the file
// cannot be deleted.
void DeletePreset(const TPreset& preset);
// Deletes an imported collection folder with everything in it. A symbolic link is removed, never
// what it points to. Names that are not one plain folder name are ignored; failures are swallowed.
void DeleteCollection(const QString& collection);
