/*
 * Lays out a collapsible section and handles its header. The running position fNextY is the shared
 * state: AddItem advances it, Relayout recomputes it from the items, and UpdateHeight turns it
 * into the height of the content and the section. An event filter on the items leads their height
 * changes back to Relayout. The header's icon boxes are computed from the width and the flags on
 * demand, so painting and hit testing use the same geometry.
 */
#include "controls/PanelSection.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "controls/DevelopIcons.h"
#include "core/ControlOpacity.h"
#include "core/TextDraw.h"
#include "core/TextFold.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"

namespace {

constexpr float IconRight = 12;  // from the right edge to the rightmost icon
constexpr float IconSide = 16;
constexpr float IconTop = 7;
constexpr float IconGap = 6;
constexpr float HitGrowX = 3;
constexpr float HitGrowY = 4;
constexpr float TitleLeft = 30;
constexpr float MinTitleWidth = 8;
constexpr float TitleFontSize = 11;
constexpr float DotSide = 6;
constexpr float DotTop = 12;
constexpr float ItemSide = 12;      // left and right margin of an item
constexpr float ExpandedExtra = 4;  // below the last item's gap
constexpr quint32 TitleHoverFill = 0x0DFFFFFF;
// An item's bottom gap, kept on the item for Relayout.
constexpr const char* BottomGapProperty = "kelvoSectionGap";

// Halves round to the even number under the default rounding mode: 4.5 gives 4, 5.5 gives 6.
// Positions are summed as floats and rounded only when applied, so rounding errors do not add up.
int Px(float v) {
  return int(std::nearbyint(v));
}

// The space an item takes in the stack: a height of 44 with a gap of 6 gives 51. An item without
// the property counts as having no gap.
float ItemHeight(const QWidget* item) {
  return float(item->height()) + item->property(BottomGapProperty).toFloat() + 1;
}

}  // namespace

TPanelSection::TPanelSection(QWidget* parent)
    : QWidget(parent), fContent(new TSectionContent(this)) {
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  fContent->setGeometry(0, int(HeaderHeight), 100, 0);
  resize(width(), int(HeaderHeight));
  UpdateHeight();
}

void TPanelSection::SetTitle(const QString& title) {
  if (title == fTitle) return;
  fTitle = title;
  update();
}

void TPanelSection::SetExpanded(bool expanded) {
  if (expanded == fExpanded) return;
  fExpanded = expanded;
  UpdateHeight();
}

void TPanelSection::SetModified(bool modified) {
  if (modified == fModified) return;
  fModified = modified;
  update();
}

void TPanelSection::SetEffectOn(bool on) {
  if (on == fEffectOn) return;
  fEffectOn = on;
  update();
}

void TPanelSection::SetFlags(TDevelopSectionFlags flags) {
  fFlags = flags;
  update();
}

void TPanelSection::SetHints(const QString& reset, const QString& effect) {
  fResetHint = reset;
  fEffectHint = effect;
}

void TPanelSection::AddItem(QWidget* control, float bottomGap) {
  // Read before setParent, which itself hides the widget. A new control that was never shown also
  // reports isHidden, so the second test singles out those hidden on purpose.
  const bool hidden = control->isHidden() && control->testAttribute(Qt::WA_WState_ExplicitShowHide);
  control->setParent(fContent);
  control->setProperty(BottomGapProperty, bottomGap);
  control->setGeometry(int(ItemSide), Px(fNextY),
                       std::max(0, fContent->width() - 2 * int(ItemSide)), control->height());
  control->setVisible(!hidden);
  // Watched only now: showing it delivers the resize it missed while it had no place here.
  control->installEventFilter(this);
  fNextY += ItemHeight(control);
  UpdateHeight();
}

void TPanelSection::Clear() {
  // The controls are deleted at once, so this must not run from inside an event or signal of one
  // of them. The filter goes first, so that no event during the deletion reaches this section's
  // layout.
  for (QWidget* child : fContent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    child->removeEventFilter(this);
    delete child;
  }
  fNextY = FirstItemY;
  UpdateHeight();
}

void TPanelSection::Relayout() {
  // UpdateHeight below can call OnResize or resize items, and either may lead back here.
  if (fRelaying) return;
  fRelaying = true;
  // Catches a change that moves no item, such as the last one being hidden or growing.
  const float before = fNextY;
  bool moved = false;
  fNextY = FirstItemY;
  // The order is that of the child list, which is the order of adding unless someone raises or
  // lowers an item.
  for (QWidget* child : fContent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // isVisible is false for every item of a collapsed section; only a hidden item is skipped.
    if (child->isHidden()) continue;
    if (child->y() != Px(fNextY)) {
      child->move(child->x(), Px(fNextY));
      moved = true;
    }
    fNextY += ItemHeight(child);
  }
  // Bindings relayout on every refresh; a section that stays as it is is not painted again.
  if (moved || fNextY != before) UpdateHeight();
  fRelaying = false;
}

QRectF TPanelSection::EyeBox() const {
  if (!fFlags.testFlag(sfEye)) return QRectF();
  const float right = float(width()) - IconRight;
  return QRectF(right - IconSide, IconTop, IconSide, IconSide);
}

// The reset icon takes the rightmost place when there is no eye. At a width of 300 with both, the
// eye spans 272 to 288 and the reset icon 250 to 266.
QRectF TPanelSection::ResetBox() const {
  if (!fFlags.testFlag(sfReset)) return QRectF();
  float right = float(width()) - IconRight;
  if (fFlags.testFlag(sfEye)) right -= IconSide + IconGap;
  return QRectF(right - IconSide, IconTop, IconSide, IconSide);
}

