/*
 * Runs the export tool as a process of its own on one good and one broken photo, then checks its
 * output, the written file's size and the exit code.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include "core/FileUtils.h"
#include "export/ExportSettingsFile.h"
#include "tests/export/ExportKit.h"
#include "tests/support/QtPrint.h"

// The developer tool exports with the settings of the data folder's export.json and prints one
// line per photo.
TEST(ExportTool, ExportsWithTheStoredSettings) {
  TTempFolder home;
  TTempFolder photos;
  TExportSettings settings = DefaultExportSettings();
  settings.Format = efPng;
  settings.Folder = xfSameFolder;
  home.Write("kelvo/export.json", ExportSettingsToJson(settings).toUtf8());
  const QString good = WriteFixture(photos, "DSC_0042.NEF");
  photos.Write("broken.NEF", "not a RAW file");

  QProcess tool;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Points only the child at the temporary home, where the settings were written. The rest of the
  // environment is kept, as the program may need it to start.
  environment.insert("USERPROFILE", home.Path());
  tool.setProcessEnvironment(environment);
  tool.start(KELVO_EXPORT_TOOL, {good, photos.File("broken.NEF")});
  // Waits at most 60 seconds, so a hanging tool fails the test.
  ASSERT_TRUE(tool.waitForFinished(60000));
  const QStringList lines =
      QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
  const QString target = photos.File("DSC_0042.png");
  EXPECT_EQ(lines[0], QStringLiteral("done %1 -> %2 (96 x 64, %3 bytes)")
                          .arg(good, target)
                          .arg(QFileInfo(target).size()));
  EXPECT_TRUE(lines[1].startsWith("failed " + photos.File("broken.NEF") + ": "))
      << lines[1].toStdString();
  // One failed photo is enough for exit code 1, although the other was exported.
  EXPECT_EQ(tool.exitCode(), 1);
}
