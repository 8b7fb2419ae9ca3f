/*
 * Implements a slider with a caption, a value box and a track that is linear or logarithmic. Drag,
 * wheel, typed text and Reset all end in SetValue, which clamps, snaps and calls OnChange only
 * when the value really differs. The box is a child QLineEdit whose keys and focus loss pass
 * through eventFilter; its modified flag separates the user's typing from text written by the
 * program. Presses and releases on the track bracket a drag with OnBeginDrag and OnEndDrag.
 */
#include "controls/KelvoSlider.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/ControlOpacity.h"
#include "core/TextDraw.h"
#include "core/ThemeTokens.h"

namespace {

constexpr int Width = 200;
constexpr int Height = 44;
constexpr int EditWidth = 64;
constexpr int EditHeight = 22;
constexpr float CaptionRowHeight = 22;  // presses above it do not touch the value
// The width of the value box plus a gap of 8, so the caption ends before the box.
constexpr float CaptionRightPad = 72;
constexpr float CaptionFontSize = 12;
// As large as ThumbRadius, so the thumb's circle reaches just to the widget's edge at either end
// of the track.
constexpr double TrackPad = 6;
constexpr double TrackTop = 26;
constexpr double BarHalfHeight = 2;
constexpr double BarRadius = 2;
constexpr double MinAccentSpan = 0.5;
constexpr double TickTop = 3;
constexpr double TickBottom = 7;
constexpr double ThumbRadius = 6;
constexpr quint32 ThumbIdle = 0xFFC4C4C4;
constexpr double SameValue = 1e-12;
constexpr double SameBound = 1e-12;  // relative, for the default tick
constexpr double ShiftSlowdown = 10;
constexpr double WheelSteps = 100;  // without a step, a wheel notch moves a hundredth of the range
constexpr double LogWheelFactor = 0.01;
constexpr double LogWheelShiftFactor = 0.05;

// Clamping as the range does it when the minimum exceeds the maximum: the maximum wins
// (std::clamp is undefined then).
double ClampInto(double value, double min, double max) {
  if (value < min) value = min;
  if (value > max) value = max;
  return value;
}

// The tolerance grows with the values; when both are 0 it is 0 and the test still holds.
bool SameRelative(double a, double b) {
  return std::abs(a - b) <= SameBound * std::max(std::abs(a), std::abs(b));
}

QLocale UserLocale() {
  // Without this Qt writes 25000 as "25.000" in German.
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale;
}

// Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z.
bool IsUndoKey(const QKeyEvent* event) {
  // The keypad flag is masked out so that it does not spoil the exact comparison of the modifiers.
  const QKeyCombination combination = event->keyCombination();
  const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers() & ~Qt::KeypadModifier;
  const Qt::Key key = combination.key();
  if (modifiers == Qt::ControlModifier) return key == Qt::Key_Z || key == Qt::Key_Y;
  return modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_Z;
}

}  // namespace

TKelvoSlider::TKelvoSlider(QWidget* parent) : QWidget(parent), fEdit(new QLineEdit(this)) {
  resize(Width, Height);
  // The slider itself takes no focus; only its value box does.
  setFocusPolicy(Qt::NoFocus);
  fEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  fEdit->setGeometry(Width - EditWidth, 0, EditWidth, EditHeight);
  fEdit->installEventFilter(this);
  RefreshText();
}

QSize TKelvoSlider::sizeHint() const {
  return QSize(Width, Height);
}

// Puts the value back to the default, which is itself clamped and snapped, without calling
// OnChange. The range, step and decimals have to be stored first because ClampAndSnap and
// ValueText read them.
void TKelvoSlider::SetRange(double min, double max, double defaultValue, double step,
                            int decimals) {
  fMin = min;
  fMax = max;
  fStep = step;
  fDecimals = decimals;
  fDefault = ClampInto(defaultValue, min, max);
  fValue = ClampAndSnap(fDefault);
  RefreshText();
  update();
}

