#pragma once

#include <QPointF>
#include <QRectF>
#include <QtGlobal>
#include <cstdint>
#include <functional>

#include "engine/DevelopTypes.h"

class QPainter;

// The program's small icons, drawn in code as strokes and fills on a 20 x 20 grid that is fitted
// into any rectangle, in any colour and at any opacity (0..1, on top of the painter's own).

// The largest square centred in a rectangle, in 20 x 20 grid units of s canvas units each.
struct TGrid {
  float Left = 0;
  float Top = 0;
  float S = 1;

  QPointF P(float x, float y) const { return QPointF(Left + x * S, Top + y * S); }
  QRectF R(float x1, float y1, float x2, float y2) const { return QRectF(P(x1, y1), P(x2, y2)); }
};
TGrid MakeGrid(const QRectF& rect);

// A fixed underlying type, so that any number converts to a glyph and an unknown one draws nothing.
enum TGeometryGlyph : std::uint8_t {
  ggRotateLeft,
  ggRotateRight,
  ggFlipHorizontal,
  ggFlipVertical
};

// Paints one icon into the rectangle in the colour (ARGB) at the opacity.
using TIconPainter =
    std::function<void(QPainter& painter, const QRectF& rect, quint32 color, float opacity)>;

// Solid fill and solid stroke in the colour, the given thickness, round caps and joins. Every icon
// routine calls it first and leaves the painter so set.
void SetupStroke(QPainter& painter, quint32 color, float thickness);
// A stroked line between two grid points.
void Line(QPainter& painter, const TGrid& grid, float x1, float y1, float x2, float y2,
          float opacity);
// The circle of grid radius r, filled with the current fill or stroked with the current stroke.
void Circle(QPainter& painter, const TGrid& grid, float cx, float cy, float r, float opacity,
            bool filled);

void DrawDevelopTabIcon(QPainter& painter, const QRectF& rect, TDevelopTab tab, quint32 color,
                        float opacity);
// A value outside the four glyphs draws nothing.
void DrawGeometryGlyph(QPainter& painter, const QRectF& rect, TGeometryGlyph glyph, quint32 color,
                       float opacity);
void DrawLockIcon(QPainter& painter, const QRectF& rect, quint32 color, float opacity);
// Leaves the painter without fill.
void DrawFolderIcon(QPainter& painter, const QRectF& rect, quint32 color, float opacity);
void DrawImportIcon(QPainter& painter, const QRectF& rect, quint32 color, float opacity);
void DrawPencilIcon(QPainter& painter, const QRectF& rect, quint32 color, float opacity);
// Leaves the painter without fill.
void DrawTrashIcon(QPainter& painter, const QRectF& rect, quint32 color, float opacity);
void DrawResetIcon(QPainter& painter, const QRectF& rect, quint32 color, float opacity);
void DrawEyeIcon(QPainter& painter, const QRectF& rect, bool on, quint32 color, float opacity);
// The whole photo as an edit target: a rounded picture frame with a peak inside, in 1.3-px lines
// of ColorTextDim, drawn unscaled into a 16 x 16 box.
void DrawPhotoTargetIcon(QPainter& painter, const QRectF& box);
// Open points down, closed points right.
void DrawChevronIcon(QPainter& painter, const QRectF& rect, bool open, quint32 color,
                     float opacity);
