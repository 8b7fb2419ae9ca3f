#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include "tests/support/TempFolder.h"

// Runs a copy of the tool placed in the folder, with no "libs" folder beside it and no library
// path: a program that has no LibRaw. False when the copy cannot be made or does not finish.
bool RunWithoutLibRaw(const QString& tool, const TTempFolder& dir, const QStringList& arguments,
                      QProcess& process);
