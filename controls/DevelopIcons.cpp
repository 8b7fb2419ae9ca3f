/*
 * Draws vector icons from coordinates on a 20-unit grid that MakeGrid maps to the largest centred
 * square of the target rectangle. The grid icons first set pen and brush with SetupStroke, then
 * build lines, circles and paths whose points TGrid turns into canvas positions. Pen and brush are
 * shared state: the helpers draw with whatever is current, so a change of thickness, dash or fill
 * holds for all later shapes until it is changed again. Opacity, in contrast, is put back after
 * each shape. DrawPhotoTargetIcon works without the grid and restores the whole painter.
 */
#include "controls/DevelopIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "core/ThemeTokens.h"

namespace {

constexpr float GridUnits = 20;

// Scales the painter's opacity for one drawing and restores it after.
class TOpacityScope {
 public:
  // Multiplies rather than replaces: on a painter at 0.5, an opacity of 0.6 draws at 0.3, and the
  // destructor sets 0.5 again, so successive shapes do not fade further.
  TOpacityScope(QPainter& painter, float opacity) : fPainter(painter), fSaved(painter.opacity()) {
    painter.setOpacity(fSaved * opacity);
  }
  ~TOpacityScope() { fPainter.setOpacity(fSaved); }

 private:
  QPainter& fPainter;
  qreal fSaved;
};

// Uses the pen alone, so an open or closed outline stays unfilled even though SetupStroke leaves a
// solid brush.
void StrokePath(QPainter& painter, const QPainterPath& path, float opacity) {
  TOpacityScope scope(painter, opacity);
  painter.strokePath(path, painter.pen());
}

void FillPath(QPainter& painter, const QPainterPath& path, float opacity) {
  TOpacityScope scope(painter, opacity);
  painter.fillPath(path, painter.brush());
}

// Changes a copy of the current pen, so colour, caps, joins and dash style survive.
void SetThickness(QPainter& painter, float thickness) {
  QPen pen = painter.pen();
  pen.setWidthF(thickness);
  painter.setPen(pen);
}

// Holds for every later stroke, so a caller that turns dashes on must turn them off before its
// solid lines.
void SetDashed(QPainter& painter, bool dashed) {
  QPen pen = painter.pen();
  pen.setStyle(dashed ? Qt::DashLine : Qt::SolidLine);
  painter.setPen(pen);
}

void SetFill(QPainter& painter, quint32 color) {
  painter.setBrush(QColor::fromRgba(color));
}

// A path through grid points: MoveTo, LineTo and CurveTo (control 1, control 2, end).
class TGridPath {
 public:
  // Keeps a reference, so the grid must outlive the builder.
  explicit TGridPath(const TGrid& grid) : fGrid(grid) {}
  TGridPath& MoveTo(float x, float y) {
    fPath.moveTo(fGrid.P(x, y));
    return *this;
  }
  TGridPath& LineTo(float x, float y) {
    fPath.lineTo(fGrid.P(x, y));
    return *this;
  }
  TGridPath& CurveTo(float x1, float y1, float x2, float y2, float x, float y) {
    fPath.cubicTo(fGrid.P(x1, y1), fGrid.P(x2, y2), fGrid.P(x, y));
    return *this;
  }
  TGridPath& Close() {
    fPath.closeSubpath();
    return *this;
  }
  // Refers to the builder's own path. For a temporary builder it is valid only to the end of the
  // full expression, which is enough for a direct StrokePath argument.
  const QPainterPath& Path() const { return fPath; }

