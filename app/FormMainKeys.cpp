// The main window's own keys, seen before the control with the focus: Escape for the filmstrip's
// menu, the before/after switch and the zoom keys.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "app/FormMain.h"
#include "controls/ContextMenu.h"
#include "engine/EditSession.h"

namespace {

// A backslash typed there is text, not the before/after switch.
bool TextHasFocus() {
  const QWidget* focus = QApplication::focusWidget();
  return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
         qobject_cast<const QPlainTextEdit*>(focus);
}

// Text typed in a box has its own undo history, which the box's undo keys walk first.
bool TypedTextHasFocus() {
  const auto* edit = qobject_cast<const QLineEdit*>(QApplication::focusWidget());
  return edit && edit->isModified();
}

}  // namespace

void TFormMain::FormKeyDown(int& key, QChar& keyChar, Qt::KeyboardModifiers shift) {
  if (key == Qt::Key_Escape && fContextMenu && fContextMenu->IsOpen()) {
    fContextMenu->Close();
    key = 0;
    return;
  }
  if (keyChar == u'\\' && WantsDevelop() && BoundSession() && !TextHasFocus()) {
    ToggleBefore();
    key = 0;
    keyChar = QChar();
    return;
  }
  if (!(shift & Qt::ControlModifier) || (shift & Qt::AltModifier)) return;
  switch (key) {
    case Qt::Key_Z:
      // Ctrl+Z itself is the Undo item's short cut.
      if ((shift & Qt::ShiftModifier) && !TypedTextHasFocus() && BoundSession() &&
          BoundSession()->Redo())
        key = 0;
      return;
    case Qt::Key_0:
      fViewer->ZoomFit();
      break;
    case Qt::Key_1:
      fViewer->Zoom100();
      break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      fViewer->ZoomIn();
      break;
    case Qt::Key_Minus:
      fViewer->ZoomOut();
      break;
    default:
      return;
  }
  key = 0;
}
