#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>

// What the chip bar, row list, swatch bar and text tabs share: every left press on an item, both
// presses of a double click included, fires OnPick with the item's index; the control never
// changes its own selection (its user calls the setters, which fire nothing). The hovered item
// (-1 for none) follows the pointer with the hand cursor over an item and the item's hint as the
// tool tip, and is cleared when the pointer leaves. Not focusable; no keys.
class TPickControl : public QWidget {
  Q_OBJECT

 public:
  explicit TPickControl(QWidget* parent = nullptr);

  int Hover() const { return fHover; }
  // The item under a point in the control's pixels, -1 for none.
  virtual int ItemAt(QPointF point) const = 0;

  std::function<void(int index)> OnPick;

 protected:
  // The tool tip over an item; none by default.
  virtual QString HintOf(int) const { return {}; }
  // The hover drops an index that no longer exists.
  void ForgetHoverBeyond(int count);

  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void SetHover(int hover);

  int fHover = -1;
};

// Whether the point lies in the rectangle, its right and bottom edges excluded, so that an edge
// shared by two items belongs to one of them.
bool Holds(const QRectF& rect, QPointF point);
