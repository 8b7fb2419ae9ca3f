#pragma once

#include <QWidget>
#include <QtGlobal>

// The area around the photo: a rectangle filled with one colour, without an outline, holding the
// image viewer.
class TCanvasRect : public QWidget {
  Q_OBJECT

 public:
  explicit TCanvasRect(quint32 fillColor, QWidget* parent = nullptr);

  quint32 FillColor() const { return fFillColor; }
  void SetFillColor(quint32 argb);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  quint32 fFillColor;
};
