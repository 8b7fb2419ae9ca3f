// The filmstrip's context menu and its commands on one photo: revert to the original, a quarter
// turn either way, and delete from the disk.
#include <QFileInfo>
#include <algorithm>

#include "app/EditSessionCache.h"
#include "app/FormDialog.h"
#include "app/FormMain.h"
#include "controls/ContextMenu.h"
#include "engine/CropTools.h"
#include "engine/EditSession.h"
#include "engine/GeometrySettings.h"
#include "photo/DevelopedCache.h"
#include "photo/PhotoCache.h"
#include "photodata/CatalogDb.h"
#include "photodata/FolderIndex.h"
#include "photodata/MarksIndex.h"
#include "photodata/PhotoFolder.h"

TContextMenu* TFormMain::ContextMenu() const {
  return fContextMenu;
}

void TFormMain::StripContextMenu(int index, QPointF at) {
  const QString path = fStrip->PathAt(index);
  if (path.isEmpty()) return;
  const bool hasEdits = !SessionFor(path)->State()->IsEmpty();
  fContextMenu->Open(this, FilmstripMenuItems(hasEdits), at, [this, path](const QString& key) {
    if (key == QLatin1String("revert"))
      PhotoRevert(path);
    else if (key == QLatin1String("rotateLeft"))
      PhotoRotate(path, false);
    else if (key == QLatin1String("rotateRight"))
      PhotoRotate(path, true);
    else if (key == QLatin1String("delete"))
      PhotoDelete(path);
  });
}

void TFormMain::PhotoRevert(const QString& path) {
  TEditChanges changes;
  for (const QString& key : SessionFor(path)->State()->Keys())
    changes.push_back(TEditChange::Delete(key));
  if (changes.empty()) {
    SetStatusKey(QStringLiteral("filmstrip.revert.nothing"));
    return;
  }
  QString saveError;
  if (!ApplyChangesTo(path, changes, QStringLiteral("filmstrip.menu.revert"), {}, &saveError))
    return;
  // A failed write leaves the edits in the .dop: the failure line stays, for "removed" would be
  // untrue, and the stored pictures still show those edits.
  if (!saveError.isEmpty()) return;
  // The bound photo's pictures go with its next save.
  if (path != fEditPath) DropDeveloped(path);
  SetStatusArg(QStringLiteral("filmstrip.reverted"), QFileInfo(path).fileName());
}

void TFormMain::PhotoRotate(const QString& path, bool clockwise) {
  const TGeometrySettings settings = GeometrySettingsFromState(SessionFor(path)->State(), {});
  const TGeometrySettings turned = clockwise ? TurnedRight(settings) : TurnedLeft(settings);
  ApplyChangesTo(path, GeometryChanges(turned),
                 clockwise ? QStringLiteral("develop.edit.rotateRight")
                           : QStringLiteral("develop.edit.rotateLeft"),
                 {});
}

void TFormMain::PhotoDelete(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  if (!TFormDialog::Confirm(Tr(QStringLiteral("photo.delete.title")),
                            TrFmt(QStringLiteral("photo.delete.confirm"), {name}),
                            Tr(QStringLiteral("photo.delete.ok"))))
    return;
  const int selected = fStrip->ItemIndex();
  LoadPhoto(QString(), false);
  QString error;
  if (!DeletePhotoFiles(path, error)) {
    LoadPhoto(path, false);
    SetStatus([name, error] {
      return TrFmt(QStringLiteral("photo.delete.failed"), {name}) + QStringLiteral(": ") + error;
    });
    return;
  }
  fSessions->Remove(path);
  fCache->Remove(path);
  DropDeveloped(path);
  if (fDb) {
    try {
      ForgetPhoto(*fDb, IndexFolder(path), name);
    } catch (const std::exception&) {
      // The index is derived data; a stale row only weighs a tag suggestion.
    }
  }
  UpdateTagSuggestions();
  const QString key = TFolderIndex::PathKey(path);
  fFiles.removeIf([&key](const QString& file) { return TFolderIndex::PathKey(file) == key; });
  fStrip->RemoveFile(path);
  UpdateFolderLabel();
  if (fFiles.isEmpty())
    LoadPhoto(QString(), false);
  else
    fStrip->SelectIndex(std::clamp(selected, 0, int(fFiles.size()) - 1), true);
  SetStatusArg(QStringLiteral("photo.deleted"), name);
}
