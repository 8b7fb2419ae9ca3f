// Copy, paste and sync of edits between photos, and the state they start from.
#include <QAction>
#include <QFileInfo>

#include "app/FormMain.h"
#include "engine/EditSession.h"
#include "presets/FormEditGroups.h"

IEditState TFormMain::CurrentEditState() {
  FlushEdits();
  return fPhotoPath.isEmpty() ? EmptyEditState() : SessionFor(fPhotoPath)->State();
}

void TFormMain::MenuCopyEditsClick() {
  if (fPhotoPath.isEmpty()) {
    SetStatusKey(QStringLiteral("edit.noPhoto"));
    return;
  }
  const QString fileName = QFileInfo(fPhotoPath).fileName();
  TEditGroups groups = fCopyGroups;
  TPhotoFilter filter = OpenPhotoFilter();
  QStringList targets;
  if (!TFormEditGroups::Execute(egmCopy, groups, filter, {}, fileName, targets, this)) return;
  fCopyGroups = groups;
  EditClipboard = SnapshotOf(CurrentEditState(), groups, fileName);
  EditClipboardFilled = true;
  fMenuPasteEdits->setEnabled(true);
  SetStatusArg(QStringLiteral("edit.copied"), fileName);
}

void TFormMain::MenuPasteEditsClick() {
  if (fPhotoPath.isEmpty()) {
    SetStatusKey(QStringLiteral("edit.noPhoto"));
    return;
  }
  if (!EditClipboardFilled) {
    SetStatusKey(QStringLiteral("edit.nothingToPaste"));
    return;
  }
  QString saveError;
  const bool changed =
      ApplyEditsTo(fPhotoPath, EditClipboard, QStringLiteral("develop.edit.paste"), {}, &saveError);
  // Edits that could not be written are not reported as pasted: the failure line stays.
  if (!saveError.isEmpty()) return;
  SetStatusKey(changed ? QStringLiteral("edit.pasted") : QStringLiteral("edit.pasteSame"));
}

void TFormMain::MenuSyncEditsClick() {
  if (fPhotoPath.isEmpty()) {
    SetStatusKey(QStringLiteral("edit.noPhoto"));
    return;
  }
  // Paths are exact here: a.nef and A.NEF are two photos.
  QStringList folder;
  for (int i = 0; i < (fStrip ? fStrip->Count() : 0); ++i)
    if (fStrip->PathAt(i) != fPhotoPath) folder << fStrip->PathAt(i);
  const QString fileName = QFileInfo(fPhotoPath).fileName();
  TEditGroups groups = fSyncGroups;
  TPhotoFilter filter = fSyncFilter;
  QStringList targets;
  if (!TFormEditGroups::Execute(egmSync, groups, filter, folder, fileName, targets, this)) return;
  fSyncGroups = groups;
  fSyncFilter = filter;
  const TEditSnapshot snapshot = SnapshotOf(CurrentEditState(), groups, fileName);
  const TSyncOutcome outcome = SyncEditsTo(targets, snapshot);
  // Only photos whose change was written count as synced; a failed write is told with the first
  // reason instead of a success that would hide edits living only in unsaved sessions.
  if (outcome.Failed == 0) {
    SetStatus([written = outcome.Written] {
      return TrPlural(QStringLiteral("edit.synced"), written, {written});
    });
    return;
  }
  SetStatus([outcome] {
    return TrFmt(QStringLiteral("edit.syncFailed"),
                 {outcome.Written, outcome.Failed, outcome.FirstError});
  });
}

TSyncOutcome TFormMain::SyncEditsTo(const QStringList& targets, const TEditSnapshot& snapshot) {
  TSyncOutcome outcome;
  for (const QString& path : targets) {
    QString saveError;
    // A photo no longer there changes nothing, yet counts as failed.
    const bool changed =
        ApplyEditsTo(path, snapshot, QStringLiteral("develop.edit.sync"), {}, &saveError);
    if (!saveError.isEmpty()) {
      if (outcome.Failed++ == 0) outcome.FirstError = saveError;
    } else if (changed) {
      ++outcome.Written;
    }
  }
  return outcome;
}
