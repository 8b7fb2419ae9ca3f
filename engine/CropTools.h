#pragma once

#include "engine/Geometry.h"

// The interactive geometry edits: quarter turns, mirrors, crop shapes and crop-frame drags. All are
// pure; crop rectangles are in canvas pixels and the caller stores them as fractions.

enum TCropHandle {
  chNone,
  chMove,  // the inside: the whole frame moves
  chLeft,
  chTop,
  chRight,
  chBottom,
  chTopLeft,
  chTopRight,
  chBottomLeft,
  chBottomRight
};

// Width-to-height ratio of a crop shape choice on a canvas: 0 the canvas's own, 1 square, 2 4:5,
// 3 3:2, 4 16:9, anything else free (0). On a portrait canvas ratios above 1 are inverted.
double AspectRatioFor(int aspect, int canvasW, int canvasH);
// The largest rectangle of the ratio on the canvas, centred where the current crop is and fitted to
// the picture; the effective crop for a ratio of 0 or below.
TRectD CropForRatio(int sw, int sh, const TGeometrySettings& settings, double ratio);
// The crop after moving a handle by (dx, dy) from where the drag began (oldRect, the effective crop
// then). Sides keep at least 16 pixels, a ratio above 0 is kept, and a frame pushed against the
// picture's edge stops there.
TRectD DragCrop(int sw, int sh, const TGeometrySettings& settings, const TRectD& oldRect,
                TCropHandle handle, double dx, double dy, double ratio);

// A quarter turn as seen on the screen; the stored crop turns with the picture.
TGeometrySettings TurnedBy(const TGeometrySettings& settings, bool clockwise);
inline TGeometrySettings TurnedRight(const TGeometrySettings& s) {
  return TurnedBy(s, true);
}
inline TGeometrySettings TurnedLeft(const TGeometrySettings& s) {
  return TurnedBy(s, false);
}
// The mirror image of the straightened and corrected picture, crop included.
TGeometrySettings MirroredHorizontally(const TGeometrySettings& settings);
TGeometrySettings MirroredVertically(const TGeometrySettings& settings);
