// The program started with the graphics card switched on, on Mesa's software device, driven as a
// person would: the renderer shared at start, the preferences' line about it, a frame the card
// cannot take, and the preferences command changing the background and turning the card off.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <algorithm>

#include "app/CanvasRect.h"
#include "app/FormMain.h"
#include "app/FormPreferences.h"
#include "app/Start.h"
#include "controls/KelvoSwitch.h"
#include "core/Settings.h"
#include "engine/LinearImage.h"
#include "presets/PresetPanel.h"
#include "tests/app/AppTestKit.h"

namespace {

constexpr quint32 GlOutOfMemory = 0x0505;

class ProgramWithTheCard : public TWidgetTest {
 protected:
  void TearDown() override {
    TFormMain::MakeGpu = nullptr;
    TFormPreferences::ExecuteHook = nullptr;
  }
};

// The Preferences command with the person's answer; gives the information line it showed.
QString Preferences(TFormMain& window, const std::function<void(TFormPreferences&)>& person) {
  QString info;
  TFormPreferences::ExecuteHook = [&](TFormPreferences& prefs) {
    info = prefs.findChild<QLabel*>("performance.useGpu.info")->text();
    person(prefs);
    return true;
  };
  window.MenuPreferencesClick();
  TFormPreferences::ExecuteHook = nullptr;
  return info;
}

}  // namespace

TEST_F(ProgramWithTheCard, SharesTheRendererAndFollowsThePreferences) {
  TTempFolder photos;
  WriteTripCatalog(photos);
  AppSettings().SetCatalogName("Trip");
  AppSettings().Prefs().SetBool(PrefUseGpu, true);
  AppSettings().Save();

  // The card refuses source textures for lack of memory while asked to.
  bool starved = false;
  TFormMain::MakeGpu = [&starved] {
    TGpuOptions options;
    options.SoftwareDevice = true;
    options.Fault = [&starved](QStringView step) {
      return starved && step == u"source texture" ? GlOutOfMemory : 0u;
    };
    return std::make_unique<TGpuRenderer>(std::move(options));
  };

  TStartHooks hooks;
  hooks.Started = [&](TFormMain& window) {
    // The module's line has replaced the card's at once.
    EXPECT_EQ(window.StatusText(), "Module: Library");
    QTimer::singleShot(0, &window, [&] {
      TGpuRenderer* gpu = window.Gpu();
      ASSERT_NE(gpu, nullptr);
      EXPECT_EQ(window.Viewer()->Gpu(), gpu);
      ASSERT_NE(window.Presets(), nullptr);
      ASSERT_NE(window.Filters(), nullptr);
      EXPECT_EQ(window.Presets()->Gpu(), gpu);
      EXPECT_EQ(window.Filters()->Gpu(), gpu);
      const QString on = "Graphics card in use: " + gpu->AdapterName() + ".";
      EXPECT_TRUE(on.startsWith("Graphics card in use: llvmpipe")) << on.toStdString();
      EXPECT_EQ(window.GpuPreferenceInfo(), on);

      // A Develop frame the card cannot hold is drawn by the processor, and the line says why.
      window.ModeButton(amDevelop)->click();
      starved = true;
      auto photo = TLinearImage::Create(320, 200, 320, 200);
      std::fill_n(photo->Pixels(), 320 * 200 * 3, quint16(20000));
      window.Viewer()->SetLinear(photo);
      RenderWidget(window.Viewer());
      EXPECT_EQ(gpu->LastReason(), grTooMuch);
      EXPECT_EQ(Preferences(window,
                            [](TFormPreferences& prefs) {
                              prefs.findChild<QComboBox*>(PrefImageBackground)->setCurrentIndex(2);
                            }),
                on + " Last picture drawn by the processor because of: too much data for the "
                     "card.");
      const QImage canvas = RenderWidget(window.findChild<TCanvasRect*>("RectCanvas"));
      EXPECT_EQ(canvas.pixel(4, 4), 0xFF000000u);

      // Off: the renderer stays but nothing uses it.
      Preferences(window, [](TFormPreferences& prefs) {
        auto* toggle = prefs.findChild<TKelvoSwitch*>(PrefUseGpu);
        Click(toggle, {22, 11});
      });
      EXPECT_EQ(window.Gpu(), gpu);
      EXPECT_EQ(window.Viewer()->Gpu(), nullptr);
      EXPECT_EQ(window.Presets()->Gpu(), nullptr);
      EXPECT_EQ(window.Filters()->Gpu(), nullptr);
      EXPECT_EQ(window.GpuPreferenceInfo(), "Graphics card: not in use.");
      window.close();
    });
    QTimer::singleShot(0, &window, [&window] { window.close(); });
  };
  EXPECT_EQ(RunProgram({}, hooks), 0);

  TAppSettings stored(TAppSettings::DefaultFileName());
  stored.Load();
  EXPECT_EQ(stored.Prefs().Int(PrefImageBackground), 2);
  EXPECT_FALSE(stored.Prefs().Bool(PrefUseGpu));
  AppSettings().Prefs().Clear();
  AppSettings().Save();
}
