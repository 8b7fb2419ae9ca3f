#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The platform dialogs the main window opens besides its own, each replaceable by tests and tools.

// The platform's folder dialog, opened in a folder; empty when cancelled.
QString ChooseFolder(QWidget* owner, const QString& title, const QString& startFolder);
// Replaces the folder dialog when set.
extern std::function<QString(const QString& title, const QString& startFolder)> ChooseFolderHook;

// What the user made of a photo could not be saved while the window closes: the status line goes
// with the window, so a modal message names the photo's file and the failure instead. On the
// offscreen platform, where nobody could answer it, the message goes to the error output.
void ShowShutdownMessage(const QString& fileName, const QString& text);
// Replaces the modal message when set.
extern std::function<void(const QString& fileName, const QString& text)> ShutdownMessageHook;

// Work that still could not be saved when the window is about to close, one line a photo (its
// file name and the failure): a modal question with "Close anyway" and "Cancel". True to close.
// On the offscreen platform the lines go to the error output and the close goes on.
bool AskCloseAnyway(QWidget* owner, const QStringList& lines);
// Replaces the question when set.
extern std::function<bool(const QStringList& lines)> CloseQuestionHook;
