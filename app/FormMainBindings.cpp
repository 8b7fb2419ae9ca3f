// The develop bindings of the main window: made on the develop panel in a fixed order, each wired
// right after its creation, and freed in the reverse order.
#include "app/FormMain.h"
#include "controls/DevelopPanel.h"

void TFormMain::CreateBindings() {
  // The window routes overlay input to the mask or red-eye binding itself, so its hooks replace
  // any a binding installed on the viewer.
  fViewer->OnOverlayMouse = [this](TOverlayMouseKind kind, float x, float y, bool& taken,
                                   Qt::CursorShape& cursor) {
    OverlayMouse(kind, x, y, taken, cursor);
  };
  fViewer->OnOverlayPaint = [this](QPainter& painter) { OverlayPaint(painter); };

  fDevelop->OnTabChange = [this](TDevelopPanel*, TDevelopTab tab) { DevelopTabChanged(tab); };
  fDevelop->OnExpandedChange = [this](TDevelopPanel*) { DevelopExpandedChanged(); };
}

void TFormMain::FreeBindings() {}

void TFormMain::BindingsApplyLanguage() {}

TEditSession* TFormMain::BoundSession() const {
  return nullptr;
}
