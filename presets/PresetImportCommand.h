#pragma once

#include <QStringList>
#include <functional>
#include <vector>

#include "presets/ImportRecords.h"

class QWidget;

// The preset import command of the main window: its import button handler and the import of
// chosen files (also started from the command line), as functions the window calls with itself.
struct TPresetImportHost {
  QWidget* Window = nullptr;  // owns the dialogs and shows the wait cursor
  std::function<void()> ReloadPresets;
  // The file chooser; empty for the platform's open-file dialog. An empty list is a cancel.
  std::function<QStringList(QWidget* owner)> ChooseFiles;
  // The report; empty for the import report window.
  std::function<void(const std::vector<TImportResult>& results, qint32 stored, qint32 skipped)>
      ShowReport;
};

// The platform's open-file dialog for preset files, several at a time; empty on cancel.
QStringList ChoosePresetFiles(QWidget* owner);

// Asks for files and imports them; a cancel does nothing.
void PresetImport(const TPresetImportHost& host);
// Reads and stores the files in order under the wait cursor, reloads the presets and shows one
// report. A failure of the store goes to the caller, the cursor restored.
void ImportPresetFiles(const TPresetImportHost& host, const QStringList& files);
