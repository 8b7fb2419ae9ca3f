/*
 * Lines up a dialog's buttons from the right inside a bar that clings to the bottom of the dialog.
 * LayoutDialogButtons finds the bar through the first button's parent or creates one, sets its
 * height and moves the buttons into it. The bar then follows its parent's resizes through an event
 * filter.
 */
#include "controls/DialogButtons.h"

#include <QAbstractButton>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "core/FixedSize.h"
#include "core/TextMeasure.h"

namespace {

constexpr int BarTopPad = 8;
constexpr int ButtonGap = 8;
constexpr int TextPad = 32;

}  // namespace

// The bar spans its parent's width and keeps to its bottom edge as the parent resizes. It paints
// nothing (Q_OBJECT keeps the style sheet's background off).
class TDialogButtonBar : public QWidget {
  Q_OBJECT

 public:
  // The parent must not be null: it is watched for resizes and Place reads its size.
  explicit TDialogButtonBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QLatin1String(BarTag));
    parent->installEventFilter(this);
  }

  void SetBarHeight(int height) {
    fHeight = height;
    Place();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) Place();
    // False lets the parent handle its own resize as well.
    return false;
  }

 private:
  void Place() {
    const QWidget* parent = parentWidget();
    setGeometry(0, parent->height() - fHeight, parent->width(), fHeight);
  }

  int fHeight = 0;
};

float LayoutDialogButtons(QWidget* parent, float rightEdge, float bottomPad,
                          const std::vector<QAbstractButton*>& buttons) {
  TDialogButtonBar* bar = nullptr;
  if (!buttons.empty() && buttons.front()->parentWidget() &&
      buttons.front()->parentWidget()->objectName() == QLatin1String(BarTag))
    bar = dynamic_cast<TDialogButtonBar*>(buttons.front()->parentWidget());
  if (!bar) {
    bar = new TDialogButtonBar(parent);
    bar->show();
  }
  const float height = bottomPad + BarTopPad + DialogButtonHeight;
  bar->SetBarHeight(int(std::ceil(height)));
  float right = rightEdge;
  // Goes from the last button to the first: with a right edge of 400 and two buttons 88 wide, the
  // last stands at 312 and the one before at 216.
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
    QAbstractButton* button = *it;
    if (button->parentWidget() != bar) {
      button->setParent(bar);
      // setParent hides a widget, so it has to be shown again.
      button->show();
    }
    // A text 70 wide gives 102; one 40 wide would give 72 and is raised to 88.
    const float width =
        std::max(float(ButtonMinWidth), MeasureTextWidth(button->text(), ButtonFontSize) + TextPad);
    KeepFixedSize(button, QSize(int(std::ceil(width)), DialogButtonHeight));
    button->move(int(std::lround(right - width)), BarTopPad);
    right -= width + ButtonGap;
  }
  return height;
}

#include "DialogButtons.moc"
