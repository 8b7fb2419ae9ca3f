/*
 * Opens, closes, places and paints popups that stand on a click-catching cover. Opening goes
 * through Attach, which moves cover and popup into the parent and gives its size, and then ShowAt
 * with the finished bounds, which the painting and hover code read later. A press on the cover
 * ends in Close, while a press on the popup is turned into a row by RowUnder and goes to PickRow
 * if CanPick agrees. Close undoes the attachment and drops the callback.
 */
#include "library/PickerPopup.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "core/ThemeTokens.h"

namespace {

constexpr float AnchorGap = 2;
constexpr float EdgeGap = 2;
constexpr float FrameRadius = 4;
constexpr float HoverRadius = 3;
constexpr float AccentRadius = 1;

}  // namespace

TPickerPopup::TPickerPopup() : QWidget(nullptr), fCover(new TPickerCover(this)) {
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  hide();
  fCover->OnClose = [this] { Close(); };
}

TPickerPopup::~TPickerPopup() {
  // While open the cover belongs to the parent; it goes with the popup either way.
  delete fCover.data();
}

void TPickerPopup::Close() {
  // Either sign of being open is enough: after Attach but before ShowAt the popup is hidden yet
  // already has a parent, and must still be detached.
  if (!isHidden() || parentWidget()) {
    QPointer<QWidget> former = parentWidget();
    hide();
    setParent(nullptr);
    if (fCover) {
      fCover->hide();
      // Back under the popup, the cover no longer dies with the former parent.
      fCover->setParent(this);
    }
    if (former) former->update();
  }
  DropCallback();
}

bool TPickerPopup::IsOpen() const {
  return !isHidden() && parentWidget();
}

void TPickerPopup::SetHover(int row) {
  if (row == fHover) return;
  fHover = row;
  update();
}

void TPickerPopup::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int row = RowUnder(float(event->position().y()));
  // PickRow comes last because the callback may free the popup.
  if (row >= 0 && CanPick(row)) PickRow(row);
}

void TPickerPopup::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event);
}

void TPickerPopup::mouseMoveEvent(QMouseEvent* event) {
  const float x = float(event->position().x());
  SetHover(x < 0 || x > PopupWidth() ? -1 : RowUnder(float(event->position().y())));
}

int TPickerPopup::RowAtY(float y, int rowCount) {
  // Truncation goes toward zero: y = 0 gives -4 / 28 and so row 0, y = 60 gives 56 / 28 = row 2,
  // which is -1 in a list of two rows.
  const float row = std::trunc((y - Margin) / RowHeight);
  if (row < 0 || row >= float(rowCount)) return -1;
  return int(row);
}

QPointF TPickerPopup::PlaceAtAnchor(const QRectF& anchor, QSizeF size, QSizeF parentSize) {
  qreal x = anchor.left();
  qreal y = anchor.bottom() + AnchorGap;
  // With a parent 600 high, an anchor from 560 to 580 and a popup 100 high, 582 + 100 passes 600,
  // so y becomes 560 - 100 - 2 = 458.
  if (y + size.height() > parentSize.height()) y = anchor.top() - size.height() - AnchorGap;
  if (x + size.width() > parentSize.width()) x = parentSize.width() - size.width() - EdgeGap;
  // Clamping last means a popup larger than its parent starts at 0 and runs over the right or
  // bottom side.
  return QPointF(std::max<qreal>(0, x), std::max<qreal>(0, y));
}

QSizeF TPickerPopup::Attach(QWidget* parent) {
  // A window covers its client area, a control its own rectangle: in Qt both are the size.
  const QSizeF parentSize = parent->size();
  if (fCover) {
    fCover->setParent(parent);
    fCover->setGeometry(0, 0, parent->width(), parent->height());
    fCover->show();
    fCover->raise();
  }
  // Qt hides a widget when its parent changes, so the popup stays unseen until ShowAt.
  setParent(parent);
  return parentSize;
}

void TPickerPopup::ShowAt(const QRectF& bounds) {
  fBounds = bounds;
  // The size is rounded up so that the frame, painted at the unrounded width and height, is not
  // cut off.
  setGeometry(int(std::nearbyint(bounds.left())), int(std::nearbyint(bounds.top())),
              int(std::ceil(bounds.width())), int(std::ceil(bounds.height())));
  show();
  raise();
  update();
}

void TPickerPopup::PaintBackground(QPainter& painter) const {
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, fBounds.width(), fBounds.height()), FrameRadius, FrameRadius);
  painter.fillPath(path, QColor::fromRgba(ColorPanel));
}

void TPickerPopup::PaintBorder(QPainter& painter) const {
  painter.save();
  painter.setPen(QPen(QColor::fromRgba(ColorControlHi), 1));
  painter.setBrush(Qt::NoBrush);
  // Half a pixel in, so the 1 px line covers whole pixels at the popup's edge.
  painter.drawRoundedRect(
      QRectF(0, 0, fBounds.width(), fBounds.height()).adjusted(0.5, 0.5, -0.5, -0.5), FrameRadius,
      FrameRadius);
  painter.restore();
}

QRectF TPickerPopup::ListRow(int row) const {
  return QRectF(QPointF(Margin, Margin + RowHeight * row),
                QPointF(fBounds.width() - Margin, Margin + RowHeight * (row + 1)));
}

void TPickerPopup::PaintListRowMarks(QPainter& painter, const QRectF& row, bool hovered,
                                     bool current) {
  if (hovered) {
    QPainterPath path;
    path.addRoundedRect(row, HoverRadius, HoverRadius);
    painter.fillPath(path, QColor::fromRgba(ColorControl));
  }
  if (current) {
    QPainterPath bar;
    bar.addRoundedRect(
        QRectF(QPointF(row.left(), row.top() + 5), QPointF(row.left() + 2, row.bottom() - 5)),
        AccentRadius, AccentRadius);
    painter.fillPath(bar, QColor::fromRgba(ColorAccent));
  }
}

QRectF TPickerPopup::IconBox(const QRectF& row) {
  // A 16 x 16 box, centred in a row 28 high with 6 above and below.
  return QRectF(QPointF(row.left() + 10, row.top() + 6), QPointF(row.left() + 26, row.top() + 22));
}

QRectF TPickerPopup::TextBox(const QRectF& row) {
  const QRectF icon = IconBox(row);
  return QRectF(QPointF(icon.right() + 10, row.top()), QPointF(row.right() - 4, row.bottom()));
}
