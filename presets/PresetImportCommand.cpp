/*
 * Carries a preset import from the choice of files to the final report. PresetImport takes the
 * files from the host's chooser or the platform dialog and passes a list that is not empty to
 * ImportPresetFiles, which reads and stores them one by one. The presets are reloaded before the
 * report opens, so the panel behind it is already up to date.
 */
#include "presets/PresetImportCommand.h"

#include <QCursor>
#include <QFileDialog>
#include <QWidget>

#include "core/Localizer.h"
#include "presets/FormImportReport.h"
#include "presets/PresetImport.h"

namespace {

// The wait cursor on the window for the scope, the earlier cursor back also when a step raises.
class TWaitCursor {
 public:
  explicit TWaitCursor(QWidget* window) : fWindow(window) {
    if (!fWindow) return;
    // Without a cursor of its own the window must be unset afterwards, so that it follows its
    // parent's cursor again instead of keeping a fixed copy.
    fHad = fWindow->testAttribute(Qt::WA_SetCursor);
    fOld = fWindow->cursor();
    fWindow->setCursor(Qt::WaitCursor);
  }
  ~TWaitCursor() {
    if (!fWindow) return;
    if (fHad)
      fWindow->setCursor(fOld);
    else
      fWindow->unsetCursor();
  }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  QWidget* fWindow;
  QCursor fOld;
  bool fHad = false;
};

}  // namespace

QStringList ChoosePresetFiles(QWidget* owner) {
  const QString filter =
      Tr(QStringLiteral("preset.import.filter")) +
      QStringLiteral(" (*.zip *.xmp *.lrtemplate *.onpreset *.onp *.costylepack *.costyle);;") +
      Tr(QStringLiteral("preset.import.allFiles")) + QStringLiteral(" (*)");
  QFileDialog dialog(owner, Tr(QStringLiteral("preset.import.title")), QString(), filter);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

void PresetImport(const TPresetImportHost& host) {
  const QStringList files =
      host.ChooseFiles ? host.ChooseFiles(host.Window) : ChoosePresetFiles(host.Window);
  if (files.isEmpty()) return;
  ImportPresetFiles(host, files);
}

void ImportPresetFiles(const TPresetImportHost& host, const QStringList& files) {
  std::vector<TImportResult> results;
  // Totals over all files: two files storing 3 and 2 presets and skipping 1 and 0 give 5 and 1.
  // The inner block ends the wait cursor before the reload and the report.
  qint32 stored = 0, skipped = 0;
  {
    const TWaitCursor wait(host.Window);
    TClearedSources cleared;
    for (const QString& file : files) {
      results.push_back(ReadPresetFile(file));
      qint32 fileSkipped = 0;
      stored += StorePresetImport(results.back(), fileSkipped, cleared);
      skipped += fileSkipped;
    }
  }
  if (host.ReloadPresets) host.ReloadPresets();
  if (host.ShowReport)
    host.ShowReport(results, stored, skipped);
  else
    TFormImportReport::Execute(results, stored, skipped, host.Window);
}
