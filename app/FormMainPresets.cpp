// The left tabs of Develop with the preset and colour-filter panels: their creation, the photo
// they render their tiles from, applying a tile to the photo and previewing one on it, and the
// preset import.
#include <QLayout>

#include "app/FormMain.h"
#include "bindings/DevelopBinding.h"
#include "controls/TextTabs.h"
#include "core/Preferences.h"
#include "core/Settings.h"
#include "engine/DetailFilters.h"
#include "engine/EditSession.h"
#include "presets/BuiltInPresets.h"
#include "presets/ColorFilter.h"
#include "presets/PresetImportCommand.h"
#include "presets/PresetPanel.h"

namespace {

QString BoolText(bool value) {
  return value ? QStringLiteral("True") : QStringLiteral("False");
}

}  // namespace

TPresetStoreCalls RealPresetStoreCalls() {
  TPresetStoreCalls calls;
  calls.DeleteCollection = [](const QString& collection) { DeleteCollection(collection); };
  return calls;
}

void TFormMain::CreatePresetSide() {
  try {
    InstallBuiltInPresets();
  } catch (const std::exception&) {
    // Start-up goes on: the panel shows what the preset files hold.
  }

  fLeftTabs = new TTextTabs(fPanelLeft);
  fLeftTabs->setObjectName(QStringLiteral("LeftTabs"));
  fLeftTabs->setFixedHeight(LeftTabsHeight);
  fLeftTabs->hide();
  fLeftTabs->OnPick = [this](int index) { LeftTabPicked(index); };
  fPanelLeft->layout()->addWidget(fLeftTabs);

  fPresets = new TPresetPanel(fPanelLeft);
  fPresets->setObjectName(QStringLiteral("Presets"));
  fPresets->hide();
  fPresets->OnApply = [this](const TPreset& preset) { PresetApply(preset); };
  fPresets->OnPreview = [this](const TPreset& preset, bool active) {
    PresetPreview(preset, active);
  };
  fPresets->OnNew = [this] { PresetNew(); };
  fPresets->OnUpdate = [this](const TPreset& preset) { PresetUpdate(preset); };
  fPresets->OnRename = [this](const TPreset& preset) { PresetRename(preset); };
  fPresets->OnDelete = [this](const TPreset& preset) { PresetDelete(preset); };
  fPresets->OnDeleteCollection = [this](const QString& collection) {
    PresetDeleteCollection(collection);
  };
  fPresets->OnImport = [this] { PresetImport(); };
  fPanelLeft->layout()->addWidget(fPresets);
  static_cast<QBoxLayout*>(fPanelLeft->layout())->setStretchFactor(fPresets, 1);
  fPresets->Reload();

  fFilters = new TPresetPanel(fPanelLeft);
  fFilters->setObjectName(QStringLiteral("Filters"));
  fFilters->hide();
  fFilters->OnApply = [this](const TPreset& preset) { PresetApply(preset); };
  fFilters->OnPreview = [this](const TPreset& preset, bool active) {
    PresetPreview(preset, active);
  };
  fPanelLeft->layout()->addWidget(fFilters);
  static_cast<QBoxLayout*>(fPanelLeft->layout())->setStretchFactor(fFilters, 1);
  fFilters->SetMode(ppmFilters);

  SetLeftTabTexts();
  fLeftTabs->SetIndex(0);
}

QString TFormMain::PresetTitle(const TPreset& preset) const {
  return preset.NameKey.isEmpty() ? preset.Name : Tr(preset.NameKey);
}

void TFormMain::SetPresetStatus(const QString& key, const TPreset& preset) {
  // The title is looked up at every evaluation, so a built-in name follows the language.
  SetStatus([key, name = preset.Name, nameKey = preset.NameKey] {
    return TrFmt(key, {nameKey.isEmpty() ? name : Tr(nameKey)});
  });
}

void TFormMain::UpdatePresetSource() {
  if (!fPresets || !fFilters) return;
  fPresetPreviewing = false;
  const TEditSession* session = BoundSession();
  if (WantsDevelop() && fViewer && fViewer->Linear() && session) {
    TPresetPanel* shown = fLeftTab == 0 ? fPresets : fFilters;
    TPresetPanel* other = fLeftTab == 0 ? fFilters : fPresets;
    // The viewer's own halved levels, while it still shows this photo: halving the photo again
    // would cost as much as drawing it.
    const ILinearImage linear = fViewer->Linear();
    shown->SetSource(linear, session->State(), fBinding->WhiteBalance(),
                     [viewer = QPointer<TImageViewer>(fViewer), linear]() -> ILinearImage {
                       if (!viewer || viewer->Linear() != linear) return nullptr;
                       return viewer->LinearFitting(TPresetPanel::SmallSide);
                     });
    other->SetSource(nullptr, nullptr, DefaultWhiteBalance());
    return;
  }
  for (TPresetPanel* panel : {fPresets, fFilters})
    panel->SetSource(nullptr, nullptr, DefaultWhiteBalance());
}

