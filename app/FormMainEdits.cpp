// The edit session of the photo on screen: bound to the develop bindings in Develop, saved to the
// photo's sidecar half a second after the last change, its developed picture kept in step with
// the saved edits, and the Undo and Redo items.
#include <QAction>
#include <QFileInfo>

#include "app/EditSessionCache.h"
#include "app/FormMain.h"
#include "app/ShellDialogs.h"
#include "bindings/DevelopBinding.h"
#include "core/ClockTimer.h"
#include "core/KelvoError.h"
#include "engine/EditSession.h"
#include "library/Filmstrip.h"
#include "library/LibraryInfo.h"
#include "photo/DevelopedCache.h"
#include "photo/PhotoCache.h"
#include "photo/ShotWhiteBalance.h"
#include "photodata/DopFile.h"

void TFormMain::SelectEditSession(const QString& path) {
  if (!fBinding) return;
  FlushEdits();
  fShowBefore = false;
  TEditSession* session = nullptr;
  if (WantsDevelop() && !path.isEmpty()) session = SessionFor(path);
  fEditPath = session ? path : QString();
  fSessions->SetBound(session);
  BindingsSetSession(session);
  UpdateUndoMenu();
}

bool TFormMain::SavePending() const {
  return fSaveTimer && fSaveTimer->IsActive();
}

void TFormMain::FlushEdits() {
  if (fSaveTimer) fSaveTimer->Stop();
  if (fEditPath.isEmpty() || !fSessions) return;
  TEditSession* session = fSessions->Find(fEditPath);
  if (!session || !session->Modified() || session->ReadOnly()) return;
  if (SaveSessionEdits(fEditPath, *session)) StoreDeveloped(fEditPath, false);
}

bool TFormMain::SaveSessionEdits(const QString& path, TEditSession& session, QString* reason) {
  if (!PhotoThere(path)) {
    // Its edits can be saved nowhere: the session takes no more, and the close names them.
    session.SetReadOnly(true);
    const QString text = TrFmt(QStringLiteral("photo.gone"), {QFileInfo(path).fileName()});
    if (session.Modified()) fUnsavedEdits[path] = text;
    if (reason) *reason = text;
    return false;
  }
  try {
    SaveDopEdit(path, session.State());
    session.MarkSaved();
    fUnsavedEdits.remove(path);
    return true;
  } catch (const std::exception& error) {
    // The session stays modified, so the next save tries again.
    const QString message = ErrorMessage(error);
    fUnsavedEdits[path] = TrFmt(QStringLiteral("develop.saveFailed"), {message});
    SetStatusArg(QStringLiteral("develop.saveFailed"), message);
    if (reason) *reason = message;
    return false;
  }
}

QStringList TFormMain::RetryUnsavedWork() {
  QStringList lines;
  if (fInfo && !fMarksPath.isEmpty()) {
    FlushMarks();
    MarksEdited();
    if (!fMarksReadOnly && !fInfo->CurrentMarks().Equals(fMarks))
      lines << QFileInfo(fMarksPath).fileName() + QStringLiteral(": ") + fMarksFailure;
  }
  FlushEdits();
  const QStringList paths = fUnsavedEdits.keys();
  for (const QString& path : paths) {
    // The cache never frees a session with unsaved edits.
    TEditSession* session = fSessions ? fSessions->Find(path) : nullptr;
    if (!session || !session->Modified()) {
      fUnsavedEdits.remove(path);
      continue;
    }
    // A session made read-only by a photo that went may find it back; a flushed one failed now.
    const bool flushed = path == fEditPath && !session->ReadOnly();
    if (!flushed && SaveSessionEdits(path, *session)) {
      StoreDeveloped(path, false);
      continue;
    }
    if (fUnsavedEdits.contains(path))
      lines << QFileInfo(path).fileName() + QStringLiteral(": ") + fUnsavedEdits.value(path);
  }
  return lines;
}

void TFormMain::ReportUnsavedEdits() {
  // The user was asked at the close and chose to let them go.
  if (fCloseAnswered) return;
  for (auto it = fUnsavedEdits.cbegin(); it != fUnsavedEdits.cend(); ++it) {
    // The cache never frees a session with unsaved edits.
    const TEditSession* session = fSessions ? fSessions->Find(it.key()) : nullptr;
    if (session && session->Modified())
      ShowShutdownMessage(QFileInfo(it.key()).fileName(), it.value());
  }
}

void TFormMain::StoreDeveloped(const QString& path, bool missingOnly) {
  if (!fDevelopedStore || path.isEmpty()) return;
  try {
    IEditState state;
    LoadDopEdit(path, state);
    if (!state || state->IsEmpty()) {
      if (missingOnly) return;
      DropDeveloped(path);
      if (fStrip) fStrip->RefreshThumbnail(path);
      return;
    }
    const QString fileName = DevelopedFileName(path, state);
    if (fileName.isEmpty()) return;
    if (missingOnly && QFileInfo::exists(fileName)) return;
    TPhotoCacheEntry* entry = fCache ? fCache->Find(path) : nullptr;
    if (!entry || !entry->Linear()) {
      if (!missingOnly && fStrip) fStrip->RefreshThumbnail(path);
      return;
    }
    fDevelopedStore->Store(path, state, entry->Linear(), ShotWhiteBalance(entry->Meta));
  } catch (const std::exception&) {
    // The thumbnail shows what exists.
    if (!missingOnly && fStrip) fStrip->RefreshThumbnail(path);
  }
}

void TFormMain::DevelopedStored(const QString& path, bool) {
  if (fStrip) fStrip->RefreshThumbnail(path);
}

void TFormMain::EditsEdited() {
  fSaveTimer->Start();
  UpdateUndoMenu();
}

void TFormMain::SaveTimerTick() {
  FlushEdits();
}

QString TFormMain::StepText(const QString& key, const QStringList& args) {
  const QString text = Tr(key);
  if (args.isEmpty()) return text;
  if (!text.contains(u'%')) return text + u' ' + args.front();
  return TrFmt(key, {args.front()});
}

void TFormMain::UpdateUndoMenu() {
  const TEditSession* session = BoundSession();
  QString key;
  QStringList args;
  const bool canUndo = session && session->UndoLabel(key, args);
  fMenuUndo->setText(canUndo ? TrFmt(QStringLiteral("menu.undoNamed"), {StepText(key, args)})
                             : Tr(QStringLiteral("menu.undo")));
  fMenuUndo->setEnabled(canUndo);
  const bool canRedo = session && session->RedoLabel(key, args);
  fMenuRedo->setText(canRedo ? TrFmt(QStringLiteral("menu.redoNamed"), {StepText(key, args)})
                             : Tr(QStringLiteral("menu.redo")));
  fMenuRedo->setEnabled(canRedo);
}

void TFormMain::MenuUndoClick() {
  if (TEditSession* session = BoundSession()) session->Undo();
}

void TFormMain::MenuRedoClick() {
  if (TEditSession* session = BoundSession()) session->Redo();
}
