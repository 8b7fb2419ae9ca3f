/*
 * Puts modal dialogs and messages before the user, with a global hook in front of each. A hook
 * that is set answers alone, and no dialog is built. Without one, the shutdown message and the
 * close question check for the offscreen platform and print to stderr there, and otherwise run a
 * QMessageBox.
 */
#include "app/ShellDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

#include "core/Localizer.h"

std::function<QString(const QString& title, const QString& startFolder)> ChooseFolderHook;
std::function<void(const QString& fileName, const QString& text)> ShutdownMessageHook;
std::function<bool(const QStringList& lines)> CloseQuestionHook;

namespace {

// Offscreen nobody sees a window, and a modal one would wait for ever.
bool NobodyToAsk() {
  return QGuiApplication::platformName() == QLatin1String("offscreen");
}

void PrintError(const QString& text) {
  // The converted bytes are a temporary that lives until this statement ends, long enough for
  // fprintf to read them.
  std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
}

}  // namespace

QString ChooseFolder(QWidget* owner, const QString& title, const QString& startFolder) {
  if (ChooseFolderHook) return ChooseFolderHook(title, startFolder);
  return QFileDialog::getExistingDirectory(owner, title, startFolder);
}

void ShowShutdownMessage(const QString& fileName, const QString& text) {
  if (ShutdownMessageHook) {
    ShutdownMessageHook(fileName, text);
    return;
  }
  if (NobodyToAsk()) {
    PrintError(fileName + QStringLiteral(": ") + text);
    return;
  }
  // No owner: the main window is already going.
  QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), fileName, QMessageBox::Ok);
  box.setInformativeText(text);
  box.exec();
}

bool AskCloseAnyway(QWidget* owner, const QStringList& lines) {
  if (CloseQuestionHook) return CloseQuestionHook(lines);
  const QString message = Tr(QStringLiteral("close.unsaved.message"));
  if (NobodyToAsk()) {
    PrintError(message + u'\n' + lines.join(u'\n'));
    return true;
  }
  QMessageBox box(QMessageBox::Warning, Tr(QStringLiteral("close.unsaved.title")), message,
                  QMessageBox::NoButton, owner);
  box.setInformativeText(lines.join(u'\n'));
  QPushButton* close =
      box.addButton(Tr(QStringLiteral("close.unsaved.close")), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(Tr(QStringLiteral("dialog.cancel")), QMessageBox::RejectRole);
  // Enter and Escape both land on Cancel, so unsaved work is given up only by choosing the close
  // button itself.
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.exec();
  // Compares the button, as exec returns no standard button code for custom buttons. Dismissing
  // the box counts as Cancel and gives false.
  return box.clickedButton() == close;
}
