// Edit and export commands of the main window. The menu items and their short cuts are wired; the
// commands themselves are still to come.
#include "app/FormMain.h"

IEditState TFormMain::CurrentEditState() {
  return EmptyEditState();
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
