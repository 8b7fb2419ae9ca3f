/*
 * Builds push buttons whose picture is drawn by a painter function instead of an image. Both
 * factories fix the button's size and lay out a TIconHolder inside it, the second adding a text
 * label. The holder calls the painter on each repaint with the colour that suits its enabled
 * state, and holder and label let the mouse through to the button.
 */
#include "controls/IconButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "core/ControlOpacity.h"
#include "core/FixedSize.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"

namespace {

constexpr float DimOpacity = 0.45f;

QPushButton* NewButton(QWidget* owner, int width, int height) {
  auto* button = new QPushButton(owner);
  KeepFixedSize(button, QSize(width, height));
  return button;
}

// The icon's two margins across a length: as even as whole pixels allow, the icon kept 16 wide.
std::pair<int, int> IconMargins(int length) {
  // An odd remainder goes after the icon: 29 gives 6 and 7, with 16 between. A length below 16
  // gives no margins at all.
  const int before = std::max(0, (length - IconSize) / 2);
  return {before, std::max(0, length - IconSize - before)};
}

}  // namespace

TIconHolder::TIconHolder(TIconPainter painter, QWidget* parent)
    : QWidget(parent), fPainter(std::move(painter)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TIconHolder::paintEvent(QPaintEvent*) {
  // An empty painter draws nothing; calling it would throw.
  if (!fPainter) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The opacity is fetched and applied by hand at each paint.
  painter.setOpacity(AbsoluteOpacity(this));
  if (isEnabled())
    fPainter(painter, QRectF(rect()), ColorText, 1);
  else
    fPainter(painter, QRectF(rect()), ColorTextDim, DimOpacity);
}

QPushButton* CreatePictureButton(QWidget* owner, TIconPainter painter, const QString& hint,
                                 int width, int height) {
  QPushButton* button = NewButton(owner, width, height);
  button->setToolTip(hint);
  auto* layout = new QHBoxLayout(button);
  const auto [left, right] = IconMargins(width);
  const auto [top, bottom] = IconMargins(height);
  layout->setContentsMargins(left, top, right, bottom);
  layout->setSpacing(0);
  layout->addWidget(new TIconHolder(std::move(painter), button));
  return button;
}

QPushButton* CreateIconButton(QWidget* owner, const QString& text, TIconPainter painter,
                              int height) {
  // Margin, icon, gap, text and margin side by side: a text 60 wide gives 60 + 10 + 16 + 6 + 10 =
  // 102.
  const int width = int(MeasureTextWidth(text, FontSize)) + SidePad + IconSize + IconGap + SidePad;
  QPushButton* button = NewButton(owner, width, height);
  auto* layout = new QHBoxLayout(button);
  layout->setContentsMargins(SidePad, 0, SidePad, 0);
  layout->setSpacing(0);
  auto* icon = new TIconHolder(std::move(painter), button);
  // In a button lower than 16 the icon's box shrinks to the button's height.
  icon->setFixedSize(IconSize, std::min(IconSize, height));
  layout->addWidget(icon, 0, Qt::AlignVCenter);
  layout->addSpacing(IconGap);
  auto* label = new QLabel(text, button);
  // Otherwise the label would lie under the pointer and take hover and clicks meant for the
  // button.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setFont(DefaultFont(FontSize));
  // The label keeps its size and colour whatever the style sheet gives labels and disabled
  // widgets: a widget's own sheet wins over the application's.
  label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; padding: 0; }")
                           .arg(QColor::fromRgba(ColorText).name())
                           .arg(int(FontSize)));
  label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  label->setWordWrap(false);
  // The stretch gives the label whatever width the icon and gap leave.
  layout->addWidget(label, 1);
  return button;
}
