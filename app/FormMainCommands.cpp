// Edit and export commands of the main window. The menu items and their short cuts are wired; the
// commands themselves are still to come.
#include "app/FormMain.h"

TEditSession* TFormMain::SessionFor(const QString&) {
  return nullptr;
}

IEditState TFormMain::CurrentEditState() {
  return EmptyEditState();
}

bool TFormMain::ApplyEditsTo(const QString&, const TEditSnapshot&, const QString&,
                             const QStringList&) {
  return false;
}

bool TFormMain::ApplyChangesTo(const QString&, const TEditChanges&, const QString&,
                               const QStringList&) {
  return false;
}

void TFormMain::MenuCopyEditsClick() {
  ShowNotImplemented(QStringLiteral("menu.copyEdits"));
}

void TFormMain::MenuPasteEditsClick() {
  ShowNotImplemented(QStringLiteral("menu.pasteEdits"));
}

void TFormMain::MenuSyncEditsClick() {
  ShowNotImplemented(QStringLiteral("menu.syncEdits"));
}
