// The develop bindings of the main window: made on the develop panel in a fixed order, each wired
// right after its creation, and freed in the reverse order.
#include "app/FormMain.h"
#include "bindings/ColorBinding.h"
#include "bindings/CurveBinding.h"
#include "bindings/DetailBinding.h"
#include "bindings/DevelopBinding.h"
#include "bindings/GeometryBinding.h"
#include "bindings/MaskBinding.h"
#include "bindings/RetouchBinding.h"
#include "controls/DevelopPanel.h"

// Connects the develop panel's editors to the window and gives them one shared edit session. Each
// binding reports an edit to EditsEdited and a changed look to LookChanged with lsBinding, so
// saving and redrawing have one entry each. CreateBindings must run before BindingsSetSession,
// which uses every pointer unchecked; the language, overlay and BoundSession calls tolerate
// missing bindings. Overlay input and painting go to one of two bindings, chosen by the panel's
// current tab.
void TFormMain::CreateBindings() {
  fBinding = std::make_unique<TDevelopBinding>(fDevelop);
  fBinding->OnEdited = [this] { EditsEdited(); };
  fBinding->OnLookChanged = [this] { LookChanged(lsBinding); };

  fGeoBinding = std::make_unique<TGeometryBinding>(fDevelop);
  fGeoBinding->OnEdited = [this] { EditsEdited(); };
  fGeoBinding->OnChanged = [this] { LookChanged(lsBinding); };

  fCurveBinding = std::make_unique<TCurveBinding>(fDevelop);
  fCurveBinding->OnEdited = [this] { EditsEdited(); };
  fCurveBinding->OnLookChanged = [this] { LookChanged(lsBinding); };

  fMaskBinding = std::make_unique<TMaskBinding>(fDevelop);
  fMaskBinding->OnEdited = [this] { EditsEdited(); };
  fMaskBinding->OnLookChanged = [this] { LookChanged(lsBinding); };
  fMaskBinding->OnMessage = [this](const QString& key) { SetStatusKey(key); };
  // Must come before the overlay handlers are set below; the other way round, any hook the binding
  // installs would displace the window's routing.
  fMaskBinding->SetViewer(fViewer);

  fColorBinding = std::make_unique<TColorBinding>(fDevelop);
  fColorBinding->OnEdited = [this] { EditsEdited(); };
  fColorBinding->OnLookChanged = [this] { LookChanged(lsBinding); };

  fRetouchBinding = std::make_unique<TRetouchBinding>(fDevelop);
  fRetouchBinding->OnEdited = [this] { EditsEdited(); };
  fRetouchBinding->OnLookChanged = [this] { LookChanged(lsBinding); };
  fRetouchBinding->SetViewer(fViewer);

  fDetailBinding = std::make_unique<TDetailBinding>(fDevelop);
  fDetailBinding->OnEdited = [this] { EditsEdited(); };
  fDetailBinding->OnLookChanged = [this] { LookChanged(lsBinding); };
  fDetailBinding->OnZoom100 = [this] { DetailZoom100(); };

  // The window routes overlay input to the mask or red-eye binding itself, so its hooks replace
  // any a binding installed on the viewer; crop drags go straight to the geometry binding.
  fViewer->OnOverlayMouse = [this](TOverlayMouseKind kind, float x, float y, bool& taken,
                                   Qt::CursorShape& cursor) {
    OverlayMouse(kind, x, y, taken, cursor);
  };
  fViewer->OnOverlayPaint = [this](QPainter& painter) { OverlayPaint(painter); };
  fViewer->OnCropBegin = [this](TCropHandle handle) { fGeoBinding->CropBegin(handle); };
  fViewer->OnCropDrag = [this](TCropHandle handle, double dx, double dy) {
    fGeoBinding->CropDrag(handle, dx, dy);
  };
  fViewer->OnCropEnd = [this] { fGeoBinding->CropEnd(); };

  fDevelop->OnTabChange = [this](TDevelopPanel*, TDevelopTab tab) { DevelopTabChanged(tab); };
  fDevelop->OnExpandedChange = [this](TDevelopPanel*) { DevelopExpandedChanged(); };
}

// The crop handlers use fGeoBinding without a check, so they are cleared before it is freed. The
// overlay handlers may stay, because OverlayMouse and OverlayPaint return once a binding is gone.
void TFormMain::FreeBindings() {
  if (fViewer) {
    fViewer->OnCropBegin = nullptr;
    fViewer->OnCropDrag = nullptr;
    fViewer->OnCropEnd = nullptr;
  }
  fDetailBinding.reset();
  fRetouchBinding.reset();
  fColorBinding.reset();
  fMaskBinding.reset();
  fCurveBinding.reset();
  fGeoBinding.reset();
  fBinding.reset();
}

void TFormMain::BindingsApplyLanguage() {
  if (fBinding) fBinding->ApplyLanguage();
  if (fGeoBinding) fGeoBinding->ApplyLanguage();
  if (fCurveBinding) fCurveBinding->ApplyLanguage();
  if (fMaskBinding) fMaskBinding->ApplyLanguage();
  if (fColorBinding) fColorBinding->ApplyLanguage();
  if (fRetouchBinding) fRetouchBinding->ApplyLanguage();
  if (fDetailBinding) fDetailBinding->ApplyLanguage();
}

TEditSession* TFormMain::BoundSession() const {
  return fBinding ? fBinding->Session() : nullptr;
}

// The detail binding is also the first one freed, so this turns false as soon as FreeBindings
// starts resetting. A binding added after it in CreateBindings has to take its place here.
bool TFormMain::BindingsMade() const {
  return fDetailBinding != nullptr;
}

void TFormMain::BindingsSetSession(TEditSession* session) {
  // Compared before fBinding gets the new session, since BoundSession reads it from there. Handing
  // over the same session again keeps a half-typed value; a different one must not receive it.
  if (session != BoundSession()) fDevelop->DiscardTyping();
  fBinding->SetSession(session);
  fGeoBinding->SetSession(session);
  fCurveBinding->SetSession(session);
  fMaskBinding->SetSession(session);
  fColorBinding->SetSession(session);
  fRetouchBinding->SetSession(session);
  fDetailBinding->SetSession(session);
}

void TFormMain::OverlayMouse(TOverlayMouseKind kind, float x, float y, bool& taken,
                             Qt::CursorShape& cursor) {
  // Without both bindings, taken and cursor keep the caller's values.
  if (!fMaskBinding || !fRetouchBinding) return;
  if (fDevelop->Tab() == dtRetouch)
    fRetouchBinding->ViewerMouse(kind, x, y, taken, cursor);
  else
    fMaskBinding->ViewerMouse(kind, x, y, taken, cursor);
}

void TFormMain::OverlayPaint(QPainter& painter) {
  if (!fMaskBinding || !fRetouchBinding) return;
  // The same tab test as in OverlayMouse; the two must agree, or the binding that draws would not
  // be the one that gets the mouse.
  if (fDevelop->Tab() == dtRetouch)
    fRetouchBinding->ViewerPaint(painter);
  else
    fMaskBinding->ViewerPaint(painter);
}