void TKelvoSlider::SetTrackGradient(quint32 from, quint32 to) {
  fTrackFrom = from;
  fTrackTo = to;
  update();
}

void TKelvoSlider::SetTrackStops(std::vector<quint32> colors) {
  fStops = std::move(colors);
  update();
}

void TKelvoSlider::Reset() {
  SetValue(fDefault);
}

void TKelvoSlider::SetCaption(const QString& caption) {
  fCaption = caption;
  update();
}

void TKelvoSlider::SetValue(double value) {
  // A NaN (Qt's parser reads a typed "nan") would survive clamp and snap and be painted and
  // handed on as the value: it is no value at all.
  if (std::isnan(value)) return;
  value = ClampAndSnap(value);
  // Compared after snapping, so pointer moves within one step cause no OnChange.
  if (std::abs(value - fValue) <= SameValue) return;
  fValue = value;
  // Text in a focused box may be half typed and is left alone; ApplyText or the loss of focus
  // refreshes it.
  if (!fEdit->hasFocus()) RefreshText();
  update();
  if (OnChange) OnChange();
}

// Steps are counted from the minimum: in 0 to 12 with a step of 5, 7.6 gives 10. Clamping follows
// snapping, so 13 snaps to 15 and ends at 12, a maximum off the grid. The last rounding keeps two
// digits more than are shown, which turns 0.30000000000000004 into 0.3.
double TKelvoSlider::ClampAndSnap(double value) const {
  if (fStep > 0) value = fMin + std::nearbyint((value - fMin) / fStep) * fStep;
  value = ClampInto(value, fMin, fMax);
  const double scale = std::pow(10.0, std::max(fDecimals, 0) + 2);
  return std::nearbyint(value * scale) / scale;
}

double TKelvoSlider::TrackWidth() const {
  return width() - 2 * TrackPad;
}

double TKelvoSlider::CentreY() const {
  return TrackTop + (height() - TrackTop) / 2 - 2;
}

// At a width of 200 the track is 188 long, so 50 in a linear 0 to 100 lies at 6 + 94 = 100. On a
// logarithmic 100 to 10000 it is 1000 that lies there. An empty range puts everything at the left
// end and avoids a division by zero.
double TKelvoSlider::ValueToX(double value) const {
  const double w = TrackWidth();
  if (fMin >= fMax) return TrackPad;
  if (IsLog())
    return TrackPad + (std::log(std::max(value, fMin)) - std::log(fMin)) /
                          (std::log(fMax) - std::log(fMin)) * w;
  return TrackPad + (value - fMin) / (fMax - fMin) * w;
}

// The inverse of ValueToX. A position beside the track gives a value outside the range, which
// SetValue clamps.
double TKelvoSlider::XToValue(double x) const {
  const double w = TrackWidth();
  if (w <= 0) return fMin;
  if (IsLog())
    return std::exp(std::log(fMin) + (x - TrackPad) / w * (std::log(fMax) - std::log(fMin)));
  return fMin + (x - TrackPad) / w * (fMax - fMin);
}

QString TKelvoSlider::ValueText(double value) const {
  return UserLocale().toString(value, 'f', std::max(fDecimals, 0));
}

// QLineEdit sets this flag on the user's edits and clears it in setText, so every RefreshText ends
// the typing.
bool TKelvoSlider::Typing() const {
  return fEdit->isModified();
}

// Leaves the text standing; with the flag cleared, the loss of focus restores the current value
// instead of applying the text.
void TKelvoSlider::DiscardTyping() {
  fEdit->setModified(false);
}

void TKelvoSlider::RefreshText() {
  fEdit->setText(ValueText(fValue));
}