void TFormMain::SetLeftTabTexts() {
  if (!fLeftTabs) return;
  fLeftTabs->SetTexts({Tr(QStringLiteral("preset.title")), Tr(QStringLiteral("filter.title"))});
  fLeftTabs->SetIndex(fLeftTab);
}

void TFormMain::LeftTabPicked(int index) {
  fLeftTab = index;
  fLeftTabs->SetIndex(index);
  fPresets->setVisible(index == 0 && WantsDevelop());
  fFilters->setVisible(index == 1 && WantsDevelop());
  if (fPresetPreviewing) {
    fPresetPreviewing = false;
    LookChanged(lsNone);
  }
  UpdatePresetSource();
}

void TFormMain::PresetApply(const TPreset& preset) {
  if (fPhotoPath.isEmpty()) {
    SetStatusKey(QStringLiteral("edit.noPhoto"));
    return;
  }
  fPresetPreviewing = false;
  const QString title = PresetTitle(preset);
  const bool filter = !preset.FilterId.isEmpty();
  QString saveError;
  bool changed;
  if (filter) {
    // A colour filter works against the photo's state; a mask it adds is named after it.
    const TEditChanges changes = PresetChanges(preset, SessionFor(fPhotoPath)->State(), title);
    changed = ApplyChangesTo(fPhotoPath, changes, QStringLiteral("develop.edit.filter"), {title},
                             &saveError);
  } else {
    // A preset replaces its own groups, whatever groups the last new preset recorded.
    changed = ApplyEditsTo(fPhotoPath, preset.Snapshot, QStringLiteral("develop.edit.preset"),
                           {title}, &saveError);
  }
  // A change that could not be written is not reported as applied: the failure line stays.
  if (!saveError.isEmpty()) return;
  if (!changed)
    SetPresetStatus(QStringLiteral("preset.noChange"), preset);
  else
    SetPresetStatus(filter ? QStringLiteral("filter.applied") : QStringLiteral("preset.applied"),
                    preset);
}

void TFormMain::PresetPreview(const TPreset& preset, bool active) {
  if (!WantsDevelop() || !fViewer || !BoundSession()) return;
  if (!active) {
    if (!fPresetPreviewing) return;
    fPresetPreviewing = false;
    LookChanged(lsNone);
    return;
  }
  const ILinearImage& linear = fViewer->Linear();
  if (fShowBefore || !linear) return;
  const IEditState state = BoundSession()->State();
  const IEditState previewed = state->Apply(PresetChanges(preset, state, PresetTitle(preset)));
  // The geometry stays; nothing is stored and no step is made.
  fViewer->SetLook(
      fBinding->BuildLookFor(previewed, linear->NativeWidth(), linear->NativeHeight()));
  fViewer->SetDetail(DetailSettingsFromState(previewed, {}));
  fPresetPreviewing = true;
}

void TFormMain::TestPresetPreview(int index) {
  const std::vector<TPreset> presets = LoadPresets(pcBuiltIn);
  if (index >= 0 && index < int(presets.size())) PresetPreview(presets[size_t(index)], true);
  SetStatus([this] {
    QString text = QStringLiteral("gpu tiles=%1 pref=%2")
                       .arg(fPresets ? fPresets->GpuTiles() : 0)
                       .arg(BoolText(fSettings.Prefs().Bool(PrefUseGpu)));
    if (fGpu)
      text += QStringLiteral(" ready=%1 reason=%2 %3 %4")
                  .arg(BoolText(fGpu->Ready()))
                  .arg(int(fGpu->LastReason()))
                  .arg(fGpu->LastError(), fGpu->AdapterName());
    return text;
  });
}

void TFormMain::PresetImport() {
  ::PresetImport(*fImportHost);
}

void TFormMain::ImportPresetFiles(const QStringList& files) {
  ::ImportPresetFiles(*fImportHost, files);
}
