#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <functional>

#include "engine/ToneCurve.h"

// A point was removed, or the selected point was moved by an arrow key.
enum TCurveStepKind { csRemove, csNudge };

// Edits the points of one tone curve (276 x 232 at creation) in a plot inset by 8, y upwards. A
// left press grabs the point under it, or inserts one on the curve at the pressed x, and drags it
// (OnBeginDrag, OnChange at every move, OnEndDrag at the release of any button). A right click or
// the second press of a double click removes an interior point, as do Backspace and Delete for the
// selected one (OnStep csRemove); the arrows nudge the selected point by 1/255, 10/255 with Shift
// (OnStep csNudge). The curve is only ever replaced by the tone-curve routines' results. Disabled,
// it paints at half opacity and ignores presses and keys.
class TCurveEditor : public QWidget {
  Q_OBJECT

 public:
  explicit TCurveEditor(QWidget* parent = nullptr);

  const TCurve& Points() const { return fPoints; }
  // Fewer than 2 points give the identity; a selection beyond the last point is dropped. No event.
  void SetPoints(const TCurve& points);
  quint32 LineColor() const { return fLineColor; }
  void SetLineColor(quint32 color);
  int Selected() const { return fSelected; }
  int Hover() const { return fHover; }
  bool Dragging() const { return fDragging; }

  QRectF Plot() const;
  QPointF PointToPixel(const TCurvePoint& point) const;
  // Clamped into 0..1 on both axes.
  TCurvePoint PixelToPoint(QPointF pixel) const;
  // The nearest point within HitRadius of the position, the later one on a tie; -1 for none.
  int PointAt(QPointF position) const;
  // "x → y" of a point in 0..255, or empty when no point is shown (dragged, else hovered, else
  // selected).
  QString LabelText() const;

  std::function<void()> OnBeginDrag;
  std::function<void()> OnChange;
  std::function<void()> OnEndDrag;
  std::function<void(TCurveStepKind kind)> OnStep;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Press(QMouseEvent* event, bool secondOfDouble);
  bool RemoveInterior(int index);
  int Count() const { return int(fPoints.size()); }

  TCurve fPoints;
  quint32 fLineColor;
  int fSelected = -1;
  int fHover = -1;
  bool fDragging = false;
  int fDragIndex = -1;
  QPointF fOffset;
};
