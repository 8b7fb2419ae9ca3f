#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>

#include "app/CanvasRect.h"
#include "app/FormMain.h"
#include "app/FormPreferences.h"
#include "controls/KelvoSwitch.h"
#include "photo/PhotoCache.h"
#include "presets/PresetPanel.h"
#include "tests/app/AppTestKit.h"

namespace {

constexpr quint32 NoCard = 0x3009;  // EGL_BAD_MATCH from the context step

// A renderer on Mesa's software device that can refuse every frame with a chosen reason, also
// with reasons the real renderer never gives.
class TStandInGpu : public TGpuRenderer {
 public:
  explicit TStandInGpu(TGpuOptions options) : TGpuRenderer(std::move(options)) {}
  TGpuReason LastReason() const override { return Reason; }
  TGpuReason Reason = grNone;
};

class FormMainPrefs : public TMainWindowTest {
 protected:
  void TearDown() override {
    TMainWindowTest::TearDown();
    TFormMain::MakeGpu = nullptr;
    TFormPreferences::ExecuteHook = nullptr;
  }
  // The window's renderers are stand-ins on the software device; a fault on the context step
  // stands for a machine without a card.
  void UseSoftwareGpu(quint32 contextFault = 0) {
    TFormMain::MakeGpu = [this, contextFault] {
      TGpuOptions options;
      options.SoftwareDevice = true;
      if (contextFault)
        options.Fault = [contextFault](QStringView step) {
          return step == u"context" ? contextFault : 0u;
        };
      auto gpu = std::make_unique<TStandInGpu>(std::move(options));
      fStandIn = gpu.get();
      return gpu;
    };
  }
  // Stored preferences, read by the next window.
  void StorePrefs(const std::function<void(TPreferences&)>& change) {
    TAppSettings stored(Home().Data("settings.json"));
    stored.Load();
    change(stored.Prefs());
    stored.Save();
  }
  TCanvasRect* Canvas() { return fWindow->findChild<TCanvasRect*>("RectCanvas"); }
  // The Preferences command with the person's answer; gives the information line shown.
  QString Preferences(const std::function<bool(TFormPreferences&)>& person) {
    QString info;
    TFormPreferences::ExecuteHook = [&](TFormPreferences& window) {
      if (auto* label = window.findChild<QLabel*>("performance.useGpu.info")) info = label->text();
      return person(window);
    };
    fWindow->findChild<QAction*>("MenuPreferences")->trigger();
    TFormPreferences::ExecuteHook = nullptr;
    return info;
  }
  void SetGpuSwitch(bool on) {
    fWindow->Settings().Prefs().SetBool(PrefUseGpu, on);
    fWindow->ApplyPreferences();
  }

  TStandInGpu* fStandIn = nullptr;
};

const QString Library = QStringLiteral("Module: Library");

}  // namespace

TEST_F(FormMainPrefs, TheBackgroundIsDarkUnlessMidOrBlack) {
  const struct {
    qint32 Choice;
    quint32 Color;
  } cases[] = {
      {0, 0xFF1C1C1C}, {1, 0xFF6E6E6E}, {2, 0xFF000000}, {3, 0xFF1C1C1C}, {-1, 0xFF1C1C1C}};
  for (const auto& c : cases)
    EXPECT_EQ(TFormMain::BackgroundColor(c.Choice), c.Color) << c.Choice;
}

// Every preference is in force after applying; budgets above 2 GB do not wrap.
TEST_F(FormMainPrefs, ApplyingPutsEveryPreferenceInForce) {
  TFormMain& window = MakeWindow();
  TPreferences& prefs = Settings().Prefs();
  prefs.SetInt(PrefImageBackground, 2);
  prefs.SetInt(PrefThumbWorkers, 6);
  prefs.SetInt(PrefThumbMemory, 2048);
  prefs.SetInt(PrefPhotoCache, 4000);
  window.ApplyPreferences();
  EXPECT_EQ(Canvas()->FillColor(), 0xFF000000u);
  EXPECT_EQ(window.Viewer()->BackColor(), 0xFF000000u);
  EXPECT_EQ(window.Strip()->Workers(), 6);
  EXPECT_EQ(window.Strip()->MemoryBudget(), std::int64_t(2048) * 1048576);
  EXPECT_EQ(window.Cache()->Budget(), qint64(4000) * 1048576);
  EXPECT_EQ(window.Gpu(), nullptr);
  const QImage canvas = RenderWidget(Canvas());
  EXPECT_ARGB(canvas, 10, 10, 0xFF000000u);
}

