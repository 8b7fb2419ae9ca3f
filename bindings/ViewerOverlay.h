#pragma once

#include <QPointF>
#include <QPolygonF>
#include <QtGlobal>

class QPainter;
class TImageViewer;

// What the mask and red-eye bindings share on the image viewer's overlay: the mapping between the
// viewer's control units and the source pixels of its linear image (native pixels before turns,
// crop and perspective, in which masks and spots are stored), and the way guides and handles are
// drawn over the photo. The viewer's geometry takes part only while it was built for the image's
// native size: without one, or with one of another photo, picture pixels are source pixels.

// Control units within which a handle is grabbed, and the drawn radius of a handle.
inline constexpr double OverlayHitRadius = 10;
inline constexpr double OverlayHandleRadius = 5;
// The dark line under every guide, and the light one over it.
inline constexpr quint32 GuideShadow = 0xA0000000;
inline constexpr double GuideShadowWidth = 3;
inline constexpr quint32 GuideLine = 0xFFFFFFFF;
inline constexpr double GuideLineWidth = 1.2;
inline constexpr quint32 HandleOutline = 0xFF202020;

// The native size of the viewer's linear image; false with (0, 0) without a viewer, without an
// image or for a size that is not positive.
bool OverlayNativeSize(const TImageViewer* viewer, int& width, int& height);
// A source point in control units; without a viewer the point itself.
QPointF SourceToLocal(const TImageViewer* viewer, double sx, double sy);
// False without a viewer or linear image.
bool LocalToSource(const TImageViewer* viewer, double x, double y, double& sx, double& sy);
// The distance in control units between a source point and the point a source distance to its
// right, at least minimum: a length of the photo as drawn at that place.
double LocalLength(const TImageViewer* viewer, double sx, double sy, double sourceLength,
                   double minimum);

// The polyline stroked in the shadow colour, 3 wide, and then in the colour at the width.
void StrokeGuide(QPainter& painter, const QPolygonF& line, quint32 color = GuideLine,
                 double width = GuideLineWidth);
// A handle: a disc of the handle radius in the fill colour with a 1-wide dark outline.
void PaintHandle(QPainter& painter, QPointF centre, quint32 fill);
// count + 1 points around an ellipse turned by angle radians, the last equal to the first.
QPolygonF EllipsePoints(QPointF centre, double rx, double ry, double angle, int count);