void TKelvoSlider::ApplyText() {
  const QLocale locale = UserLocale();
  QString text = fEdit->text().trimmed();
  // Point and comma both count as the decimal sign, whatever the locale: "5.5" and "5,5" are the
  // same, and "1,250.5" has two signs and is no number.
  text.replace(u'.', locale.decimalPoint()).replace(u',', locale.decimalPoint());
  bool ok = false;
  const double value = locale.toDouble(text, &ok);
  // A typed "nan" parses; the setter ignores it, so it counts as no number.
  if (ok) SetValue(value);
  // Runs in every case: it replaces unreadable text by the current value and shows an accepted one
  // as clamped, snapped and formatted.
  RefreshText();
}

bool TKelvoSlider::eventFilter(QObject* watched, QEvent* event) {
  if (watched != fEdit) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::ShortcutOverride) {
    // The box would claim the undo keys for its own text; with nothing typed there is none, and
    // they belong to the window.
    auto* key = static_cast<QKeyEvent*>(event);
    if (!Typing() && IsUndoKey(key)) {
      // Ignoring the override while stopping the event keeps it from the box, and the key can then
      // reach the window's shortcuts.
      key->ignore();
      return true;
    }
  } else if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ApplyText();
      // The key stops here, so it does not go on to a surrounding dialog as its own Enter or
      // Escape.
      return true;
    }
    if (key == Qt::Key_Escape) {
      RefreshText();
      return true;
    }
  } else if (event->type() == QEvent::FocusOut) {
    // Untouched text may be a value from before a program change (undo, another photo): only
    // what the user typed becomes a value.
    if (Typing())
      ApplyText();
    else
      RefreshText();
  }
  return QWidget::eventFilter(watched, event);
}

void TKelvoSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || event->position().y() < CaptionRowHeight) return;
  // Called before the value can move, so a listener hears of the drag before its first OnChange.
  if (OnBeginDrag) OnBeginDrag();
  fDragging = true;
  fDragStartX = float(event->position().x());
  // A press with Shift leaves the value where it is, as the start of a fine drag.
  if (!(event->modifiers() & Qt::ShiftModifier)) SetValue(XToValue(event->position().x()));
  // Taken after the jump and the snapping, so a fine drag starts from the value actually set.
  fDragStartValue = fValue;
  if (fEdit->hasFocus()) fEdit->clearFocus();
  update();
}

void TKelvoSlider::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click only resets; the first click has begun and ended a drag.
  if (event->button() == Qt::LeftButton) Reset();
}

// With Shift the pointer works at a tenth of its speed: 47 pixels on a track of 188 move a range
// of 0 to 100 by 2.5. The distance is measured from the press and not from the last move, so small
// moves add up instead of being lost to snapping. On a logarithmic track the slowing applies to
// the position, not to the value.
void TKelvoSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!fDragging) return;
  const double x = event->position().x();
  if (!(event->modifiers() & Qt::ShiftModifier)) {
    SetValue(XToValue(x));
  } else if (IsLog()) {
    SetValue(XToValue(ValueToX(fDragStartValue) + (x - fDragStartX) / ShiftSlowdown));
  } else {
    SetValue(fDragStartValue +
             (x - fDragStartX) * (fMax - fMin) / std::max(TrackWidth(), 1.0) / ShiftSlowdown);
  }
}

void TKelvoSlider::mouseReleaseEvent(QMouseEvent*) {
  if (!fDragging) return;
  // Cleared first, so the slider no longer counts as dragged when OnEndDrag runs.
  fDragging = false;
  update();
  if (OnEndDrag) OnEndDrag();
}

void TKelvoSlider::wheelEvent(QWheelEvent* event) {
  // Accepted even when no whole notch results, so a surrounding scroll area does not scroll as
  // well.
  event->accept();
  const int notches = fNotches.Add(event);
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const double sign = notches > 0 ? 1 : -1;
  // Each notch is a SetValue of its own. On a logarithmic range one notch up takes 5000 to 5050,
  // or to 5250 with Shift; on a linear 0 to 100 without a step it adds 1, or 10 with Shift.
  for (int i = 0; i < std::abs(notches); ++i) {
    if (IsLog()) {
      SetValue(fValue * (1 + sign * (shift ? LogWheelShiftFactor : LogWheelFactor)));
    } else {
      const double step = (fStep > 0 ? fStep : (fMax - fMin) / WheelSteps) * (shift ? 10 : 1);
      SetValue(fValue + sign * step);
    }
  }
}