// OK applies and saves the copy; Cancel changes nothing.
TEST_F(FormMainPrefs, TheCommandAppliesAndSavesOnOkOnly) {
  TFormMain& window = MakeWindow();
  // The start has remembered the open catalogue; only OK writes the file again.
  QFile::remove(Home().Data("settings.json"));
  const auto chooseBlack = [](TFormPreferences& prefs) {
    prefs.findChild<QComboBox*>(PrefImageBackground)->setCurrentIndex(2);
  };
  const QString info = Preferences([&](TFormPreferences& prefs) {
    chooseBlack(prefs);
    return false;
  });
  EXPECT_EQ(info, "Graphics card: not in use.");
  EXPECT_EQ(Canvas()->FillColor(), 0xFF1C1C1Cu);
  EXPECT_EQ(Settings().Prefs().Int(PrefImageBackground), 0);
  EXPECT_FALSE(QFile::exists(Home().Data("settings.json")));

  Preferences([&](TFormPreferences& prefs) {
    chooseBlack(prefs);
    return true;
  });
  EXPECT_EQ(Canvas()->FillColor(), 0xFF000000u);
  EXPECT_EQ(window.Viewer()->BackColor(), 0xFF000000u);
  TAppSettings stored(Home().Data("settings.json"));
  stored.Load();
  EXPECT_EQ(stored.Prefs().Int(PrefImageBackground), 2);
  EXPECT_EQ(window.StatusText(), Library);
}

TEST_F(FormMainPrefs, AFailedSaveKeepsTheValuesForThisRun) {
  TTempFolder other;
  other.Write("blocked", "x");
  fSettings = std::make_unique<TAppSettings>(other.File("blocked/settings.json"));
  fWindow = std::make_unique<TFormMain>(*fSettings);
  Preferences([](TFormPreferences& prefs) {
    prefs.findChild<QComboBox*>(PrefImageBackground)->setCurrentIndex(1);
    return true;
  });
  EXPECT_TRUE(fWindow->StatusText().startsWith("Preferences could not be saved: "))
      << fWindow->StatusText().toStdString();
  EXPECT_GT(fWindow->StatusText().size(), QString("Preferences could not be saved: ").size());
  EXPECT_EQ(Canvas()->FillColor(), 0xFF6E6E6Eu);
  EXPECT_EQ(fSettings->Prefs().Int(PrefImageBackground), 1);
}

// The renderer's road through the switch: made and shared at start (the module's status line
// replacing its own), applied again without a word, reset for another adapter, detached but kept
// when off, and announced again when turned back on.
TEST_F(FormMainPrefs, TheRendererFollowsTheSwitch) {
  UseSoftwareGpu();
  StorePrefs([](TPreferences& prefs) { prefs.SetBool(PrefUseGpu, true); });
  TFormMain& window = MakeWindow();
  TGpuRenderer* gpu = window.Gpu();
  ASSERT_NE(gpu, nullptr);
  ASSERT_TRUE(gpu->Ready()) << gpu->LastError().toStdString();
  EXPECT_EQ(window.Viewer()->Gpu(), gpu);
  const auto panelsHold = [&window](TGpuRenderer* renderer) {
    return window.Presets()->Gpu() == renderer && window.Filters()->Gpu() == renderer;
  };
  EXPECT_TRUE(panelsHold(gpu));
  EXPECT_EQ(window.StatusText(), Library);
  const QString adapter = gpu->AdapterName();
  EXPECT_TRUE(adapter.startsWith("llvmpipe")) << adapter.toStdString();
  EXPECT_EQ(window.GpuPreferenceInfo(), "Graphics card in use: " + adapter + ".");

  window.ApplyPreferences();
  EXPECT_EQ(window.StatusText(), Library);
  EXPECT_EQ(window.Gpu(), gpu);

  Settings().Prefs().SetInt(PrefGpuPreference, 1);
  window.ApplyPreferences();
  EXPECT_EQ(gpu->Preference(), 1);
  EXPECT_TRUE(gpu->Ready());
  EXPECT_EQ(window.StatusText(), Library);

  SetGpuSwitch(false);
  EXPECT_EQ(window.Gpu(), gpu);
  EXPECT_EQ(window.Viewer()->Gpu(), nullptr);
  EXPECT_TRUE(panelsHold(nullptr));
  EXPECT_EQ(window.GpuPreferenceInfo(), "Graphics card: not in use.");
  EXPECT_EQ(window.StatusText(), Library);

  SetGpuSwitch(true);
  EXPECT_EQ(window.Gpu(), gpu);
  EXPECT_EQ(window.Viewer()->Gpu(), gpu);
  EXPECT_TRUE(panelsHold(gpu));
  EXPECT_EQ(window.StatusText(), "Graphics card in use: " + adapter);
}

