// The three functions through which every command changes the edits of a photo by its path,
// whether or not it is the photo bound to the develop editors.
#include <QFileInfo>

#include "app/EditSessionCache.h"
#include "app/FormMain.h"
#include "engine/EditSession.h"
#include "photodata/DopFile.h"

TEditSession* TFormMain::SessionFor(const QString& path) {
  if (TEditSession* session = fSessions->Find(path)) return session;
  IEditState state = EmptyEditState();
  TDopLoad load = dlNoFile;
  try {
    load = LoadDopEdit(path, state);
  } catch (const std::exception&) {
    // A .dop that cannot be read is no edit at all; the photo starts from the original.
    state = EmptyEditState();
    load = dlNoFile;
  }
  if (!state) state = EmptyEditState();
  auto session = std::make_unique<TEditSession>(state, DefaultMaxEditSteps);
  session->SetReadOnly(load == dlTooNew);
  TEditSession* result = session.get();
  fSessions->Add(path, session.release());
  return result;
}

bool TFormMain::PhotoThere(const QString& path) {
  if (QFileInfo(path).isFile()) return true;
  SetStatusArg(QStringLiteral("photo.gone"), QFileInfo(path).fileName());
  return false;
}

bool TFormMain::ApplyEditsTo(const QString& path, const TEditSnapshot& snapshot,
                             const QString& labelKey, const QStringList& labelArgs,
                             QString* saveError) {
  const TEditChanges changes = SnapshotChanges(SessionFor(path)->State(), snapshot);
  return ApplyChangesTo(path, changes, labelKey, labelArgs, saveError);
}

bool TFormMain::ApplyChangesTo(const QString& path, const TEditChanges& changes,
                               const QString& labelKey, const QStringList& labelArgs,
                               QString* saveError) {
  if (saveError) saveError->clear();
  TEditSession* session = SessionFor(path);
  if (!PhotoThere(path)) {
    // A change of a photo that went would live only in its session: none is made.
    session->SetReadOnly(true);
    if (saveError) *saveError = TrFmt(QStringLiteral("photo.gone"), {QFileInfo(path).fileName()});
    return false;
  }
  if (!session->Apply(labelKey, labelArgs, changes, QString())) return false;
  if (path == fEditPath) {
    EditsEdited();
    return true;
  }
  SaveSessionEdits(path, *session, saveError);
  if (fStrip) fStrip->RefreshThumbnail(path);
  // Sessions made for other photos must never push the bound one out of the cache.
  if (!fEditPath.isEmpty()) fSessions->Find(fEditPath);
  if (path == fPhotoPath) LoadPhoto(fPhotoPath, true);
  return true;
}
