#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/WheelNotches.h"

class QLineEdit;

// The program's one numeric control (200 x 44 at creation): a caption at the top left, an edit box
// for typing the value at the top right, and a track with a thumb below. Every value change goes
// through clamp and snap: snapped to the step counted from the minimum, clamped into the range,
// rounded to two places more than the decimals shown.
//
// Only the value setter fires OnChange (also through Reset and through the mouse, wheel and edit
// box); SetRange and the other setters never fire anything. A left press on the track row begins
// a drag (OnBeginDrag before the value jumps to the pointer; with Shift the value stays), moves
// follow the pointer (with Shift at a tenth of its speed from the press), and the release of any
// button ends it (OnEndDrag), also outside the control. A double click resets to the default.
//
// The edit box applies its text on Enter, and when it loses the focus only if the user typed in it
// since it was last filled: while it has the focus it is not refreshed, so a value shown before a
// program change must not come back as a new value. With nothing typed, the undo and redo keys are
// left to the window's short cuts.
class TKelvoSlider : public QWidget {
  Q_OBJECT

 public:
  explicit TKelvoSlider(QWidget* parent = nullptr);

  // The default is clamped into the range, the value becomes the default clamped and snapped.
  void SetRange(double min, double max, double defaultValue, double step, int decimals);
  // Both 0: no gradient.
  void SetTrackGradient(quint32 from, quint32 to);
  // Used from two colours on; an empty list clears them.
  void SetTrackStops(std::vector<quint32> colors);
  void Reset();

  const QString& Caption() const { return fCaption; }
  void SetCaption(const QString& caption);
  double Value() const { return fValue; }
  // Clamps and snaps; does nothing when the result is the current value within 1e-12, else
  // stores, repaints and fires OnChange. A NaN is ignored.
  void SetValue(double value);
  double DefaultValue() const { return fDefault; }
  double Min() const { return fMin; }
  double Max() const { return fMax; }
  double Step() const { return fStep; }
  int Decimals() const { return fDecimals; }
  // Effective only while the minimum is above 0; no repaint.
  bool LogScale() const { return fLogScale; }
  void SetLogScale(bool logScale) { fLogScale = logScale; }
  bool Dragging() const { return fDragging; }
  bool Hovered() const { return fHover; }
  QLineEdit* Edit() const { return fEdit; }
  // A change typed in the box and not applied yet.
  bool Typing() const;
  // Forgets such a change (what the box edits now is another thing); the box shows the value
  // again once it loses the focus.
  void DiscardTyping();

  double ClampAndSnap(double value) const;
  // Track position of a value and value at a track position (not clamped), in control pixels.
  double ValueToX(double value) const;
  double XToValue(double x) const;
  // The value in the user's locale with the decimals shown and no group separators.
  QString ValueText(double value) const;

  // 200 x 44, so that layouts keep the row's height.
  QSize sizeHint() const override;

  std::function<void()> OnChange;
  std::function<void()> OnBeginDrag;
  std::function<void()> OnEndDrag;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool IsLog() const { return fLogScale && fMin > 0; }
  double TrackWidth() const;
  double CentreY() const;
  void RefreshText();
  void ApplyText();
  void PaintBar(QPainter& painter, const QRectF& bar) const;

  QString fCaption;
  double fMin = 0;
  double fMax = 100;
  double fValue = 0;
  double fDefault = 0;
  double fStep = 1;
  int fDecimals = 0;
  quint32 fTrackFrom = 0;
  quint32 fTrackTo = 0;
  std::vector<quint32> fStops;
  bool fLogScale = false;
  QLineEdit* fEdit;
  bool fDragging = false;
  bool fHover = false;
  float fDragStartX = 0;
  double fDragStartValue = 0;
  TWheelNotches fNotches;
};