// The information line in each state of the renderer.
TEST_F(FormMainPrefs, TheInformationLineTellsWhyTheProcessorDrew) {
  UseSoftwareGpu();
  TFormMain& window = MakeWindow();
  EXPECT_EQ(window.GpuPreferenceInfo(), "Graphics card: not in use.");
  SetGpuSwitch(true);
  ASSERT_NE(fStandIn, nullptr);
  const QString on = "Graphics card in use: " + fStandIn->AdapterName() + ".";
  const struct {
    TGpuReason Reason;
    const char* Ending;
  } cases[] = {{grNone, ""},
               {grColorMask, " Last picture drawn by the processor because of: color range mask."},
               {grGeometry,
                " Last picture drawn by the processor because of: crop, rotation or perspective."},
               {grTooMuch,
                " Last picture drawn by the processor because of: too much data for "
                "the card."}};
  for (const auto& c : cases) {
    fStandIn->Reason = c.Reason;
    EXPECT_EQ(window.GpuPreferenceInfo(), on + c.Ending) << int(c.Reason);
  }
  // What the preferences window shows is the line of the moment it opens.
  fStandIn->Reason = grColorMask;
  EXPECT_EQ(Preferences([](TFormPreferences&) { return false; }), on + cases[1].Ending);

  SetGpuSwitch(false);
  EXPECT_EQ(window.GpuPreferenceInfo(), "Graphics card: not in use.");
}

TEST_F(FormMainPrefs, WithoutACardTheProcessorDraws) {
  UseSoftwareGpu(NoCard);
  TFormMain& window = MakeWindow();
  SetGpuSwitch(true);
  ASSERT_NE(window.Gpu(), nullptr);
  EXPECT_EQ(window.Viewer()->Gpu(), nullptr);
  EXPECT_EQ(window.Presets()->Gpu(), nullptr);
  EXPECT_EQ(window.Filters()->Gpu(), nullptr);
  const QString error = window.Gpu()->LastError();
  EXPECT_EQ(error, "no OpenGL 4.3 device (0x00003009)");
  EXPECT_EQ(window.StatusText(), "Graphics card not usable (" + error + "): using the processor");
  EXPECT_EQ(window.GpuPreferenceInfo(),
            "Graphics card not usable (" + error + "). The processor draws the photo.");
  SetGpuSwitch(false);
  EXPECT_EQ(window.GpuPreferenceInfo(), "Graphics card: not in use.");
}

// Notices wait for the queue, also on the main thread, and are shown only while the window has its
// renderer.
TEST_F(FormMainPrefs, NoticesReachTheStatusLineThroughTheQueue) {
  UseSoftwareGpu();
  TFormMain& window = MakeWindow();
  window.GpuNotice(gnLost);  // no renderer yet
  QApplication::processEvents();
  EXPECT_EQ(window.StatusText(), Library);

  SetGpuSwitch(true);
  TGpuRenderer* gpu = window.Gpu();
  const struct {
    TGpuNotice Notice;
    QString Status;
  } cases[] = {
      {gnLost,
       "The graphics card is not responding: the processor draws the photo until it is back"},
      {gnRecovered, "Graphics card in use again: " + gpu->AdapterName()},
      {gnFailed, "The graphics card cannot be used any more (" + gpu->LastError() +
                     "): using the processor"}};
  for (const auto& c : cases) {
    window.SetStatus([] { return QStringLiteral("busy"); });
    const QString before = window.StatusText();
    gpu->OnNotice(*gpu, c.Notice);
    EXPECT_EQ(window.StatusText(), before) << int(c.Notice);
    QApplication::processEvents();
    EXPECT_EQ(window.StatusText(), c.Status) << int(c.Notice);
  }
}

TEST_F(FormMainPrefs, ANoticeAfterTheShutDownBeganDoesNothing) {
  UseSoftwareGpu();
  StorePrefs([](TPreferences& prefs) { prefs.SetBool(PrefUseGpu, true); });
  TFormMain& window = MakeWindow();
  ASSERT_NE(window.Gpu(), nullptr);
  window.GpuNotice(gnFailed);
  window.FormDestroy();
  QApplication::processEvents();
  EXPECT_EQ(window.StatusText(), Library);
  // Nor when the window itself is gone before the queue runs.
  fWindow.reset();
  MakeWindow().GpuNotice(gnLost);
  fWindow.reset();
  QApplication::processEvents();
}
