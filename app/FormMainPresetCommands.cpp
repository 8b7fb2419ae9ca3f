// The preset panel's commands that change the preset store: a new preset from the photo's edits,
// update, rename and delete of custom presets, and the delete of an imported collection.
#include <QDir>
#include <QFileInfo>

#include "app/FormDialog.h"
#include "app/FormMain.h"
#include "core/KelvoError.h"
#include "presets/FormEditGroups.h"
#include "presets/PresetPanel.h"

namespace {

// Refuses a name that is empty after trimming or that another custom preset has; the preset of
// exceptId (a rename's own) does not count.
TTextValidator PresetNameValidator(const QString& exceptId) {
  return [exceptId](const QString& text) {
    if (text.trimmed().isEmpty()) return Tr(QStringLiteral("preset.name.empty"));
    if (CustomNameTaken(text, exceptId)) return Tr(QStringLiteral("preset.name.exists"));
    return QString();
  };
}

}  // namespace

bool TFormMain::AskPresetGroups(TEditGroups& groups) {
  TPhotoFilter filter = OpenPhotoFilter();
  QStringList targets;
  return TFormEditGroups::Execute(egmPreset, groups, filter, {}, {}, targets, this);
}

TEditSnapshot TFormMain::PhotoSnapshot(TEditGroups groups) {
  return SnapshotOf(CurrentEditState(), groups, QFileInfo(fPhotoPath).fileName());
}

void TFormMain::PresetNew() {
  if (fPhotoPath.isEmpty()) {
    SetStatusKey(QStringLiteral("edit.noPhoto"));
    return;
  }
  QString name;
  if (!TFormDialog::AskText(
          Tr(QStringLiteral("preset.new.title")), Tr(QStringLiteral("preset.name.prompt")),
          Tr(QStringLiteral("preset.new.ok")), QString(), PresetNameValidator(QString()), name))
    return;
  TEditGroups groups = fPresetGroups;
  if (!AskPresetGroups(groups)) return;
  fPresetGroups = groups;
  try {
    const TPreset preset = CreatePreset(pcCustom, name, QString(), PhotoSnapshot(groups));
    fPresets->Reload();
    fPresets->SelectByFile(preset.FileName);
    SetStatusArg(QStringLiteral("preset.saved"), name);
  } catch (const std::exception& error) {
    SetStatusArg(QStringLiteral("preset.failed"), ErrorMessage(error));
  }
}

void TFormMain::PresetUpdate(const TPreset& preset) {
  if (fPhotoPath.isEmpty()) {
    SetStatusKey(QStringLiteral("edit.noPhoto"));
    return;
  }
  // The choice is the preset's own: the groups for the next new preset stay as they are.
  TEditGroups groups = preset.Snapshot.Groups.Bits != 0 ? preset.Snapshot.Groups : fPresetGroups;
  if (!AskPresetGroups(groups)) return;
  try {
    TPreset changed = preset;
    UpdatePreset(changed, PhotoSnapshot(groups));
    fPresets->Reload();
    fPresets->SelectByFile(changed.FileName);
    SetPresetStatus(QStringLiteral("preset.updated"), preset);
  } catch (const std::exception& error) {
    SetStatusArg(QStringLiteral("preset.failed"), ErrorMessage(error));
  }
}

void TFormMain::PresetRename(const TPreset& preset) {
  QString name;
  if (!TFormDialog::AskText(Tr(QStringLiteral("preset.rename.title")),
                            Tr(QStringLiteral("preset.name.prompt")),
                            Tr(QStringLiteral("preset.rename.ok")), preset.Name,
                            PresetNameValidator(preset.Id), name))
    return;
  try {
    TPreset renamed = preset;
    RenamePreset(renamed, name);
    fPresets->Reload();
    fPresets->SelectByFile(renamed.FileName);
  } catch (const std::exception& error) {
    SetStatusArg(QStringLiteral("preset.failed"), ErrorMessage(error));
  }
}

void TFormMain::PresetDelete(const TPreset& preset) {
  if (!TFormDialog::Confirm(Tr(QStringLiteral("preset.delete.title")),
                            TrFmt(QStringLiteral("preset.delete.message"), {PresetTitle(preset)}),
                            Tr(QStringLiteral("preset.delete.ok"))))
    return;
  try {
    DeletePreset(preset);
    fPresets->Reload();
    SetPresetStatus(QStringLiteral("preset.deleted"), preset);
  } catch (const std::exception& error) {
    SetStatusArg(QStringLiteral("preset.failed"), ErrorMessage(error));
  }
}

void TFormMain::PresetDeleteCollection(const QString& collection) {
  if (!TFormDialog::Confirm(Tr(QStringLiteral("preset.collection.delete.title")),
                            TrFmt(QStringLiteral("preset.collection.delete.message"), {collection}),
                            Tr(QStringLiteral("preset.delete.ok"))))
    return;
  fPresetStore.DeleteCollection(collection);
  fPresets->SelectByFile(QString());
  fPresets->Reload();
  // The store swallows a failed delete; a folder still there must not be reported as deleted.
  const QFileInfo folder(QDir(PresetCategoryPath(pcImported)).filePath(collection));
  const bool left = folder.exists() || folder.isSymLink();
  SetStatusArg(left ? QStringLiteral("preset.collection.deleteFailed")
                    : QStringLiteral("preset.collection.deleted"),
               collection);
}
