// The look of the photo in Develop: the bindings' look, detail settings and geometry applied to
// the viewer and the develop panel's histogram once per turn of the event loop, the before/after
// switch, the shot white balance and the right panel's width.
#include <QWidget>

#include "app/FormMain.h"
#include "bindings/ColorBinding.h"
#include "bindings/DetailBinding.h"
#include "bindings/DevelopBinding.h"
#include "bindings/GeometryBinding.h"
#include "bindings/MaskBinding.h"
#include "controls/DevelopPanel.h"
#include "core/Clock.h"
#include "core/ClockTimer.h"
#include "photo/ShotWhiteBalance.h"

namespace {

// A second switch this soon after the last one is a bounce of the key.
constexpr qint64 BeforeGuardMs = 250;

}  // namespace

void TFormMain::LookChanged(TLookSender sender) {
  if (!BindingsMade() || !WantsDevelop()) return;
  // A new image, a tab change or the switch itself leaves the before view as it is.
  if (fShowBefore && sender == lsBinding) {
    fShowBefore = false;
    SetStatusKey(QStringLiteral("develop.before.off"));
  }
  if (fLookQueued) return;
  fLookQueued = true;
  // The picture on screen waits for its look: a frame of the new photo drawn with the look of the
  // one before would be drawn in vain and flash on screen.
  if (fViewer) fViewer->setUpdatesEnabled(false);
  fLookTimer->Start();
}

void TFormMain::ApplyLook() {
  fLookQueued = false;
  if (fViewer) fViewer->setUpdatesEnabled(true);
  if (!BindingsMade() || !fViewer || !fDevelop || !WantsDevelop()) return;
  const ILinearImage linear = fViewer->Linear();
  if (fShowBefore) {
    fViewer->SetLook(nullptr);
    fViewer->SetDetail(DefaultDetailSettings());
    fViewer->SetGeometry(nullptr);
    fViewer->SetCropMode(false);
    fMaskBinding->UpdateOverlay();
    fDevelop->ShowImage(linear, nullptr, nullptr);
    return;
  }
  // The selected mask is tinted red while the mask binding's show-mask chip is on.
  const IDevelopLook look = linear
                                ? fBinding->BuildLook(linear->NativeWidth(), linear->NativeHeight(),
                                                      fMaskBinding->ShowMaskId())
                                : fBinding->BuildLook(0, 0, 0);
  fViewer->SetLook(look);
  // The overlay mode is on for the mask and red-eye tools.
  fMaskBinding->UpdateOverlay();
  fViewer->SetDetail(fDetailBinding->BuildSettings());
  // The crop tool shows the whole turned canvas; the histogram always counts the cropped picture.
  const bool cropTool = fDevelop->Tab() == dtGeometry && BoundSession();
  fViewer->SetGeometry(fGeoBinding->BuildGeometry(cropTool));
  fViewer->SetCropMode(cropTool);
  if (cropTool) fViewer->SetCropRect(fGeoBinding->CropRectPx());
  // Without a linear image (a preview while developing) the histogram of the photo before goes.
  fDevelop->ShowImage(linear, look, fGeoBinding->BuildGeometry(false));
  UpdatePresetSource();
}

void TFormMain::ToggleBefore() {
  const qint64 now = TClock::NowMs();
  if (fBeforeSwitched && now - fBeforeTick < BeforeGuardMs) return;
  fBeforeSwitched = true;
  fBeforeTick = now;
  fShowBefore = !fShowBefore;
  SetStatusKey(fShowBefore ? QStringLiteral("develop.before.on")
                           : QStringLiteral("develop.before.off"));
  LookChanged(lsNone);
}

void TFormMain::SyncWhiteBalance(bool hasMeta, const TRawMetadata& meta) {
  if (!fBinding) return;
  fBinding->SetWhiteBalance(hasMeta ? ShotWhiteBalance(meta) : DefaultWhiteBalance());
}

void TFormMain::DetailZoom100() {
  fViewer->Zoom100();
}

void TFormMain::DevelopExpandedChanged() {
  // The wide colour-grading view.
  fPanelRight->setFixedWidth(fDevelop->Expanded() ? RightWideWidth : RightWidth);
  if (fColorBinding) fColorBinding->ExpandedChanged();
}

void TFormMain::DevelopTabChanged(TDevelopTab) {
  LookChanged(lsDevelopPanel);
}