 private:
  const TGrid& fGrid;
  QPainterPath fPath;
};

// Lines through the points in turn.
void Polyline(QPainter& painter, const TGrid& grid, std::initializer_list<QPointF> points,
              float opacity) {
  // The first point only sets the start, so n points give n - 1 lines. Each line is a stroke of
  // its own, and the round caps of the pen fill the corners.
  const QPointF* previous = nullptr;
  for (const QPointF& point : points) {
    if (previous)
      Line(painter, grid, float(previous->x()), float(previous->y()), float(point.x()),
           float(point.y()), opacity);
    previous = &point;
  }
}

// The closed almond of the eye and retouch icons, from (x0, 10) to (20 - x0, 10), its curves
// pulled to y 4 and 16 at dx from either end.
QPainterPath EyeOutline(const TGrid& grid, float x0, float dx) {
  TGridPath path(grid);
  // The right end mirrors the left: x0 = 2 and dx = 4 give ends at 2 and 18 and control points at
  // 6 and 14. The curves do not reach their control points; the lids peak at y 5.5 and 14.5.
  const float x1 = GridUnits - x0;
  path.MoveTo(x0, 10)
      .CurveTo(x0 + dx, 4, x1 - dx, 4, x1, 10)
      .CurveTo(x1 - dx, 16, x0 + dx, 16, x0, 10)
      .Close();
  return path.Path();
}

// In canvas units, not grid units, as the icon that uses it is not scaled.
constexpr float PhotoIconStroke = 1.3f;
constexpr float PhotoIconRadius = 1.5f;

}  // namespace

TGrid MakeGrid(const QRectF& rect) {
  // The shorter side sets the scale. A 40 x 20 rectangle at the origin has side 20 and centre (20,
  // 10), which gives Left 10, Top 0 and S 1.
  const float side = float(std::min(rect.width(), rect.height()));
  const QPointF centre = rect.center();
  return TGrid{float(centre.x()) - side / 2, float(centre.y()) - side / 2, side / GridUnits};
}

