#pragma once

#include <QtGlobal>
#include <array>
#include <vector>

#include "engine/ColorMath.h"
#include "engine/DevelopLook.h"
#include "engine/Geometry.h"
#include "engine/LinearImage.h"

// The processor half of the display: a 16-bit linear working-space image drawn into a 32-bit BGRA
// buffer at a zoom and an origin, developed through a look, converted from linear ProPhoto to sRGB
// and encoded to 8 bits. The GPU view shader computes the same picture; both agree on the pixel
// centre mapping, the picture range, nearest sampling from a zoom of NearestFromRatio level pixels
// on, the native source position given to the look, and the output conversion below.
//
// Destination pixel (i, j) stands for its centre, the native point ((i + 0.5 - originX) / zoom,
// (j + 0.5 - originY) / zoom), or that output point of the geometry when one is given. The zoom is
// destination pixels per native (or output) pixel. A pixel is 0xFF000000 + R * 65536 + G * 256 + B
// in memory order B, G, R, A; alpha is always 255.

// One level pixel covering this many destination pixels across, or more, is sampled nearest.
inline constexpr double NearestFromRatio = 4;
// Steps of the sRGB curve over linear 0..1; GGamma holds GammaSize + 1 entries.
inline constexpr int GammaSize = 8192;

// Linear ProPhoto (D50) to linear sRGB: XyzToSrgb x ProPhotoToXyz formed in double, stored single.
inline constexpr TMatrix3f GMatrix = ToSingle(MulMatrix(XyzToSrgb, ProPhotoToXyz));
// Entry j: the sRGB encoding of j / GammaSize times 255, rounded (halves to even).
extern const std::array<quint8, GammaSize + 1> GGamma;

// Draws the whole destination: destH rows of destW pixels, row r starting pitch bytes after row r -
// 1. Pixels whose centres lie outside the picture get back (its alpha forced to 255); so does the
// whole frame when the source has no pixels or no native size, or the zoom is not positive. The
// zoom reaches the look as ProcessRow's view zoom. With a geometry this is RenderGeometryView.
// Rows are spread over the thread pool; the look, the geometry and the source are only read.
void RenderLinearView(const ILinearImage& source, double zoom, double originX, double originY,
                      quint8* dest, int pitch, int destW, int destH, quint32 back,
                      const IDevelopLook& look, const IGeometry& geometry);
// The source rows [first, end) that RenderLinearView without a geometry samples for destination rows
// [firstRow, endRow) of a destH-row frame; first == end where those rows show none of the picture.
void LinearViewSourceRows(const ILinearImage& source, double zoom, double originY, int destH,
                          int firstRow, int endRow, int& first, int& end);
// The same through a geometry: the picture is the geometry's output, each pixel centre is mapped to
// the source, points more than half a pixel off the photo are background, and the look gets the
// source position.
void RenderGeometryView(const ILinearImage& source, double zoom, double originX, double originY,
                        quint8* dest, int pitch, int destW, int destH, quint32 back,
                        const IDevelopLook& look, const IGeometry& geometry);

// The look-independent half of a render: for every destination row, the pixels that show the
// picture (the first Count[row] slots of the row's Width slots) with their columns, native source
// positions and linear samples; the rest of a row is the background.
struct TSampledView {
  int Width = 0, Height = 0;
  float ViewZoom = 1;
  quint32 Back = 0xFF000000u;
  std::vector<int> Count;
  std::vector<int> Columns;
  std::vector<float> X, Y, R, G, B;
};

// Samples what RenderLinearView (or, with a geometry, RenderGeometryView) draws with the same
// arguments, so that DevelopSampledView then gives the same pixels with any look: a source drawn
// with many looks (the preset tiles) is sampled once.
TSampledView SampleLinearView(const ILinearImage& source, double zoom, double originX,
                              double originY, int destW, int destH, quint32 back,
                              const IGeometry& geometry);
// Draws the sampled rows through the look (none: no look) into Width x Height destination pixels,
// rows pitch bytes apart. The sampled view is only read.
void DevelopSampledView(const TSampledView& sampled, quint8* dest, int pitch,
                        const IDevelopLook& look);

// count copies of value; nothing for a count of 0 or less.
void FillPixels(quint32* dest, int count, quint32 value);
