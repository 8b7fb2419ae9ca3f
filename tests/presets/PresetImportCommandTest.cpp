/*
 * Runs the import command against a host whose callbacks record what they receive instead of
 * opening dialogs. A test puts paths in fChosen, calls PresetImport or ImportPresetFiles, then
 * reads the recorded counts and results and what LoadPresets finds in the store. The window is
 * part of the check too, because the command must leave its cursor as it found it.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "presets/PresetImportCommand.h"
#include "tests/presets/PresetTestKit.h"
#include "tests/support/TempFolder.h"

namespace {

const QByteArray Xmp =
    "<x:xmpmeta><rdf:RDF><rdf:Description rdf:about=\"\" "
    "xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" crs:Exposure2012=\"+0.50\"/>"
    "</rdf:RDF></x:xmpmeta>";

class TPresetImportCommandTest : public TPresetsTest {
 protected:
  TPresetImportCommandTest() {
    fHost.Window = &fWindow;
    fHost.ReloadPresets = [this] { ++fReloads; };
    fHost.ChooseFiles = [this](QWidget* owner) {
      EXPECT_EQ(owner, &fWindow);
      return fChosen;
    };
    fHost.ShowReport = [this](const std::vector<TImportResult>& results, qint32 stored,
                              qint32 skipped) {
      ++fReports;
      fResults = results;
      fStored = stored;
      fSkipped = skipped;
    };
  }

  TTempFolder fFolder;
  QWidget fWindow;
  TPresetImportHost fHost;
  QStringList fChosen;
  int fReloads = 0, fReports = 0;
  std::vector<TImportResult> fResults;
  // Start at -1 so that a report that never came cannot pass for one with a count of 0.
  qint32 fStored = -1, fSkipped = -1;
};

TEST_F(TPresetImportCommandTest, TwoFilesInOneReport) {
  fFolder.Write(QStringLiteral("A.xmp"), Xmp);
  fFolder.Write(QStringLiteral("B.lrtemplate"), "not a template");
  fChosen = {fFolder.File(QStringLiteral("A.xmp")), fFolder.File(QStringLiteral("B.lrtemplate"))};
  PresetImport(fHost);
  EXPECT_EQ(fReloads, 1);
  ASSERT_EQ(fReports, 1);
  ASSERT_EQ(fResults.size(), 2u);
  EXPECT_EQ(fResults[0].Source, fChosen[0]);
  // A file that cannot be read does not stop the others: it becomes a reason in its own result,
  // and A is still stored.
  EXPECT_EQ(fResults[1].Unreadable, QStringList{"B: not a Lightroom template"});
  EXPECT_EQ(fStored, 1);
  EXPECT_EQ(fSkipped, 0);
  EXPECT_EQ(LoadPresets(pcImported).size(), 1u);
  EXPECT_EQ(fWindow.cursor().shape(), Qt::ArrowCursor);
}

// Two chosen files of one name from two folders: the report's count is what is stored and
// listed, also when the same pair is imported again.
TEST_F(TPresetImportCommandTest, SameNamedFilesFromTwoFoldersBothStay) {
  fFolder.Write(QStringLiteral("a/Look.xmp"), Xmp);
  fFolder.Write(QStringLiteral("b/Look.xmp"), Xmp);
  const QStringList files = {fFolder.File(QStringLiteral("a/Look.xmp")),
                             fFolder.File(QStringLiteral("b/Look.xmp"))};
  // Round two must again list 2, not 4: the import clears what the earlier round stored from
  // Look.xmp, but the second file must not clear what the first has just stored.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ImportPresetFiles(fHost, files);
    EXPECT_EQ(fStored, 2);
    QStringList listed;
    for (const TPreset& preset : LoadPresets(pcImported))
      listed << preset.Collection + u'/' + preset.Name + u'<' + preset.Source;
    EXPECT_EQ(listed, QStringList({"Imported/Look<Look.xmp", "Imported/Look<Look.xmp"}));
  }
}

TEST_F(TPresetImportCommandTest, CancelShowsNothing) {
  // fChosen is still empty here, which is how a cancelled choice reaches the command.
  PresetImport(fHost);
  EXPECT_EQ(fReloads, 0);
  EXPECT_EQ(fReports, 0);
}

TEST_F(TPresetImportCommandTest, StoreFailureReachesTheCallerWithTheCursorBack) {
  fFolder.Write(QStringLiteral("A.xmp"), Xmp);
  // A file where the imported folder must be: the store cannot file anything.
  WriteFile(PresetCategoryPath(pcImported), "x");
  // A shape other than the default arrow tells restoring the old cursor from merely resetting it.
  fWindow.setCursor(Qt::CrossCursor);
  EXPECT_ANY_THROW(ImportPresetFiles(fHost, {fFolder.File(QStringLiteral("A.xmp"))}));
  EXPECT_EQ(fWindow.cursor().shape(), Qt::CrossCursor);
  EXPECT_EQ(fReports, 0);
}

}  // namespace
