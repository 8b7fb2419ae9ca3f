// Preset commands, the left tabs of Develop and the preset import. The preset side is made later;
// until then its handlers do nothing. The import works on the preset store already.
#include "app/FormMain.h"
#include "presets/PresetImportCommand.h"
#include "presets/PresetPanel.h"

QString TFormMain::PresetTitle(const TPreset&) const {
  return {};
}

void TFormMain::UpdatePresetSource() {}

void TFormMain::SetLeftTabTexts() {}

void TFormMain::LeftTabPicked(int) {}

void TFormMain::PresetApply(const TPreset&) {}

void TFormMain::PresetPreview(const TPreset&, bool) {}

void TFormMain::TestPresetPreview(int) {}

void TFormMain::PresetNew() {}

void TFormMain::PresetUpdate(const TPreset&) {}

void TFormMain::PresetRename(const TPreset&) {}

void TFormMain::PresetDelete(const TPreset&) {}

void TFormMain::PresetDeleteCollection(const QString&) {}

void TFormMain::PresetImport() {
  ::PresetImport(*fImportHost);
}

void TFormMain::ImportPresetFiles(const QStringList& files) {
  ::ImportPresetFiles(*fImportHost, files);
}
