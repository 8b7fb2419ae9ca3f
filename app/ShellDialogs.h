#pragma once

#include <QString>
#include <functional>

class QWidget;

// The platform dialogs the main window opens besides its own, each replaceable by tests and tools.

// The platform's folder dialog, opened in a folder; empty when cancelled.
QString ChooseFolder(QWidget* owner, const QString& title, const QString& startFolder);
// Replaces the folder dialog when set.
extern std::function<QString(const QString& title, const QString& startFolder)> ChooseFolderHook;

// What the user made of a photo could not be saved while the window closes: the status line goes
// with the window, so a modal message names the photo's file and the failure instead.
void ShowShutdownMessage(const QString& fileName, const QString& text);
// Replaces the modal message when set.
extern std::function<void(const QString& fileName, const QString& text)> ShutdownMessageHook;
