/*
 * Draws one bar in three forms and reports presses on its box and plus button to the owner. Setup
 * chooses the form, and the rectangles are worked out from the kind, the mask flag and the current
 * size each time they are needed. Painting, hover and presses share PlusRect and BoxRect, so what
 * reacts is what is drawn. Moves go through HoverAt to SetHover, which derives tool tip, cursor
 * and highlight from one number.
 */
#include "controls/TargetBar.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/DevelopIcons.h"
#include "core/ControlOpacity.h"
#include "core/TextDraw.h"
#include "core/ThemeTokens.h"
#include "photodata/MarkTypes.h"

namespace {

constexpr float Side = 8;  // from either edge to the box and the plus button
constexpr float ButtonSide = 26;
constexpr float StripeWidth = 3;
constexpr float MaskBoxLeft = 11;  // beside the mask stripe
constexpr float Radius = 3;
constexpr float IconLeft = 8;
constexpr float IconTop = 5;
constexpr float IconSide = 16;
constexpr float TextGap = 6;   // after the icon
constexpr float TextEnd = 26;  // from the box's right end
constexpr float LabelLeft = 2;
constexpr float MinTextWidth = 8;
constexpr float FontSize = 12;
constexpr float PlusHalf = 5;
constexpr float PlusStroke = 1.5f;

void FillBox(QPainter& painter, const QRectF& box, quint32 fill) {
  painter.setPen(QPen(QColor::fromRgba(ColorBorder), 1));
  painter.setBrush(QColor::fromRgba(fill));
  painter.drawRoundedRect(box, Radius, Radius);
}

}  // namespace

TTargetBar::TTargetBar(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  resize(width(), DefaultHeight);
}

void TTargetBar::Setup(TTargetKind kind, const QString& text, bool mask) {
  fKind = kind;
  fText = text;
  fMask = mask;
  setCursor(Qt::ArrowCursor);
  update();
}

void TTargetBar::SetHints(const QString& locked, const QString& newMask) {
  // The hints are not drawn, so no repaint is needed; SetHover reads them when the hover next
  // changes.
  fLockedHint = locked;
  fNewHint = newMask;
}

QRectF TTargetBar::PlusRect() const {
  const qreal w = width(), h = height();
  // At 300 x 42 this is x 266 to 292 and y 8 to 34.
  return QRectF(QPointF(w - Side - ButtonSide, (h - ButtonSide) / 2),
                QPointF(w - Side, (h + ButtonSide) / 2));
}

QRectF TTargetBar::BoxRect() const {
  const qreal h = height();
  // Only the selector gives up room for the plus button. At width 300 its box ends at 266 - 8 =
  // 258, while the other kinds reach 292.
  const qreal right = fKind == tkSelector ? PlusRect().left() - Side : width() - Side;
  return QRectF(QPointF(fMask ? MaskBoxLeft : Side, (h - ButtonSide) / 2),
                QPointF(right, (h + ButtonSide) / 2));
}

QRectF TTargetBar::BoxAbsoluteRect() const {
  const QRectF box = BoxRect();
  const QWidget* form = window();
  // Both corners are mapped as floating-point positions, so no rounding to whole pixels takes
  // place.
  return QRectF(mapTo(form, box.topLeft()), mapTo(form, box.bottomRight()));
}

int TTargetBar::HoverAt(QPointF point) const {
  // PlusRect returns a rectangle for every kind, so the kind has to be tested too. In a locked bar
  // the same place lies inside the box and gives 1.
  if (fKind == tkSelector && PlusRect().contains(point)) return 2;
  return BoxRect().contains(point) ? 1 : 0;
}

void TTargetBar::SetHover(int hover) {
  if (hover == fHover) return;
  fHover = hover;
  // The box has a hint only when locked and the plus button has the new mask hint; every other
  // case clears the tool tip.
  setToolTip(hover == 1 && fKind == tkLocked ? fLockedHint : hover == 2 ? fNewHint : QString());
  // The hand appears only over what a press would act on: the plus button, or the box of a
  // selector.
  setCursor(hover == 2 || (hover == 1 && fKind == tkSelector) ? Qt::PointingHandCursor
                                                              : Qt::ArrowCursor);
  update();
}

void TTargetBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || fKind != tkSelector) return;
  // The press is tested at its own position instead of through fHover, so it does not depend on an
  // earlier move.
  const QPointF point = event->position();
  if (PlusRect().contains(point)) {
    if (OnNew) OnNew(this);
  } else if (BoxRect().contains(point)) {
    if (OnOpen) OnOpen(this);
  }
}

void TTargetBar::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event);
}

void TTargetBar::mouseMoveEvent(QMouseEvent* event) {
  SetHover(HoverAt(event->position()));
}

void TTargetBar::leaveEvent(QEvent*) {
  SetHover(0);
}

void TTargetBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(AbsoluteOpacity(this));
  const qreal w = width(), h = height();
  const QColor maskColor = QColor::fromRgba(MarkColorValues[mcAzure]);
  painter.fillRect(rect(), QColor::fromRgba(BarBackground));
  // The stripe spans x 0 to 3; a masked box starts at 11 instead of 8, which keeps the same gap of
  // 8 beside it.
  if (fMask) painter.fillRect(QRectF(0, 0, StripeWidth, h), maskColor);
  painter.setPen(QPen(QColor::fromRgba(ColorBorder), 1));
  painter.drawLine(QPointF(0, h - 0.5), QPointF(w, h - 0.5));

  const QRectF box = BoxRect();
  // This box and the dim colour are what a plain label uses; the boxed kinds replace both below.
  QRectF text(box.left() + LabelLeft, box.top(), box.width() - LabelLeft, box.height());
  quint32 textColor = ColorTextDim;
  if (fKind != tkLabel) {
    const bool locked = fKind == tkLocked;
    // A locked box ignores the hover, so it gives no sign of being pressable.
    FillBox(painter, box, locked ? ColorWindow : fHover == 1 ? ColorControlHi : ColorControl);
    textColor = locked ? ColorTextDim : ColorText;
    // An icon 16 high placed 5 below the top is centred in the box height of 26.
    const QRectF icon(box.left() + IconLeft, box.top() + IconTop, IconSide, IconSide);
    if (fMask)
      DrawDevelopTabIcon(painter, icon, dtMasks, MarkColorValues[mcAzure], 1);
    else
      DrawPhotoTargetIcon(painter, icon);
    // For an unmasked selector at width 300 the box is 8 to 258, the icon 16 to 32 and the text 38
    // to 232. The 26 left free at the right end hold the padlock or chevron.
    text = QRectF(QPointF(icon.right() + TextGap, box.top()),
                  QPointF(box.right() - TextEnd, box.bottom()));
    // Both icons end 8 before the box's right edge and are centred in its height: 6 + 14 + 6 for
    // the padlock, 5 + 16 + 5 for the chevron.
    if (locked)
      DrawLockIcon(painter,
                   QRectF(QPointF(box.right() - 22, box.top() + 6),
                          QPointF(box.right() - 8, box.top() + 20)),
                   ColorTextDim, 1);
    else
      DrawChevronIcon(painter,
                      QRectF(QPointF(box.right() - 24, box.top() + 5),
                             QPointF(box.right() - 8, box.top() + 21)),
                      true, ColorTextDim, 1);
  }
  // In a narrow bar the width can drop below zero: a selector 100 wide has its text from 38 to 32,
  // so nothing is drawn.
  if (text.width() > MinTextWidth) DrawTextLine(painter, text, fText, FontSize, textColor);

  if (fKind == tkSelector) {
    const QRectF plus = PlusRect();
    FillBox(painter, plus, fHover == 2 ? ColorControlHi : ColorControl);
    // Each round cap adds half the stroke width, so the arms reach 5.75 from the centre.
    painter.setPen(QPen(QColor::fromRgba(ColorText), PlusStroke, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = plus.center();
    painter.drawLine(c - QPointF(PlusHalf, 0), c + QPointF(PlusHalf, 0));
    painter.drawLine(c - QPointF(0, PlusHalf), c + QPointF(0, PlusHalf));
  }
}
