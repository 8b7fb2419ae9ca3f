#pragma once

#include <QRectF>
#include <QWidget>
#include <functional>

#include "export/ExportTypes.h"

// The watermark's position as a 3 x 3 grid of cells in reading order (cell n is the
// TWatermarkPlace of ordinal n), 132 x 84 at creation. The chosen cell is lit and the cell under
// the pointer highlighted; a press of any button on a cell chooses it and fires OnChange, also when
// it was chosen already. Points in the 4-pixel gaps belong to no cell. No keys, no focus.
class TPlacePicker : public QWidget {
  Q_OBJECT

 public:
  explicit TPlacePicker(QWidget* parent = nullptr);

  TWatermarkPlace Place() const { return fPlace; }
  // Stores and repaints when the place differs; fires nothing.
  void SetPlace(TWatermarkPlace place);
  int Hover() const { return fHover; }

  // Cell n's rectangle for the control's current size; the cells share the width and height left
  // by two gaps of 4, in single precision.
  QRectF CellRect(int n) const;
  // The first cell whose rectangle holds the point (right and bottom edges excluded), else -1.
  int CellAt(QPointF point) const;

  std::function<void()> OnChange;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void SetHover(int hover);

  TWatermarkPlace fPlace = wpBottomRight;
  int fHover = -1;
};

inline constexpr int PlacePickerWidth = 132;
inline constexpr int PlacePickerHeight = 84;
