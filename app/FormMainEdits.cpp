// Edit sessions, autosave, the look and the undo menu. The handlers are wired to the bindings, the
// viewer, the develop panel and the timers; the edit flow itself is still to come.
#include <QAction>

#include "app/FormMain.h"
#include "bindings/ColorBinding.h"
#include "controls/DevelopPanel.h"
#include "engine/EditSession.h"

void TFormMain::SelectEditSession(const QString&) {}

void TFormMain::FlushEdits() {}

void TFormMain::StoreDeveloped(const QString&, bool) {}

void TFormMain::DevelopedStored(const QString&, bool) {}

void TFormMain::EditsEdited() {}

void TFormMain::SaveTimerTick() {}

void TFormMain::LookChanged(TLookSender) {}

void TFormMain::ApplyLook() {}

void TFormMain::ToggleBefore() {}

void TFormMain::SyncWhiteBalance(bool, const TRawMetadata&) {}

void TFormMain::DetailZoom100() {}

void TFormMain::DevelopExpandedChanged() {
  fPanelRight->setFixedWidth(fDevelop->Expanded() ? RightWideWidth : RightWidth);
  if (fColorBinding) fColorBinding->ExpandedChanged();
}

void TFormMain::DevelopTabChanged(TDevelopTab) {}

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
  ShowNotImplemented(QStringLiteral("menu.undo"));
}

void TFormMain::MenuRedoClick() {
  ShowNotImplemented(QStringLiteral("menu.redo"));
}
