#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "library/PickerCover.h"

class QPainter;

// What the popups (mark picker, list picker, context menu) share: each stands on its own cover
// and is either closed (hidden, without parent, no callback) or open (it and its cover children of
// the window or control it was opened on, both shown, the popup above the cover, one callback
// held). While open the parent would delete the popup with itself, so an owner holds its popup
// through a QPointer and closes it before going. Main thread only.
class TPickerPopup : public QWidget {
  Q_OBJECT

 public:
  ~TPickerPopup() override;

  // Hides and unparents the popup and its cover when open, repaints the former parent, and always
  // drops the callback.
  void Close();
  bool IsOpen() const;
  // The bounds of the last opening in the parent's coordinates, as computed (unrounded).
  const QRectF& Bounds() const { return fBounds; }
  TPickerCover* Cover() const { return fCover; }

  // Rows of the list popups: 28 high below a 4 margin, picked by y alone.
  static constexpr float RowHeight = 28;
  static constexpr float Margin = 4;
  static constexpr float PopupFontSize = 12;
  // The row under a y: trunc((y - 4) / 28), -1 below 0 or from the row count on (so the top
  // margin picks row 0).
  static int RowAtY(float y, int rowCount);
  // Below the anchor with a gap of 2, above it when it would pass the parent's bottom, pulled left
  // to stay 2 inside the parent's right side, never at a negative x or y.
  static QPointF PlaceAtAnchor(const QRectF& anchor, QSizeF size, QSizeF parentSize);

 protected:
  TPickerPopup();

  // Drops the callback of the opening (called by Close).
  virtual void DropCallback() = 0;
  // The row under a y of the popup, -1 for none.
  virtual int RowUnder(float y) const = 0;
  // Whether a left press on the row picks it.
  virtual bool CanPick(int /*row*/) const { return true; }
  // Picks the row: closes the popup, then calls the callback (through CloseAndCall).
  virtual void PickRow(int row) = 0;
  // The callback and the value are copied, the popup closed, then the copy called: the callback
  // may open this popup again or free its owner, so nothing touches the popup after it.
  template <typename TCallback, typename TValue>
  void CloseAndCall(const TCallback& callback, TValue value) {
    const TCallback pick = callback;
    Close();
    if (pick) pick(value);
  }
  int Hover() const { return fHover; }
  // Stores the hovered row (-1 for none) and repaints when it changed.
  void SetHover(int row);

  // A left press picks the row under it when it can be picked (both presses of a double click);
  // other buttons and presses beside the rows do nothing and the popup stays open. A move sets
  // the hovered row, none beside the popup.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  // Puts the cover over the whole parent and the popup in it; gives the parent's size.
  QSizeF Attach(QWidget* parent);
  // Shows the popup at the bounds, in front of its cover.
  void ShowAt(const QRectF& bounds);
  float PopupWidth() const { return float(fBounds.width()); }

  // Painting shared by the popups.
  void PaintBackground(QPainter& painter) const;
  void PaintBorder(QPainter& painter) const;
  QRectF ListRow(int row) const;
  // The hovered row's fill and the current row's accent bar.
  static void PaintListRowMarks(QPainter& painter, const QRectF& row, bool hovered, bool current);
  static QRectF IconBox(const QRectF& row);
  static QRectF TextBox(const QRectF& row);

 private:
  QPointer<TPickerCover> fCover;
  QRectF fBounds;
  int fHover = -1;
};