void TKelvoSlider::enterEvent(QEnterEvent*) {
  fHover = true;
  update();
}

void TKelvoSlider::leaveEvent(QEvent*) {
  fHover = false;
  update();
}

void TKelvoSlider::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fEdit->setGeometry(width() - EditWidth, 0, EditWidth, EditHeight);
}

// The first style that applies wins: two or more stops, then a gradient with a colour other than
// 0, then the plain bar with an accent from the default to the value, on whichever side it lies.
void TKelvoSlider::PaintBar(QPainter& painter, const QRectF& bar) const {
  painter.setPen(Qt::NoPen);
  if (fStops.size() >= 2) {
    const double segments = double(fStops.size() - 1);
    // Each pair of neighbouring stops gets an equal part of the bar: three colours on a track of
    // 188 make two blends of 94 each.
    for (size_t i = 0; i + 1 < fStops.size(); ++i) {
      const double left = bar.left() + bar.width() * double(i) / segments;
      const double right = bar.left() + bar.width() * double(i + 1) / segments;
      QLinearGradient gradient(left, 0, right, 0);
      gradient.setColorAt(0, QColor::fromRgba(fStops[i]));
      gradient.setColorAt(1, QColor::fromRgba(fStops[i + 1]));
      painter.fillRect(QRectF(left, bar.top(), right - left, bar.height()), gradient);
    }
    return;
  }
  if (fTrackFrom != 0 || fTrackTo != 0) {
    QLinearGradient gradient(bar.left(), 0, bar.right(), 0);
    gradient.setColorAt(0, QColor::fromRgba(fTrackFrom));
    gradient.setColorAt(1, QColor::fromRgba(fTrackTo));
    painter.setBrush(gradient);
    painter.drawRoundedRect(bar, BarRadius, BarRadius);
    return;
  }
  painter.setBrush(QColor::fromRgba(ColorWindow));
  painter.drawRoundedRect(bar, BarRadius, BarRadius);
  const double from = ValueToX(fDefault), to = ValueToX(fValue);
  // Half a pixel or less counts as standing on the default and gets no accent.
  if (std::abs(to - from) <= MinAccentSpan) return;
  painter.setBrush(QColor::fromRgba(ColorAccent));
  painter.drawRoundedRect(QRectF(std::min(from, to), bar.top(), std::abs(to - from), bar.height()),
                          BarRadius, BarRadius);
}

void TKelvoSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(AbsoluteOpacity(this));
  DrawTextLine(painter, QRectF(0, 0, width() - CaptionRightPad, CaptionRowHeight), fCaption,
               CaptionFontSize, ColorTextDim);

  const double cy = CentreY();
  const QRectF bar(TrackPad, cy - BarHalfHeight, TrackWidth(), 2 * BarHalfHeight);
  PaintBar(painter, bar);

  painter.setPen(Qt::NoPen);
  // A default at either end of the range needs no tick.
  if (!SameRelative(fDefault, fMin) && !SameRelative(fDefault, fMax)) {
    const double x = ValueToX(fDefault);
    painter.fillRect(QRectF(x - 0.5, bar.bottom() + TickTop, 1, TickBottom - TickTop),
                     QColor::fromRgba(ColorControlHi));
  }

  // The drag colour wins over hover, since the pointer may leave the slider during a drag.
  const quint32 thumb = fDragging ? ColorAccentHover : fHover ? ColorText : ThumbIdle;
  painter.setBrush(QColor::fromRgba(thumb));
  painter.setPen(QPen(QColor::fromRgba(ColorBorder), 1));
  painter.drawEllipse(QPointF(ValueToX(fValue), cy), ThumbRadius, ThumbRadius);
}
