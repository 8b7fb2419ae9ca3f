// The preset panels on the photo being developed: their source picture and the hover preview on
// the viewer, which stores nothing and ends with the photo's own look. Time runs on the manual
// clock.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <memory>

#include "app/FormMain.h"
#include "core/Clock.h"
#include "engine/EditSession.h"
#include "library/Filmstrip.h"
#include "presets/PresetPanel.h"
#include "tests/app/PhotoWindowKit.h"

namespace {

class PresetPreview : public TPhotoWindowTest {
 protected:
  TFormMain& MakeDevelopWindow() {
    TFormMain& window = MakePhotoWindow();
    window.ModeButton(amDevelop)->click();
    const QString a = WriteRaw("a.nef");
    window.Strip()->SetFiles({a});
    window.Strip()->SelectIndex(0, true);
    EXPECT_TRUE(WaitDone(a));
    fClock->Advance(0);
    EXPECT_NE(window.Viewer()->Linear(), nullptr);
    EXPECT_NE(window.BoundSession(), nullptr);
    return window;
  }
  static TPreset BuiltIn(const char* id) {
    for (const TPreset& preset : LoadPresets(pcBuiltIn))
      if (preset.Id == QLatin1String(id)) return preset;
    ADD_FAILURE() << id;
    return {};
  }
  // How far the viewer's look takes a red pixel from grey: 0 for a black-and-white look. No look
  // leaves the pixel as it is.
  float Colorfulness() const {
    float r = 0.5f, g = 0.2f, b = 0.1f;
    if (const IDevelopLook& look = fWindow->Viewer()->Look()) look->Process(r, g, b);
    return std::max({r, g, b}) - std::min({r, g, b});
  }

  std::unique_ptr<TManualClock> fClock = std::make_unique<TManualClock>();
};

// The shown panel renders from the photo; the hidden one gets nothing, and a switch of tabs swaps
// them.
TEST_F(PresetPreview, OnlyTheShownPanelGetsThePhoto) {
  TFormMain& window = MakeDevelopWindow();
  EXPECT_NE(window.Presets()->Small(), nullptr);
  EXPECT_EQ(window.Filters()->Small(), nullptr);
  window.LeftTabPicked(1);
  EXPECT_NE(window.Filters()->Small(), nullptr);
  window.ModeButton(amLibrary)->click();
  window.UpdatePresetSource();
  EXPECT_FALSE(window.Presets()->Rendering());
  EXPECT_FALSE(window.Filters()->Rendering());
}

// Resting on a tile shows the preset on the photo without a step or a write; leaving the tiles,
// or switching the tab, brings the photo's own look back. With the before view on nothing shows.
TEST_F(PresetPreview, AHoveredPresetShowsOnThePhotoUntilLeft) {
  TFormMain& window = MakeDevelopWindow();
  const TPreset bw = BuiltIn("bwClassic");
  ASSERT_GT(Colorfulness(), 0.1f);
  const IEditState before = window.BoundSession()->State();

  window.PresetPreview(bw, true);
  EXPECT_TRUE(window.PresetPreviewing());
  EXPECT_NEAR(Colorfulness(), 0, 1e-3);
  EXPECT_EQ(window.BoundSession()->State(), before);
  QString key;
  QStringList args;
  EXPECT_FALSE(window.BoundSession()->UndoLabel(key, args));
  EXPECT_FALSE(window.SavePending());

  window.PresetPreview(bw, false);
  EXPECT_FALSE(window.PresetPreviewing());
  fClock->Advance(0);
  EXPECT_GT(Colorfulness(), 0.1f);

  window.PresetPreview(bw, true);
  window.LeftTabPicked(1);
  EXPECT_FALSE(window.PresetPreviewing());
  fClock->Advance(0);
  EXPECT_GT(Colorfulness(), 0.1f);

  QTest::keyClick(&window, Qt::Key_Backslash);
  ASSERT_TRUE(window.ShowingBefore());
  window.PresetPreview(bw, true);
  EXPECT_FALSE(window.PresetPreviewing());
}

// The command line's preview takes a built-in preset by its place in the list, and its line
// names the tiles drawn on the card and the preference.
TEST_F(PresetPreview, ThePreviewSwitchPreviewsByNumber) {
  TFormMain& window = MakeDevelopWindow();
  window.TestPresetPreview(0);
  EXPECT_TRUE(window.PresetPreviewing());
  EXPECT_EQ(window.StatusText(), "gpu tiles=0 pref=False");
}

}  // namespace
