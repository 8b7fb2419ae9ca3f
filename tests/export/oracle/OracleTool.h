#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// What one run of an oracle program gave.
struct TToolRun {
  QByteArray Out;
  QString Err;
  int ExitCode = -1;
};

// Runs a program that scripts/setup installs; a missing program or a run that does not finish
// fails the test.
inline TToolRun RunOracle(const QString& program, const QStringList& args,
                          const QByteArray& input = {}) {
  TToolRun run;
  if (QStandardPaths::findExecutable(program).isEmpty()) {
    ADD_FAILURE() << program.toStdString() << " is not installed (scripts/setup installs it)";
    return run;
  }
  QProcess process;
  process.start(program, args);
  process.write(input);
  process.closeWriteChannel();
  if (!process.waitForFinished(60000)) {
    ADD_FAILURE() << program.toStdString() << " did not finish";
    return run;
  }
  run.Out = process.readAllStandardOutput();
  run.Err = QString::fromUtf8(process.readAllStandardError());
  run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return run;
}
