#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "core/Json.h"
#include "core/KelvoError.h"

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

// The program's standard output; a missing program or a failed run fails the test.
inline QString RunTool(const QString& program, const QStringList& args,
                       const QByteArray& input = {}) {
  return QString::fromUtf8(RunOracle(program, args, input).Out);
}

// The members exiftool -j gives for one file.
inline TJson ExiftoolJson(const QStringList& args) {
  const QString out = RunTool(QStringLiteral("exiftool"), QStringList{"-j"} + args);
  try {
    const TJson list = ParseJson(out);
    if (list.is_array() && list.size() == 1 && list[0].is_object()) return list[0];
  } catch (const EJsonError&) {
  }
  ADD_FAILURE() << "exiftool gave: " << out.toStdString();
  return TJson::object();
}

// One member as exiftool wrote it, numbers as their JSON text; "<missing>" when absent.
inline QString ExiftoolValue(const TJson& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end()) return QStringLiteral("<missing>");
  return it->is_string() ? JsonQString(*it) : QString::fromStdString(JsonNumberText(*it));
}
