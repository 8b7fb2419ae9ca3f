#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

#include "photodata/MarkTypes.h"

class QPainter;

// The colour marks on screen, dots and picker rows alike, run yellow ... white and then none:
// position p < 7 holds the colour of ordinal p + 1, position 7 holds mcNone.
inline constexpr int MarkColorPositions = 8;
TMarkColor MarkColorAtPosition(int position);

// One colour mark: a disc in the mark's colour, or for mcNone a dim ring with a slash.
void DrawMarkDot(QPainter& painter, QPointF centre, float radius, TMarkColor color, float opacity);

// A row of eight clickable colour dots (208 x 26). The dot of the value wears a ring, the hovered
// one a dimmer ring, and its colour's name is the tooltip. A left click on a dot of another colour
// makes it the value and fires OnChange; the none dot clears the value.
class TMarkDots : public QWidget {
  Q_OBJECT

 public:
  explicit TMarkDots(QWidget* parent = nullptr);

  TMarkColor Value() const { return fValue; }
  // Stores and repaints; never fires OnChange.
  void SetValue(TMarkColor value);
  // The name shown while the pointer is over that colour's dot.
  void SetColorName(TMarkColor color, const QString& name);
  int Hover() const { return fHover; }

  // The dot under an x (only x counts), -1 for none.
  static int DotAt(float x);
  static QPointF DotCentre(int dot, float height);

  std::function<void()> OnChange;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void SetHover(int dot);

  TMarkColor fValue = mcNone;
  int fHover = -1;
  std::array<QString, MarkColorCount> fNames;
};