TSectionZone TPanelSection::ZoneAt(QPointF point) const {
  if (point.y() < 0 || point.y() > HeaderHeight) return szNone;
  const auto hits = [point](const QRectF& box) {
    return box.adjusted(-HitGrowX, -HitGrowY, HitGrowX, HitGrowY).contains(point);
  };
  // The flag is tested first because the box of an absent icon, once grown, would still catch
  // points near the top left corner. The grown boxes of the two icons meet at one edge, where the
  // eye wins.
  if (fFlags.testFlag(sfEye) && hits(EyeBox())) return szEye;
  if (fFlags.testFlag(sfReset) && hits(ResetBox())) return szReset;
  return szTitle;
}

void TPanelSection::SetHover(TSectionZone zone) {
  if (zone == fHover) return;
  fHover = zone;
  setToolTip(zone == szReset ? fResetHint : zone == szEye ? fEffectHint : QString());
  setCursor(zone == szNone ? Qt::ArrowCursor : Qt::PointingHandCursor);
  update();
}

void TPanelSection::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  switch (ZoneAt(event->position())) {
    case szTitle:
      // The new state and height are in place before OnToggled runs, so OnResize fires ahead of
      // it.
      fExpanded = !fExpanded;
      UpdateHeight();
      if (OnToggled) OnToggled(this, fExpanded, event->modifiers().testFlag(Qt::AltModifier));
      break;
    case szReset:
      if (OnReset) OnReset(this);
      break;
    case szEye:
      fEffectOn = !fEffectOn;
      update();
      if (OnEffectChanged) OnEffectChanged(this);
      break;
    case szNone:
      break;
  }
}

// The second press of a double click arrives here instead of as a press; passing it on makes quick
// clicks count one by one.
void TPanelSection::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event);
}

void TPanelSection::mouseMoveEvent(QMouseEvent* event) {
  SetHover(ZoneAt(event->position()));
}

void TPanelSection::leaveEvent(QEvent*) {
  SetHover(szNone);
}

// With fNextY at 55 the section is 55 + 30 + 4 = 89 high when expanded and 30 when collapsed. The
// content keeps its full height while hidden. The comparison must come before resize, which
// overwrites the old height.
void TPanelSection::UpdateHeight() {
  fContent->setVisible(fExpanded);
  fContent->setGeometry(0, int(HeaderHeight), width(), Px(fNextY));
  const int height = Px(fExpanded ? fNextY + HeaderHeight + ExpandedExtra : HeaderHeight);
  const bool changed = height != this->height();
  resize(width(), height);
  update();
  if (changed && OnResize) OnResize(this);
}

// Hidden items are fitted too, so they have the right width when shown later. An item that changes
// its height in response is picked up by the event filter.
void TPanelSection::FitItemWidths() {
  const int itemWidth = std::max(0, width() - 2 * int(ItemSide));
  for (QWidget* child : fContent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    child->resize(itemWidth, child->height());
}

void TPanelSection::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Changes of height alone, as UpdateHeight makes them, stop here.
  if (fContent->width() == width()) return;
  fContent->resize(width(), fContent->height());
  FitItemWidths();
}

bool TPanelSection::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched->parent() == fContent) {
    const auto* resize = static_cast<QResizeEvent*>(event);
    // Width changes do not affect the stack, so fitting the widths causes no relayout by itself.
    if (resize->size().height() != resize->oldSize().height()) Relayout();
  }
  return QWidget::eventFilter(watched, event);
}

void TPanelSection::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(AbsoluteOpacity(this));
  const float w = float(width());
  if (fHover == szTitle)
    painter.fillRect(QRectF(0, 0, w, HeaderHeight), QColor::fromRgba(TitleHoverFill));
  DrawChevronIcon(painter, ChevronBox(), fExpanded, ColorTextDim, 1);
  // The right end of the free space, moved left by each part drawn. At a width of 300 with both
  // icons and the dot it goes 288, 266, 244, 232, which leaves the title 30 to 232.
  float limit = w - IconRight;
  if (fFlags.testFlag(sfEye)) {
    const QRectF box = EyeBox();
    // A switched-off effect keeps the accent colour even under the pointer.
    const quint32 color = !fEffectOn ? ColorAccent : fHover == szEye ? ColorText : ColorTextDim;
    DrawEyeIcon(painter, box, fEffectOn, color, 1);
    limit = float(box.left()) - IconGap;
  }
  if (fFlags.testFlag(sfReset)) {
    const QRectF box = ResetBox();
    DrawResetIcon(painter, box, fHover == szReset ? ColorText : ColorTextDim, 1);
    limit = float(box.left()) - IconGap;
  }
  // A section without any flag shows no dot, even when modified.
  if (fModified && fFlags != TDevelopSectionFlags()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(ColorAccent));
    painter.drawEllipse(QRectF(limit - DotSide, DotTop, DotSide, DotSide));
    limit -= 2 * DotSide;
  }
  const QRectF titleRect(TitleLeft, 0, limit - TitleLeft, HeaderHeight);
  if (titleRect.width() > MinTitleWidth) {
    QFont font = DefaultFont(TitleFontSize);
    font.setBold(true);
    DrawTextLine(painter, titleRect, AsciiUpper(fTitle), font, ColorText);
  }
  painter.setPen(QPen(QColor::fromRgba(ColorBorder), 1));
  // Half a pixel up, the 1-px line fills exactly the bottom pixel row.
  painter.drawLine(QPointF(0, height() - 0.5), QPointF(w, height() - 0.5));
}
