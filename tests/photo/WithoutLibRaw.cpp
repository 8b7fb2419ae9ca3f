/*
 * Starts a private copy of the tool with an edited environment, so whatever lies beside the
 * original is out of its reach.
 */
#include "tests/photo/WithoutLibRaw.h"

#include <QFile>
#include <QFileInfo>

bool RunWithoutLibRaw(const QString& tool, const TTempFolder& dir, const QStringList& arguments,
                      QProcess& process) {
  const QString program = dir.File(QFileInfo(tool).fileName());
  if (!QFile::copy(tool, program)) return false;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  // The wait has Qt's default limit of 30 seconds, so a slower tool also gives false.
  return process.waitForFinished();
}
