#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>
#include <functional>

class QPainter;

// One five-pointed star (inner radius 4/9 of the outer), filled in one colour or outlined in
// another.
void DrawStar(QPainter& painter, QPointF centre, float outerRadius, bool filled,
              quint32 filledColor, quint32 outlineColor, float opacity);

// Five clickable stars (110 x 22) showing a rating of 0 to 5. While the pointer is over a star the
// stars up to it are shown, in the lighter accent when that differs from the value. A left click
// on star k sets the rating to k, or to 0 when it was k, and fires OnChange. It keeps a hint
// ("3/5") for its owner but shows no tooltip itself.
class TStarRating : public QWidget {
  Q_OBJECT

 public:
  explicit TStarRating(QWidget* parent = nullptr);

  int Value() const { return fValue; }
  // Clamps to 0..5, stores and repaints; never fires OnChange.
  void SetValue(int value);
  int Hover() const { return fHover; }
  const QString& Hint() const { return fHint; }

  // The star (1..5) under an x, 0 for none.
  static int StarAt(float x);
  static QPointF StarCentre(int star, float height);

  std::function<void()> OnChange;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int fValue = 0;
  int fHover = 0;
  QString fHint;
};
