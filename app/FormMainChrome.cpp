// The custom title bar: the top bar takes the system frame's place, with the caption buttons at its
// right end. Without the chrome the window keeps the system frame and the top bar stays an
// ordinary bar below it.
#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPushButton>

#include "app/CaptionButton.h"
#include "app/FormMain.h"
#include "app/WindowChrome.h"

namespace {

// The menu button keeps this much room to its right, before the caption buttons.
constexpr int MenuGap = 8;

bool Contains(const QWidget* control, const QWidget* form, QPointF point) {
  if (!control || !control->isVisible()) return false;
  return QRectF(control->mapTo(form, QPoint(0, 0)), control->size()).contains(point);
}

}  // namespace

void TFormMain::SetupWindowChrome() {
  fChrome = std::make_unique<TWindowChrome>(this);
  fChrome->SetBarHeight(float(fToolBarTop->height()));
  fChrome->OnHitTest = [this](QPointF point) { return ChromeHitTest(point); };
  fChrome->OnStateChanged = [this] { ChromeStateChanged(); };
  fChrome->OnMaxButton = [this](bool hot, bool pressed) { ChromeMaxButton(hot, pressed); };
  if (!fChrome->Install()) return;

  // The caption buttons sit flush with the window's right edge.
  auto* row = static_cast<QHBoxLayout*>(fToolBarTop->layout());
  QMargins margins = row->contentsMargins();
  margins.setRight(0);
  row->setContentsMargins(margins);
  row->addSpacing(MenuGap);
  fButtonMinimize = AddCaptionButton(cgMinimize, &TFormMain::CaptionMinimizeClick, 0);
  fButtonMaximize = AddCaptionButton(cgMaximize, &TFormMain::CaptionMaximizeClick, 1);
  fButtonClose = AddCaptionButton(cgClose, &TFormMain::CaptionCloseClick, 2);
  ChromeStateChanged();
}

TCaptionButton* TFormMain::AddCaptionButton(TCaptionGlyph glyph, void (TFormMain::*handler)(),
                                            int order) {
  static constexpr const char* names[] = {"ButtonMinimize", "ButtonMaximize", "ButtonMaximize",
                                          "ButtonClose"};
  auto* button = new TCaptionButton(glyph, fToolBarTop);
  button->setObjectName(QLatin1String(names[glyph]));
  button->setProperty("Order", order);
  connect(button, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
  // Right of every designed control, the caption buttons in their order.
  auto* row = static_cast<QHBoxLayout*>(fToolBarTop->layout());
  int at = row->count();
  for (int i = 0; i < row->count(); ++i) {
    const auto* other = qobject_cast<TCaptionButton*>(row->itemAt(i)->widget());
    if (other && other->property("Order").toInt() > order) {
      at = i;
      break;
    }
  }
  row->insertWidget(at, button);
  return button;
}

int TFormMain::ChromeHitTest(QPointF point) {
  if (Contains(fButtonMaximize, this, point)) return 2;
  for (const QWidget* control :
       {static_cast<QWidget*>(fModeButtons[amLibrary]),
        static_cast<QWidget*>(fModeButtons[amDevelop]), static_cast<QWidget*>(fModeButtons[amLab]),
        static_cast<QWidget*>(fButtonMenu), static_cast<QWidget*>(fButtonMinimize),
        static_cast<QWidget*>(fButtonClose)})
    if (Contains(control, this, point)) return 0;
  return 1;
}

void TFormMain::ChromeStateChanged() {
  if (fButtonMaximize && fChrome)
    fButtonMaximize->SetGlyph(fChrome->Maximized() ? cgRestore : cgMaximize);
}

void TFormMain::ChromeMaxButton(bool hot, bool pressed) {
  if (!fButtonMaximize) return;
  fButtonMaximize->SetForcedHot(hot);
  fButtonMaximize->SetForcedPressed(pressed);
}

void TFormMain::CaptionMinimizeClick() {
  if (fChrome) fChrome->Minimize();
}

void TFormMain::CaptionMaximizeClick() {
  if (fChrome) fChrome->ToggleMaximize();
}

void TFormMain::CaptionCloseClick() {
  close();
}
