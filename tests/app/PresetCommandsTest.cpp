// The preset panels' commands on the photo and on the preset store: applying presets and colour
// filters, new presets with their name and groups, update, rename and delete of custom presets
// and the delete of an imported collection. Dialogs are answered in the test; time runs on the
// manual clock.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <memory>
#include <optional>

#include "app/FormDialog.h"
#include "app/FormMain.h"
#include "controls/ChipBar.h"
#include "controls/KelvoSwitch.h"
#include "core/Clock.h"
#include "engine/EditSession.h"
#include "library/Filmstrip.h"
#include "photodata/DopFile.h"
#include "presets/ColorFilter.h"
#include "presets/FormEditGroups.h"
#include "presets/PresetPanel.h"
#include "tests/app/PhotoWindowKit.h"

namespace {

class PresetCommands : public TPhotoWindowTest {
 protected:
  void TearDown() override {
    FormEditGroupsSeams() = RealFormEditGroupsSeams();
    TPhotoWindowTest::TearDown();
  }
  // The window in the module with a.nef shown.
  TFormMain& MakeShownWindow(TAppModule module) {
    TFormMain& window = MakePhotoWindow();
    window.ModeButton(module)->click();
    fPhoto = WriteRaw("a.nef");
    window.Strip()->SetFiles({fPhoto});
    window.Strip()->SelectIndex(0, true);
    EXPECT_TRUE(WaitDone(fPhoto));
    fClock->Advance(0);
    return window;
  }
  // The groups dialog answers OK with the groups set (none: as it opened) or cancels; the groups
  // it opened with are kept.
  void AnswerGroups(bool ok, std::optional<TEditGroups> groups = {}) {
    FormEditGroupsSeams().ShowModal = [this, ok, groups](TFormEditGroups& form) {
      fStartGroups.push_back(form.Groups());
      if (groups)
        for (int i = 0; i < EditGroupCount; ++i)
          if (groups->Contains(TEditGroup(i)) != form.Switch(TEditGroup(i))->Checked())
            Click(form.Switch(TEditGroup(i)), QPointF(22, 11));
      return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
  }
  static TPreset Custom(const QString& name, TEditGroups groups = DefaultPresetGroups) {
    TEditSnapshot snapshot;
    snapshot.Groups = groups;
    return CreatePreset(pcCustom, name, QString(), snapshot);
  }
  static TPreset Find(TPresetCategory category, const QString& id) {
    for (const TPreset& preset : LoadPresets(category))
      if (preset.Id == id) return preset;
    return {};
  }
  QString UndoText() { return fWindow->findChild<QAction*>(QStringLiteral("MenuUndo"))->text(); }

  std::unique_ptr<TManualClock> fClock = std::make_unique<TManualClock>();
  QString fPhoto;
  std::vector<TEditGroups> fStartGroups;
};

// A click on a tile applies it as one step named after it; a second click changes nothing and
// adds no step. A filter adds its own step. Without a photo nothing happens.
TEST_F(PresetCommands, ATileIsAppliedAsOneStep) {
  {
    TFormMain& window = MakePhotoWindow();
    window.PresetApply(Find(pcBuiltIn, "vivid"));
    EXPECT_EQ(window.StatusText(), "No photo selected");
    fWindow.reset();
  }
  TFormMain& window = MakeShownWindow(amDevelop);
  const TPreset vivid = Find(pcBuiltIn, "vivid");
  window.Presets()->OnApply(vivid);
  EXPECT_EQ(window.StatusText(), "Preset «Vivid» applied");
  EXPECT_EQ(UndoText(), "Undo Preset Vivid");
  const IEditState once = window.BoundSession()->State();
  EXPECT_FALSE(once->SameAs(EmptyEditState()));
  window.Presets()->OnApply(vivid);
  EXPECT_EQ(window.StatusText(), "The preset «Vivid» changes nothing in this photo");
  window.MenuUndoClick();
  EXPECT_TRUE(window.BoundSession()->State()->SameAs(EmptyEditState()));

  const TPreset filter = window.Filters()->Grid()->Items().front().Preset;
  window.Filters()->OnApply(filter);
  EXPECT_EQ(window.StatusText(), "Filter «" + window.PresetTitle(filter) + "» applied");
  EXPECT_EQ(UndoText(), "Undo Filter " + window.PresetTitle(filter));
  // The step is saved with the photo's other edits.
  fClock->Advance(500);
  IEditState saved;
  LoadDopEdit(fPhoto, saved);
  ASSERT_NE(saved, nullptr);
  EXPECT_TRUE(saved->SameAs(window.BoundSession()->State()));
}

// In Library the photo is not bound: the preset is written to its .dop at once.
TEST_F(PresetCommands, InLibraryTheSidecarIsWrittenAtOnce) {
  TFormMain& window = MakeShownWindow(amLibrary);
  window.PresetApply(Find(pcBuiltIn, "bwClassic"));
  EXPECT_EQ(window.StatusText(), "Preset «Classic B&W» applied");
  IEditState saved;
  LoadDopEdit(fPhoto, saved);
  ASSERT_NE(saved, nullptr);
  EXPECT_FALSE(saved->SameAs(EmptyEditState()));
}

// A new preset asks for a name (refused while empty or taken), then for its groups; the groups
// chosen are where the next new preset starts, and a cancel keeps them.
TEST_F(PresetCommands, ANewPresetHasANameAndGroups) {
  Custom("Mine");
  TFormMain& window = MakeShownWindow(amDevelop);
  {
    TDialogAnswers answers;
    answers.Type("   ").Type(" mINE ").Cancel();
    for (int i = 0; i < 3; ++i)
      window.PresetNew();
    ASSERT_EQ(answers.Seen().size(), 3u);
    EXPECT_EQ(answers.Seen()[0].Title, "New preset");
    EXPECT_EQ(answers.Seen()[0].OkCaption, "Continue");
    EXPECT_EQ(answers.Seen()[0].Error, "Type a name.");
    EXPECT_FALSE(answers.Seen()[0].OkEnabled);
    EXPECT_EQ(answers.Seen()[1].Error, "A custom preset with this name already exists.");
    EXPECT_FALSE(answers.Seen()[1].OkEnabled);
  }
  EXPECT_TRUE(fStartGroups.empty());

  TDialogAnswers answers;
  answers.Type("Warm look").Type("Warm look").Type("Other");
  AnswerGroups(false, TEditGroups{}.With(egTone));
  window.PresetNew();
  EXPECT_EQ(fStartGroups.back(), DefaultPresetGroups);
  EXPECT_TRUE(Find(pcCustom, "Warm look").Id.isEmpty());

  AnswerGroups(true, TEditGroups{}.With(egTone));
  window.PresetNew();
  EXPECT_EQ(fStartGroups.back(), DefaultPresetGroups) << "a cancel kept the groups";
  const TPreset made = Find(pcCustom, "Warm look");
  EXPECT_EQ(made.Snapshot.Groups, TEditGroups{}.With(egTone));
  EXPECT_TRUE(QFile::exists(QDir(PresetCategoryPath(pcCustom)).filePath("Warm look.kvpreset")));
  EXPECT_EQ(window.StatusText(), "Preset «Warm look» saved");
  TPreset selected;
  ASSERT_TRUE(window.Presets()->SelectedPreset(selected));
  EXPECT_EQ(selected.FileName, made.FileName);

  AnswerGroups(false);
  window.PresetNew();
  EXPECT_EQ(fStartGroups.back(), TEditGroups{}.With(egTone));
}

// Update starts from the preset's own groups (else those of the last new preset) and never
// changes the latter; a refusal of the store is shown and nothing reloads. Rename keeps the
// preset's own name acceptable and shows nothing; delete asks first.
TEST_F(PresetCommands, CustomPresetsAreUpdatedRenamedAndDeleted) {
  const TPreset grouped = Custom("Grouped", TEditGroups{}.With(egGrain));
  const TPreset bare = Custom("Bare", TEditGroups{});
  TFormMain& window = MakeShownWindow(amDevelop);

  AnswerGroups(true);
  window.PresetUpdate(grouped);
  window.PresetUpdate(bare);
  ASSERT_EQ(fStartGroups.size(), 2u);
  EXPECT_EQ(fStartGroups[0], TEditGroups{}.With(egGrain));
  EXPECT_EQ(fStartGroups[1], DefaultPresetGroups);
  EXPECT_EQ(window.StatusText(), "Preset «Bare» updated");
  EXPECT_EQ(Find(pcCustom, bare.Id).Snapshot.Groups, DefaultPresetGroups);

  window.PresetUpdate(Find(pcBuiltIn, "vivid"));
  EXPECT_EQ(window.StatusText(), "Could not save the preset: Only a custom preset can be changed");

  TDialogAnswers answers;
  answers.Type("Grouped").Type("bare").Ok().Cancel().Ok();
  window.SetStatus([] { return QStringLiteral("x"); });
  window.PresetRename(grouped);
  EXPECT_EQ(answers.Seen()[0].Input, "Grouped");
  EXPECT_TRUE(answers.Seen()[0].OkEnabled) << "its own name is no clash";
  window.PresetRename(grouped);
  EXPECT_EQ(answers.Seen()[1].Error, "A custom preset with this name already exists.");
  EXPECT_EQ(window.StatusText(), "x");

  window.PresetDelete(grouped);
  EXPECT_EQ(answers.Seen()[2].Title, "Delete preset");
  EXPECT_EQ(answers.Seen()[2].Message, "Delete the preset «Grouped»? Its file is removed.");
  EXPECT_EQ(window.StatusText(), "Preset «Grouped» deleted");
  EXPECT_FALSE(QFile::exists(grouped.FileName));
  window.PresetDelete(bare);
  EXPECT_TRUE(QFile::exists(bare.FileName));
  window.PresetDelete(bare);
  EXPECT_EQ(window.StatusText(), "Preset «Bare» deleted");
  EXPECT_TRUE(answers.Done());
}

// The trash icon of an imported collection deletes it after a confirmation; a collection whose
// folder is still there afterwards is reported as not deleted. The panel reloads either way.
TEST_F(PresetCommands, DeletingACollectionTellsWhetherItWentAway) {
  TEditSnapshot snapshot;
  snapshot.Groups = DefaultPresetGroups;
  CreatePreset("Road trip", "One", "film.zip", snapshot, {});
  CreatePreset("Stuck", "Two", "stuck.zip", snapshot, {});
  TFormMain& window = MakeShownWindow(amDevelop);
  const auto shown = [&window](const QString& collection) {
    for (const TPresetItem& item : window.Presets()->Grid()->Items())
      if (item.Preset.Category == pcImported && item.Preset.Collection == collection) return true;
    return false;
  };
  ASSERT_TRUE(shown("Road trip"));

  TDialogAnswers answers;
  answers.Cancel().Ok().Ok();
  window.PresetDeleteCollection("Road trip");
  EXPECT_TRUE(shown("Road trip"));
  window.PresetDeleteCollection("Road trip");
  EXPECT_EQ(answers.Seen()[1].Message, "Delete the collection «Road trip» with all its presets?");
  EXPECT_EQ(window.StatusText(), "Collection «Road trip» deleted");
  EXPECT_FALSE(shown("Road trip"));

  QStringList asked;
  window.PresetStore().DeleteCollection = [&asked](const QString& name) { asked << name; };
  window.PresetDeleteCollection("Stuck");
  EXPECT_EQ(asked, QStringList{"Stuck"});
  EXPECT_EQ(window.StatusText(), "Could not delete the collection «Stuck»");
  EXPECT_TRUE(shown("Stuck"));
}

}  // namespace
