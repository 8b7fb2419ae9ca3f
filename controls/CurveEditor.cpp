/*
 * Turns mouse and key input into edits of a tone curve and paints the result. Positions live in
 * two spaces, widget pixels and curve values in 0..1, and PointToPixel and PixelToPoint convert
 * between them through Plot. A press picks or inserts a point and records its index and its offset
 * from the cursor; the moves that follow use both until a release ends the drag. Selection, hover
 * and drag are indexes into fPoints. The callbacks are optional and run after the change they
 * report, except OnBeginDrag, which comes first.
 */
#include "controls/CurveEditor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

#include "core/ControlOpacity.h"
#include "core/TextDraw.h"
#include "core/ThemeTokens.h"

namespace {

constexpr int Width = 276;
constexpr int GraphHeight = 232;
// Wide enough for a point at the plot's edge: its radius of 4.5 and half its outline, 0.7, reach
// 5.2 pixels into the 8.
constexpr double PlotPad = 8;
constexpr quint32 GridColor = 0xFF3A3A3A;
constexpr quint32 BackColor = 0xFF262626;
constexpr quint32 DiagonalColor = 0xFF555555;
constexpr double HitRadius = 9;
constexpr double PointRadius = 4.5;
constexpr int CurveSamples = 96;
constexpr int GridDivisions = 4;
constexpr double CornerRadius = 3;
constexpr double CurveWidth = 1.6;
constexpr double PointOutlineWidth = 1.4;
// One level of the label's 0..255 scale, so a full nudge changes the shown number by one.
constexpr double NudgeStep = 1.0 / 255;
constexpr double ShiftNudgeStep = 10.0 / 255;
constexpr double DisabledOpacity = 0.5;
constexpr double LabelLeft = 6;
constexpr double LabelTop = 4;
constexpr double LabelHeight = 20;
constexpr float LabelFontSize = 11;

int Level(double value) {
  return int(std::nearbyint(value * 255));
}

}  // namespace

TCurveEditor::TCurveEditor(QWidget* parent)
    : QWidget(parent), fPoints(IdentityCurve()), fLineColor(ColorText) {
  resize(Width, GraphHeight);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::CrossCursor);
  setMouseTracking(true);
}

void TCurveEditor::SetPoints(const TCurve& points) {
  fPoints = points.size() < 2 ? IdentityCurve() : points;
  if (fSelected >= Count()) fSelected = -1;
  update();
}

void TCurveEditor::SetLineColor(quint32 color) {
  if (color == fLineColor) return;
  fLineColor = color;
  update();
}

QRectF TCurveEditor::Plot() const {
  return QRectF(PlotPad, PlotPad, width() - 2 * PlotPad, height() - 2 * PlotPad);
}

// The y axis is turned over, since pixels grow downwards. At the initial size the plot starts at
// (8, 8) and measures 260 x 216, so (0.5, 0.25) lands on (138, 170).
QPointF TCurveEditor::PointToPixel(const TCurvePoint& point) const {
  const QRectF plot = Plot();
  return QPointF(plot.left() + point.X * plot.width(), plot.bottom() - point.Y * plot.height());
}

TCurvePoint TCurveEditor::PixelToPoint(QPointF pixel) const {
  const QRectF plot = Plot();
  return Pt(std::clamp((pixel.x() - plot.left()) / plot.width(), 0.0, 1.0),
            std::clamp((plot.bottom() - pixel.y()) / plot.height(), 0.0, 1.0));
}

int TCurveEditor::PointAt(QPointF position) const {
  int found = -1;
  // Starting at the hit radius lets one comparison serve as both the limit and the search for the
  // minimum.
  double nearest = HitRadius;
  for (int i = 0; i < Count(); ++i) {
    const QPointF d = PointToPixel(fPoints[size_t(i)]) - position;
    const double distance = std::sqrt(d.x() * d.x() + d.y() * d.y());
    if (distance <= nearest) {
      nearest = distance;
      found = i;
    }
  }
  return found;
}

QString TCurveEditor::LabelText() const {
  const int shown = fDragging ? fDragIndex : fHover >= 0 ? fHover : fSelected;
  // The upper bound also covers a hover index kept from a longer curve, as SetPoints checks only
  // the selection.
  if (shown < 0 || shown >= Count()) return {};
  const TCurvePoint& point = fPoints[size_t(shown)];
  return QStringLiteral("%1 → %2").arg(Level(point.X)).arg(Level(point.Y));
}

bool TCurveEditor::RemoveInterior(int index) {
  // Refuses both end points and also the -1 that PointAt gives for no hit, so Press needs no test
  // of its own.
  if (index <= 0 || index >= Count() - 1) return false;
  fPoints = RemoveCurvePoint(fPoints, index);
  return true;
}

