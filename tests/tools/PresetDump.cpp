// kelvo_presetdump FILE...: prints what the preset import makes of each chosen file: every
// collection with each preset as the preset file it would be stored as, then the reasons of what
// could not be read. Nothing is stored. With several files each file's output follows "# FILE".

#include <QCoreApplication>
#include <QTextStream>

#include "presets/PresetImport.h"
#include "presets/Presets.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList files = app.arguments().mid(1);
  QTextStream out(stdout);
  if (files.isEmpty()) {
    QTextStream(stderr) << "usage: kelvo_presetdump FILE...\n";
    return 2;
  }
  for (const QString& file : files) {
    if (files.size() > 1) out << "# " << file << '\n';
    const TImportResult result = ReadPresetFile(file);
    for (const TImportedCollection& collection : result.Collections) {
      out << "collection " << collection.Name << " (" << collection.Presets.size() << " presets)\n";
      for (const TImportedPreset& record : collection.Presets) {
        TPreset preset;
        preset.Category = pcImported;
        preset.Name = record.Name;
        preset.Collection = collection.Name;
        preset.Import = record.Info;
        preset.Snapshot = record.Snapshot;
        out << (record.Skipped ? "skipped " : "preset ") << record.Name << '\n'
            << PresetToText(preset) << '\n';
      }
    }
    for (const QString& reason : result.Unreadable)
      out << "unreadable " << reason << '\n';
  }
  return 0;
}
