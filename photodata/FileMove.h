#pragma once

#include <QString>

// File moves and deletions that report failure with the system's message (EInOutError).

// Moves a file to a name that must not exist yet: fails, changing nothing, when the target exists.
void MoveFileNoReplace(const QString& fromPath, const QString& toPath);

// Deletes a file; a missing file is no failure.
void DeleteFileIfExists(const QString& path);

// Moves a file through its name plus ".rename", the way a name that differs from the target only
// in letter case is changed. When the second step fails the file goes back to its name.
void MoveFileThroughRename(const QString& fromPath, const QString& toPath);
