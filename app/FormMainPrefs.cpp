// Preferences and the GPU renderer in the main window: applying the preferences to the canvas,
// the filmstrip, the photo cache and the renderer, the preferences command with its line on the
// graphics card, and the renderer's notices on the status line.
#include "app/CanvasRect.h"
#include "app/FormMain.h"
#include "app/FormPreferences.h"
#include "core/Settings.h"
#include "core/ThemeTokens.h"
#include "photo/PhotoCache.h"
#include "presets/PresetPanel.h"

std::function<std::unique_ptr<TGpuRenderer>()> TFormMain::MakeGpu;

namespace {

constexpr qint64 Megabyte = 1048576;

}  // namespace

quint32 TFormMain::BackgroundColor(qint32 choice) {
  return choice == 1 || choice == 2 ? CanvasColors[size_t(choice)] : ColorCanvas;
}

void TFormMain::ApplyPreferences() {
  const TPreferences& prefs = fSettings.Prefs();
  const quint32 back = BackgroundColor(prefs.Int(QLatin1String(PrefImageBackground)));
  fRectCanvas->SetFillColor(back);
  if (fViewer) fViewer->SetBackColor(back);
  if (fStrip)
    fStrip->SetLoading(prefs.Int(QLatin1String(PrefThumbWorkers)),
                       qint64(prefs.Int(QLatin1String(PrefThumbMemory))) * Megabyte);
  if (fCache) fCache->SetBudget(qint64(prefs.Int(QLatin1String(PrefPhotoCache))) * Megabyte);
  ApplyGpuPreference();
}

void TFormMain::ApplyGpuPreference() {
  const TPreferences& prefs = fSettings.Prefs();
  if (prefs.Bool(QLatin1String(PrefUseGpu))) {
    const int preference = prefs.Int(QLatin1String(PrefGpuPreference));
    if (!fGpu) {
      fGpu = MakeGpu ? MakeGpu() : std::make_unique<TGpuRenderer>();
      fGpu->OnNotice = [this](TGpuRenderer&, TGpuNotice notice) { GpuNotice(notice); };
    }
    if (!fGpuWanted || preference != fGpu->Preference()) {
      fGpu->Reset();
      fGpu->SetPreference(preference);
    }
    fGpuWanted = true;
    if (fGpu->Init()) {
      if (fViewer && !fViewer->Gpu())
        SetStatusArg(QStringLiteral("status.gpuActive"), fGpu->AdapterName());
      if (fViewer) fViewer->SetGpu(fGpu.get());
    } else {
      if (fViewer) fViewer->SetGpu(nullptr);
      SetStatusArg(QStringLiteral("status.gpuUnavailable"), fGpu->LastError());
    }
  } else {
    fGpuWanted = false;
    if (fViewer) fViewer->SetGpu(nullptr);
    if (fGpu) fGpu->ReleaseSource();
  }
  TGpuRenderer* shared = fViewer ? fViewer->Gpu() : nullptr;
  for (TPresetPanel* panel : {fPresets, fFilters}) {
    if (!panel) continue;
    panel->SetGpu(shared);
    panel->Refresh();
  }
}

void TFormMain::GpuNotice(TGpuNotice notice) {
  // Always through the queue, so the notice shows after the work that raised it (the frame that
  // lost the device) has returned; a window that is gone takes the call with it.
  QMetaObject::invokeMethod(
      this,
      [this, notice] {
        if (fGpu) ShowGpuNotice(notice);
      },
      Qt::QueuedConnection);
}

void TFormMain::ShowGpuNotice(TGpuNotice notice) {
  switch (notice) {
    case gnLost:
      SetStatusKey(QStringLiteral("status.gpuLost"));
      break;
    case gnRecovered:
      SetStatusArg(QStringLiteral("status.gpuRecovered"), fGpu ? fGpu->AdapterName() : QString());
      break;
    case gnFailed:
      SetStatusArg(QStringLiteral("status.gpuFailed"), fGpu ? fGpu->LastError() : QString());
      break;
  }
}

QString TFormMain::GpuPreferenceInfo() {
  if (!fGpu || !fGpuWanted) return Tr(QStringLiteral("prefs.gpu.off"));
  if (fViewer && fViewer->Gpu() == fGpu.get()) {
    QString text = TrFmt(QStringLiteral("prefs.gpu.on"), {fGpu->AdapterName()});
    const TGpuReason reason = fGpu->LastReason();
    if (reason != grNone)
      text += u' ' +
              TrFmt(QStringLiteral("prefs.gpu.reason"), {Tr(QLatin1String(GpuReasonKey(reason)))});
    return text;
  }
  return TrFmt(QStringLiteral("prefs.gpu.failed"), {fGpu->LastError()});
}

void TFormMain::MenuPreferencesClick() {
  const QList<TPrefInfo> infos = {{QLatin1String(PrefUseGpu), GpuPreferenceInfo()}};
  if (!TFormPreferences::Edit(fSettings.Prefs(), infos, this)) return;
  ApplyPreferences();
  // The values stay in force for this run even when they cannot be stored.
  try {
    fSettings.Save();
  } catch (const EKelvoError& error) {
    SetStatusArg(QStringLiteral("prefs.saveFailed"), error.Message());
  }
}
