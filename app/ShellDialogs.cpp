#include "app/ShellDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

std::function<QString(const QString& title, const QString& startFolder)> ChooseFolderHook;
std::function<void(const QString& fileName, const QString& text)> ShutdownMessageHook;

QString ChooseFolder(QWidget* owner, const QString& title, const QString& startFolder) {
  if (ChooseFolderHook) return ChooseFolderHook(title, startFolder);
  return QFileDialog::getExistingDirectory(owner, title, startFolder);
}

void ShowShutdownMessage(const QString& fileName, const QString& text) {
  if (ShutdownMessageHook) {
    ShutdownMessageHook(fileName, text);
    return;
  }
  // No owner: the main window is already going.
  QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), fileName, QMessageBox::Ok);
  box.setInformativeText(text);
  box.exec();
}
