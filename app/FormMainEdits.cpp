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
  try {
    SaveDopEdit(fEditPath, session->State());
    session->MarkSaved();
    StoreDeveloped(fEditPath, false);
    fUnsavedEdits.remove(fEditPath);
  } catch (const std::exception& error) {
    // The session stays modified, so the next flush tries again.
    const QString message = ErrorMessage(error);
    fUnsavedEdits[fEditPath] = TrFmt(QStringLiteral("develop.saveFailed"), {message});
    SetStatusArg(QStringLiteral("develop.saveFailed"), message);
  }
}

void TFormMain::ReportUnsavedEdits() {
  for (auto it = fUnsavedEdits.cbegin(); it != fUnsavedEdits.cend(); ++it) {
    // The cache never frees a session with unsaved edits.
    const TEditSession* session = fSessions ? fSessions->Find(it.key()) : nullptr;
    if (session && session->Modified() && !session->ReadOnly())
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
