#pragma once

#include <QString>
#include <QStringList>

// Where a library or program that ships with Kelvo is looked for, nearest first: the program's
// folder, its "libs" folder, then "libs/linux64" of up to six parent folders, the walk ending at
// the root.
QStringList BundledFolders(const QString& programFolder);

// The folder of the running program.
QString ProgramFolder();

// Whether a file the search found may be loaded or run. A parent folder may belong to someone
// else, so a file in a "libs/linux64" folder is trusted only when the file, "linux64" and "libs"
// are owned by this user or root and writable by neither group nor others; any other path is
// trusted as it stands.
bool BundledFileTrusted(const QString& path);