void SetupStroke(QPainter& painter, quint32 color, float thickness) {
  const QColor c = QColor::fromRgba(color);
  painter.setBrush(c);
  QPen pen(c, thickness, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
}

void Line(QPainter& painter, const TGrid& grid, float x1, float y1, float x2, float y2,
          float opacity) {
  TOpacityScope scope(painter, opacity);
  painter.drawLine(grid.P(x1, y1), grid.P(x2, y2));
}

void Circle(QPainter& painter, const TGrid& grid, float cx, float cy, float r, float opacity,
            bool filled) {
  // Goes through a path because drawEllipse would fill and outline in one call, while callers here
  // choose one or the other.
  QPainterPath path;
  path.addEllipse(grid.R(cx - r, cy - r, cx + r, cy + r));
  if (filled)
    FillPath(painter, path, opacity);
  else
    StrokePath(painter, path, opacity);
}

void DrawDevelopTabIcon(QPainter& painter, const QRectF& rect, TDevelopTab tab, quint32 color,
                        float opacity) {
  const TGrid g = MakeGrid(rect);
  // The line grows with the icon but never gets thinner than 1.2: a 24-pixel square has S 1.2 and
  // a width of 1.8, and below 16 pixels the minimum takes over.
  SetupStroke(painter, color, std::max(1.2f, 1.5f * g.S));
  switch (tab) {
    case dtBase: {
      for (float y : {5.0f, 10.0f, 15.0f})
        Line(painter, g, 3, y, 17, y, opacity);
      // The knobs are filled with the panel colour over the rails and then outlined, so at full
      // opacity no rail shows inside them. The rails must therefore come first.
      SetFill(painter, ColorPanel);
      for (const QPointF knob : {QPointF(7, 5), QPointF(13, 10), QPointF(9, 15)}) {
        Circle(painter, g, float(knob.x()), float(knob.y()), 2.2f, opacity, true);
        Circle(painter, g, float(knob.x()), float(knob.y()), 2.2f, opacity, false);
      }
      break;
    }
    case dtCurve: {
      SetThickness(painter, std::max(1.0f, g.S));
      // The axes are thinner and at 60% of the icon's opacity, which keeps the curve dominant; the
      // thickness is set again before the curve.
      Line(painter, g, 3, 17, 17, 17, 0.6f * opacity);
      Line(painter, g, 3, 3, 3, 17, 0.6f * opacity);
      SetThickness(painter, std::max(1.2f, 1.6f * g.S));
      StrokePath(painter, TGridPath(g).MoveTo(3, 17).CurveTo(9, 16, 8, 4, 17, 3).Path(), opacity);
      break;
    }
    case dtColor:
      // The centres lie about 6.6 to 6.8 units apart, less than two radii (9.2), so each pair of
      // circles overlaps.
      Circle(painter, g, 10, 7, 4.6f, opacity, false);
      Circle(painter, g, 6.6f, 12.6f, 4.6f, opacity, false);
      Circle(painter, g, 13.4f, 12.6f, 4.6f, opacity, false);
      break;
    case dtDetail:
      Polyline(painter, g, {{3, 8}, {3, 3}, {8, 3}}, opacity);
      Polyline(painter, g, {{12, 3}, {17, 3}, {17, 8}}, opacity);
      Polyline(painter, g, {{17, 12}, {17, 17}, {12, 17}}, opacity);
      Polyline(painter, g, {{8, 17}, {3, 17}, {3, 12}}, opacity);
      Circle(painter, g, 10, 10, 2, opacity, true);
      break;
    case dtGeometry:
      // The second MoveTo starts a separate stroke. The two right angles cross at (6, 6) and (14,
      // 14).
      StrokePath(painter,
                 TGridPath(g)
                     .MoveTo(6, 2)
                     .LineTo(6, 14)
                     .LineTo(18, 14)
                     .MoveTo(2, 6)
                     .LineTo(14, 6)
                     .LineTo(14, 18)
                     .Path(),
                 opacity);
      break;
    case dtMasks:
      SetDashed(painter, true);
      Circle(painter, g, 10, 10, 7.5f, opacity, false);
      // Back to solid before the thick stroke, which would otherwise be dashed too.
      SetDashed(painter, false);
      SetThickness(painter, std::max(1.6f, 2.6f * g.S));
      StrokePath(painter,
                 TGridPath(g).MoveTo(6.5f, 12.5f).CurveTo(8, 8, 11, 14, 13.5f, 7.5f).Path(),
                 opacity);
      break;
    case dtRetouch:
      StrokePath(painter, EyeOutline(g, 2, 4), opacity);
      Circle(painter, g, 10, 10, 2.6f, opacity, true);
      break;
  }
}

void DrawGeometryGlyph(QPainter& painter, const QRectF& rect, TGeometryGlyph glyph, quint32 color,
                       float opacity) {
  const TGrid g = MakeGrid(rect);
  SetupStroke(painter, color, std::max(1.2f, 1.5f * g.S));
  switch (glyph) {
    case ggRotateLeft:
    case ggRotateRight: {
      // Mirrors every x about the centre line at 10: the arrow's corner, 10 - 5.5 * d, is at 4.5
      // for the left turn and 15.5 for the right.
      const float d = glyph == ggRotateLeft ? 1 : -1;
      StrokePath(painter,
                 TGridPath(g)
                     .MoveTo(10 - 5.5f * d, 5.5f)
                     .CurveTo(10 - d, 2.5f, 10 + 6.5f * d, 4, 10 + 6.5f * d, 10)
                     .CurveTo(10 + 6.5f * d, 15, 10 + 2 * d, 18, 10 - 2 * d, 17)
                     .Path(),
                 opacity);
      Line(painter, g, 10 - 5.5f * d, 5.5f, 10 - 5.5f * d, 1.5f, opacity);
      Line(painter, g, 10 - 5.5f * d, 5.5f, 10 - 1.5f * d, 5.5f, opacity);
      break;
    }
    case ggFlipHorizontal:
    case ggFlipVertical: {
      // The vertical flip is the horizontal one with x and y swapped.
      const bool swap = glyph == ggFlipVertical;
      // Swapping turns the axis from (10, 2)-(10, 18) into (2, 10)-(18, 10), and the triangles
      // follow in the same way.
      const auto at = [swap](float x, float y) { return swap ? QPointF(y, x) : QPointF(x, y); };
      const QPointF axisFrom = at(10, 2), axisTo = at(10, 18);
      SetDashed(painter, true);
      Line(painter, g, float(axisFrom.x()), float(axisFrom.y()), float(axisTo.x()),
           float(axisTo.y()), opacity);
      SetDashed(painter, false);
      TGridPath path(g);
      // One triangle on each side of the axis, 2 units away from it. Side 1 gives (8, 5), (2.5,
      // 15), (8, 15); side -1 gives the mirror image at x 12 and 17.5.
      for (const float side : {1.0f, -1.0f}) {
        const QPointF tip = at(10 - 2 * side, 5), base = at(10 - 7.5f * side, 15),
                      corner = at(10 - 2 * side, 15);
        path.MoveTo(float(tip.x()), float(tip.y()))
            .LineTo(float(base.x()), float(base.y()))
            .LineTo(float(corner.x()), float(corner.y()))
            .Close();
      }
      StrokePath(painter, path.Path(), opacity);
      break;
    }
  }
}

void DrawLockIcon(QPainter& painter, const QRectF& rect, quint32 color, float opacity) {
  const TGrid g = MakeGrid(rect);
  SetupStroke(painter, color, std::max(1.0f, 1.6f * g.S));
  StrokePath(painter,
             TGridPath(g)
                 .MoveTo(6, 9)
                 .LineTo(6, 6.5f)
                 .CurveTo(6, 1.5f, 14, 1.5f, 14, 6.5f)
                 .LineTo(14, 9)
                 .Path(),
             opacity);
  QPainterPath body;
  // The body's top at y 9 meets the ends of the shackle. The corner radius of 1 is in canvas units
  // and does not scale with the grid.
  body.addRoundedRect(g.R(3.5f, 9, 16.5f, 18), 1, 1);
  FillPath(painter, body, opacity);
}

void DrawFolderIcon(QPainter& painter, const QRectF& rect, quint32 color, float opacity) {
  const TGrid g = MakeGrid(rect);
  SetupStroke(painter, color, std::max(1.1f, 1.5f * g.S));
  // StrokePath reads only the pen, so this changes the state left to the caller, not the drawing.
  painter.setBrush(Qt::NoBrush);
  StrokePath(painter,
             TGridPath(g)
                 .MoveTo(2, 4.5f)
                 .LineTo(7.5f, 4.5f)
                 .LineTo(9.5f, 7)
                 .LineTo(18, 7)
                 .LineTo(18, 16)
                 .LineTo(2, 16)
                 .Close()
                 .Path(),
             opacity);
}

void DrawImportIcon(QPainter& painter, const QRectF& rect, quint32 color, float opacity) {
  const TGrid g = MakeGrid(rect);
  SetupStroke(painter, color, std::max(1.1f, 1.5f * g.S));
  // The shaft and both barbs end at (10, 12.5), one unit above the rim of the tray drawn last.
  Line(painter, g, 10, 3, 10, 12.5f, opacity);
  Line(painter, g, 6, 8.5f, 10, 12.5f, opacity);
  Line(painter, g, 14, 8.5f, 10, 12.5f, opacity);
  Polyline(painter, g, {{3.5, 13.5}, {3.5, 17}, {16.5, 17}, {16.5, 13.5}}, opacity);
}

void DrawPencilIcon(QPainter& painter, const QRectF& rect, quint32 color, float opacity) {
  const TGrid g = MakeGrid(rect);
  SetupStroke(painter, color, std::max(1.1f, 1.5f * g.S));
  // Two parallel edges, 2 units apart in x and y, and the line that joins them at the upper end;
  // the remaining three lines meet at the tip, (3.5, 16.5).
  Line(painter, g, 5.5f, 14.5f, 14.5f, 5.5f, opacity);
  Line(painter, g, 7.5f, 16.5f, 16.5f, 7.5f, opacity);
  Line(painter, g, 14.5f, 5.5f, 16.5f, 7.5f, opacity);
  Line(painter, g, 5.5f, 14.5f, 3.5f, 16.5f, opacity);
  Line(painter, g, 3.5f, 16.5f, 7.5f, 16.5f, opacity);
  Line(painter, g, 3.5f, 16.5f, 3.5f, 12.5f, opacity);
}

void DrawTrashIcon(QPainter& painter, const QRectF& rect, quint32 color, float opacity) {
  const TGrid g = MakeGrid(rect);
  SetupStroke(painter, color, std::max(1.1f, 1.5f * g.S));
  painter.setBrush(Qt::NoBrush);
  Line(painter, g, 3.5f, 5.5f, 16.5f, 5.5f, opacity);
  // The second MoveTo separates the handle from the bin. Both start on the lid line at y 5.5, and
  // the bin narrows from 10 units to 8 at the bottom.
  StrokePath(painter,
             TGridPath(g)
                 .MoveTo(7.5f, 5.5f)
                 .LineTo(7.5f, 3.5f)
                 .LineTo(12.5f, 3.5f)
                 .LineTo(12.5f, 5.5f)
                 .MoveTo(5, 5.5f)
                 .LineTo(6, 17)
                 .LineTo(14, 17)
                 .LineTo(15, 5.5f)
                 .Path(),
             opacity);
  Line(painter, g, 8.5f, 8.5f, 8.5f, 14, opacity);
  Line(painter, g, 11.5f, 8.5f, 11.5f, 14, opacity);
}

void DrawResetIcon(QPainter& painter, const QRectF& rect, quint32 color, float opacity) {
  const TGrid g = MakeGrid(rect);
  SetupStroke(painter, color, std::max(1.1f, 1.5f * g.S));
  // Qt counts angles counter-clockwise: the arc from -60 degrees clockwise over 300 degrees starts
  // at Qt's +60 and sweeps -300, leaving the gap at the top.
  const QRectF circle = g.R(4, 4, 16, 16);
  QPainterPath arc;
  // Moves to the start of the arc first; arcTo alone would add a line from the path's current
  // position.
  arc.arcMoveTo(circle, 60);
  arc.arcTo(circle, 60, -300);
  StrokePath(painter, arc, opacity);
  // The arrowhead has its corner at (14.2, 7.4), beside the arc's starting end at about (13, 4.8).
  Line(painter, g, 14.2f, 3.2f, 14.2f, 7.4f, opacity);
  Line(painter, g, 14.2f, 7.4f, 10, 6.4f, opacity);
}

void DrawEyeIcon(QPainter& painter, const QRectF& rect, bool on, quint32 color, float opacity) {
  const TGrid g = MakeGrid(rect);
  SetupStroke(painter, color, std::max(1.1f, 1.4f * g.S));
  StrokePath(painter, EyeOutline(g, 1.5f, 4), opacity);
  // The outline is common to both states; off replaces the pupil with a slash through the centre,
  // (10, 10).
  if (on)
    Circle(painter, g, 10, 10, 2.6f, opacity, true);
  else
    Line(painter, g, 3.5f, 16.5f, 16.5f, 3.5f, opacity);
}

void DrawPhotoTargetIcon(QPainter& painter, const QRectF& box) {
  painter.save();
  painter.setPen(QPen(QColor::fromRgba(ColorTextDim), PhotoIconStroke));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(box.adjusted(1, 2, -1, -2), PhotoIconRadius, PhotoIconRadius);
  // Offsets are in canvas units. In a 16 x 16 box at the origin the peak is (6.5, 7.5) and its
  // slopes end at (2, 12) and (14, 12), inside the frame from (1, 2) to (15, 14).
  const QPointF peak(box.left() + 6.5, box.top() + 7.5);
  painter.drawLine(QPointF(box.left() + 2, box.bottom() - 4), peak);
  painter.drawLine(peak, QPointF(box.right() - 2, box.bottom() - 4));
  painter.restore();
}

void DrawChevronIcon(QPainter& painter, const QRectF& rect, bool open, quint32 color,
                     float opacity) {
  const TGrid g = MakeGrid(rect);
  SetupStroke(painter, color, std::max(1.2f, 1.6f * g.S));
  // Copies the path, because the temporary builder is gone after this statement. The two shapes
  // are the same with x and y swapped.
  const QPainterPath path =
      open ? TGridPath(g).MoveTo(4.5f, 7).LineTo(10, 12.5f).LineTo(15.5f, 7).Path()
           : TGridPath(g).MoveTo(7, 4.5f).LineTo(12.5f, 10).LineTo(7, 15.5f).Path();
  StrokePath(painter, path, opacity);
}