void TCurveEditor::Press(QMouseEvent* event, bool secondOfDouble) {
  if (!isEnabled()) return;
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  const QPointF position = event->position();
  int index = PointAt(position);
  if (event->button() == Qt::RightButton || secondOfDouble) {
    if (!RemoveInterior(index)) return;
    // Both indexes refer to the list before the removal; the next mouse move finds the hovered
    // point again.
    fSelected = -1;
    fHover = -1;
    update();
    if (OnStep) OnStep(csRemove);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  if (index < 0) {
    // The new point sits on the curve at the pressed x, whatever the pressed height.
    const double x = PixelToPoint(position).X;
    int inserted = -1;
    const TCurve points = InsertCurvePoint(fPoints, x, CurveValueAt(fPoints, x), inserted);
    if (inserted < 0) return;
    // Called while fPoints is still the curve without the new point, so a handler that reads
    // Points() here gets the state before the edit.
    if (OnBeginDrag) OnBeginDrag();
    fPoints = points;
    if (OnChange) OnChange();
    index = inserted;
  } else if (OnBeginDrag) {
    OnBeginDrag();
  }
  fSelected = index;
  fDragIndex = index;
  fDragging = true;
  // Keeps the distance between cursor and point, so the point does not jump when the drag starts.
  // A press at (100, 50) on a point at (103, 48) stores (3, -2), and a move to (110, 50) aims at
  // (113, 48).
  fOffset = PointToPixel(fPoints[size_t(index)]) - position;
  update();
}

void TCurveEditor::mousePressEvent(QMouseEvent* event) {
  Press(event, false);
}

void TCurveEditor::mouseDoubleClickEvent(QMouseEvent* event) {
  Press(event, true);
}

void TCurveEditor::mouseMoveEvent(QMouseEvent* event) {
  if (fDragging) {
    const TCurvePoint target = PixelToPoint(event->position() + fOffset);
    // fDragIndex is not updated during the drag, so this relies on the moved point keeping its
    // index.
    fPoints = MoveCurvePoint(fPoints, fDragIndex, target.X, target.Y);
    update();
    if (OnChange) OnChange();
    return;
  }
  const int hover = PointAt(event->position());
  if (hover == fHover) return;
  fHover = hover;
  setCursor(hover >= 0 ? Qt::PointingHandCursor : Qt::CrossCursor);
  update();
}

void TCurveEditor::mouseReleaseEvent(QMouseEvent*) {
  if (!fDragging) return;
  fDragging = false;
  update();
  if (OnEndDrag) OnEndDrag();
}

void TCurveEditor::keyPressEvent(QKeyEvent* event) {
  if (!isEnabled() || fSelected < 0 || fSelected >= Count() || fDragging) {
    QWidget::keyPressEvent(event);
    return;
  }
  const double step = event->modifiers() & Qt::ShiftModifier ? ShiftNudgeStep : NudgeStep;
  double dx = 0, dy = 0;
  switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      // Accepted before the removal is tried, so the key is used up even on an end point and does
      // not reach the parent.
      event->accept();
      if (!RemoveInterior(fSelected)) return;
      fSelected = -1;
      update();
      if (OnStep) OnStep(csRemove);
      return;
    case Qt::Key_Left:
      dx = -step;
      break;
    case Qt::Key_Right:
      dx = step;
      break;
    case Qt::Key_Up:
      dy = step;
      break;
    case Qt::Key_Down:
      dy = -step;
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
  const TCurvePoint& point = fPoints[size_t(fSelected)];
  // A drag target is clamped by PixelToPoint, but this sum can leave 0..1, as 1 + 1/255 does for
  // Up at the top; MoveCurvePoint gets it as it is.
  fPoints = MoveCurvePoint(fPoints, fSelected, point.X + dx, point.Y + dy);
  update();
  if (OnStep) OnStep(csNudge);
}

void TCurveEditor::leaveEvent(QEvent*) {
  if (fHover < 0) return;
  fHover = -1;
  update();
}

void TCurveEditor::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double opacity = AbsoluteOpacity(this);
  painter.setOpacity(opacity * (isEnabled() ? 1 : DisabledOpacity));

  painter.setBrush(QColor::fromRgba(BackColor));
  painter.setPen(QPen(QColor::fromRgba(ColorBorder), 1));
  // The half-pixel inset centres the 1-pixel border on the outermost pixels instead of on the
  // widget's edge.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), CornerRadius,
                          CornerRadius);

  const QRectF plot = Plot();
  painter.setPen(QPen(QColor::fromRgba(GridColor), 1));
  for (int k = 0; k <= GridDivisions; ++k) {
    const double x = plot.left() + k * plot.width() / GridDivisions;
    const double y = plot.top() + k * plot.height() / GridDivisions;
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
  }
  painter.setPen(QPen(QColor::fromRgba(DiagonalColor), 1, Qt::DashLine));
  painter.drawLine(plot.bottomLeft(), plot.topRight());

  std::array<float, CurveSamples + 1> samples;
  FillCurveLut(fPoints, samples);
  QPainterPath curve;
  for (int k = 0; k <= CurveSamples; ++k) {
    const QPointF p(plot.left() + double(k) / CurveSamples * plot.width(),
                    plot.bottom() - samples[size_t(k)] * plot.height());
    if (k == 0)
      curve.moveTo(p);
    else
      curve.lineTo(p);
  }
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor::fromRgba(fLineColor), CurveWidth));
  painter.drawPath(curve);

  for (int i = 0; i < Count(); ++i) {
    const bool selected = i == fSelected, hovered = i == fHover;
    painter.setBrush(QColor::fromRgba(selected  ? ColorAccent
                                      : hovered ? ColorAccentHover
                                                : BackColor));
    painter.setPen(
        QPen(QColor::fromRgba(selected || hovered ? ColorBrand : fLineColor), PointOutlineWidth));
    painter.drawEllipse(PointToPixel(fPoints[size_t(i)]), PointRadius, PointRadius);
  }

  const QString label = LabelText();
  if (label.isEmpty()) return;
  // The label keeps the full opacity when the editor is disabled.
  painter.setOpacity(opacity);
  DrawTextLine(painter,
               QRectF(plot.left() + LabelLeft, plot.top() + LabelTop, width(), LabelHeight), label,
               LabelFontSize, ColorTextDim, Qt::AlignLeading | Qt::AlignTop);
}
