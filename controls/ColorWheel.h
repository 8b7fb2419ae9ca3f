#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>
#include <functional>

// A hue and saturation disc with a draggable puck (276 x 196 at creation). Hue 0 points right and
// grows counter-clockwise; saturation is the distance from the centre in percent of the radius.
// The setters wrap the hue into [0, 360) and clamp the saturation into [0, 100] and fire nothing.
// A left press begins a drag (OnBeginDrag) and the puck follows the pointer in whole numbers
// (OnChange when they differ), Shift holding the press's hue and Ctrl its saturation; the release
// of any button ends it (OnEndDrag). A double click fires OnReset and changes nothing itself.
// Disabled, it paints at half opacity.
class TColorWheel : public QWidget {
  Q_OBJECT

 public:
  explicit TColorWheel(QWidget* parent = nullptr);

  double Hue() const { return fHue; }
  void SetHue(double hue);
  double Sat() const { return fSat; }
  void SetSat(double sat);
  bool Dragging() const { return fDragging; }

  QPointF Centre() const;
  double Radius() const;
  QPointF PuckPosition(double hue, double sat) const;
  // The cached disc (null before the first paint) and its side in device pixels.
  const QImage& Disc() const { return fDisc; }
  int DiscPixels() const { return fDiscPixels; }

  // The disc as N x N ARGB pixels (not premultiplied): hue and saturation at value DiscValue, the
  // rim softened over one pixel.
  static QImage MakeDisc(int pixels);

  std::function<void()> OnBeginDrag;
  std::function<void()> OnChange;
  std::function<void()> OnEndDrag;
  std::function<void()> OnReset;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Follow(QPointF point, Qt::KeyboardModifiers modifiers);

  double fHue = 0;
  double fSat = 0;
  QImage fDisc;
  int fDiscPixels = 0;
  bool fDragging = false;
  double fDragHue = 0;
  double fDragSat = 0;
};
