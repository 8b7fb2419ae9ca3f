// The left tabs of Develop with the preset and colour-filter panels, the diagnostic preview of the
// command line, and the Export command.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>

#include "app/FormMain.h"
#include "app/StartActions.h"
#include "controls/TextTabs.h"
#include "export/ExportSettingsFile.h"
#include "export/FormExport.h"
#include "library/Filmstrip.h"
#include "presets/PresetGrid.h"
#include "presets/PresetPanel.h"
#include "tests/app/AppTestKit.h"

namespace {

int BuiltInCount(const TPresetPanel* panel) {
  int count = 0;
  for (const TPresetItem& item : panel->Grid()->Items())
    count += item.Preset.Category == pcBuiltIn;
  return count;
}

class PresetSide : public TMainWindowTest {
 protected:
  void TearDown() override {
    FormExportSeams() = RealFormExportSeams();
    TMainWindowTest::TearDown();
  }
};

// The tabs start on the presets; Develop shows the chosen panel under them, the other modules none.
TEST_F(PresetSide, TheLeftTabsChooseThePanelInDevelop) {
  TFormMain& window = MakeWindow();
  TTextTabs* tabs = window.LeftTabs();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->Texts(), (QStringList{"Presets", "Filters"}));
  EXPECT_EQ(tabs->Index(), 0);
  EXPECT_EQ(window.Presets()->Mode(), ppmPresets);
  EXPECT_EQ(window.Filters()->Mode(), ppmFilters);
  // The built-in presets were installed and listed; the filters need no files.
  EXPECT_EQ(BuiltInCount(window.Presets()), 37);
  EXPECT_EQ(window.Filters()->Grid()->Items().size(), 32u);

  struct TCase {
    TAppModule Module;
    int Tab;
    bool Tabs, Presets, Filters;
  };
  const std::vector<TCase> cases = {
      {amLibrary, 0, false, false, false}, {amDevelop, 0, true, true, false},
      {amDevelop, 1, true, false, true},   {amLab, 1, false, false, false},
      {amDevelop, 1, true, false, true},   {amLibrary, 1, false, false, false},
  };
  for (const TCase& c : cases) {
    window.ModeButton(c.Module)->click();
    window.LeftTabPicked(c.Tab);
    EXPECT_EQ(tabs->Index(), c.Tab);
    EXPECT_EQ(!tabs->isHidden(), c.Tabs) << c.Module << " " << c.Tab;
    EXPECT_EQ(!window.Presets()->isHidden(), c.Presets) << c.Module << " " << c.Tab;
    EXPECT_EQ(!window.Filters()->isHidden(), c.Filters) << c.Module << " " << c.Tab;
  }
  // A tab picked with the mouse, and the tab texts in another language.
  window.ModeButton(amDevelop)->click();
  tabs->OnPick(0);
  EXPECT_FALSE(window.Presets()->isHidden());
  window.LanguageClick(window.LanguageItem(alGerman));
  EXPECT_EQ(tabs->Texts(), (QStringList{"Vorgaben", "Filter"}));
  EXPECT_EQ(tabs->Index(), 0);
  window.LanguageClick(window.LanguageItem(alEnglish));
}

// Without a developed photo neither panel has a picture to render its tiles from.
TEST_F(PresetSide, WithoutAPhotoThePanelsRenderNothing) {
  TFormMain& window = MakeWindow();
  window.ModeButton(amDevelop)->click();
  window.UpdatePresetSource();
  for (TPresetPanel* panel : {window.Presets(), window.Filters()}) {
    EXPECT_EQ(panel->Small(), nullptr);
    EXPECT_FALSE(panel->Rendering());
  }
  EXPECT_FALSE(window.PresetPreviewing());
}

// A presets folder that cannot be made does not stop the start: the panel lists no built-ins.
TEST_F(PresetSide, AFailedInstallOfTheBuiltInPresetsIsIgnored) {
  QDir().mkpath(Home().Data());
  QFile blocker(Home().Data("presets"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  TFormMain& window = MakeWindow();
  EXPECT_EQ(BuiltInCount(window.Presets()), 0);
  EXPECT_EQ(window.Filters()->Grid()->Items().size(), 32u);
}

// The command line's preview writes its diagnostic line, also for a preset that is not there.
TEST_F(PresetSide, ThePresetPreviewSwitchShowsTheGpuLine) {
  TFormMain& window = MakeWindow();
  TStartActions::Run({saPresetPreview, 14000, 40, {}}, window);
  EXPECT_EQ(window.StatusText(), "gpu tiles=0 pref=False");
  EXPECT_FALSE(window.PresetPreviewing());
}

// Export needs photos in the strip; the dialog's settings are saved only when it ends with
// Export, and then the chosen photos are exported.
TEST_F(PresetSide, ExportOpensTheDialogOnTheStripAndSavesOnlyOnExport) {
  TFormMain& window = MakeWindow();
  window.MenuExportClick();
  EXPECT_EQ(window.StatusText(), "There are no photos to export");

  const QStringList paths = {"/photos/a.nef", "/photos/b.nef", "/photos/c.nef"};
  window.Strip()->SetFiles(paths);
  QStringList exported;
  int shown = 0;
  FormExportSeams().RunExport = [&](const QStringList& chosen, const TExportSettings&, QWidget*) {
    exported = chosen;
  };
  const QString file = Home().Data("export.json");
  for (int answer : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
    FormExportSeams().ShowModal = [&](TFormExport& form) {
      ++shown;
      // No current photo: the whole folder goes.
      EXPECT_TRUE(form.ScopeFolder());
      EXPECT_EQ(form.Paths(), paths);
      return answer;
    };
    window.MenuExportClick();
    EXPECT_EQ(QFile::exists(file), answer == QDialog::Accepted);
    EXPECT_EQ(exported, answer == QDialog::Accepted ? paths : QStringList());
  }
  EXPECT_EQ(shown, 2);
}

}  // namespace
