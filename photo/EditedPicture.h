#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <memory>

#include "engine/ColorMath.h"
#include "engine/EditState.h"
#include "engine/GeometrySettings.h"
#include "engine/LinearImage.h"
#include "photo/ViewRender.h"

class TGpuRenderer;

// A photo drawn with its saved edits outside the interactive viewer: for the developed-picture
// cache, the thumbnails, the Library's edited preview and the preset thumbnails. The detail pass is
// left out, every section counts as the state holds it, and no mask is shown.

// What the geometry leaves uncovered in an edited picture.
inline constexpr quint32 EditedPictureBack = 0xFF1E1E1E;
// From this many output pixels up the conversion spreads its rows over the thread pool; below it,
// as for a thumbnail's 256 x 171 pixels, handing rows to the pool costs about what converting them
// does.
inline constexpr int LinearFromBgraParallelPixels = 262144;

// An 8-bit sRGB picture (4-byte pixels B, G, R, A; alpha ignored; rows pitch bytes apart, top row
// first) as an upright linear ProPhoto image. rotation is the clockwise turn in degrees that makes
// the stored picture upright; anything but a quarter turn reads as 0. The native size is the full
// photo's, so positions stored in native pixels land where they do on the photo; either of them
// below 1 makes it the image's own size. Null without pixels or with a side below 2.
ILinearImage LinearFromBgra(const quint8* bgra, int pitch, int width, int height, int rotation,
                            int nativeWidth, int nativeHeight);

// LinearFromBgra's image with its rows converted when they are asked for, so that drawing can
// begin before the whole picture is read; the picture must outlive the reading. Any thread may
// read rows, and each row is converted once.
class TBgraLinear {
 public:
  TBgraLinear(const quint8* bgra, int pitch, int width, int height, int rotation, int nativeWidth,
              int nativeHeight);
  // Null where LinearFromBgra gives null; a row holds its samples once read.
  const ILinearImage& Image() const { return fImage; }
  // Converts rows first .. end - 1 (clamped to the image) that no thread has taken, then waits
  // for those another thread is converting.
  void ReadRows(int first, int end);
  // Every row, on the pool from LinearFromBgraParallelPixels on.
  void ReadAll();

 private:
  ILinearImage fImage;
  quint16* fOut = nullptr;
  const quint8* fOrigin = nullptr;  // output pixel (x, y) at fOrigin + x fStepX + y fStepY
  qint64 fStepX = 0, fStepY = 0;
  std::unique_ptr<std::atomic<quint8>[]> fRows;
};

// Draws the linear image with the state's geometry, look, masks and red eye at a size whose long
// side is maxSide into bytes (width * 4 per row, B, G, R, A, opaque). Draws on gpu when one is
// given and ready, on the processor when it is not or declines the frame; gpuDrew tells which.
// False with empty outputs for no image, no state, a maxSide below 8 or no native size. Failures
// to build the look or the geometry are raised.
bool RenderEditedPicture(const ILinearImage& linear, const IEditState& state,
                         const TWhiteBalanceInfo& whiteBalance, int maxSide, QByteArray& bytes,
                         int& width, int& height, TGpuRenderer* gpu = nullptr,
                         bool* gpuDrew = nullptr);

// RenderEditedPicture on the processor in parts, for a caller that uses rows as they are drawn:
// the plan holds the picture's size and what every part draws with.
struct TEditedDrawing {
  ILinearImage Linear;
  IGeometry Geometry;
  IDevelopLook Look;
  double Zoom = 1;
  int Width = 0, Height = 0;
};
// False where RenderEditedPicture answers false. Failures to build the look or the geometry are
// raised.
bool PlanEditedDrawing(const ILinearImage& linear, const IEditState& state,
                       const TWhiteBalanceInfo& whiteBalance, int maxSide, TEditedDrawing& drawing);
// The same plan made before the pixels are there, from the native size alone; Linear stays null
// for the caller to set to an image of that native size.
bool PlanEditedDrawing(int nativeWidth, int nativeHeight, const IEditState& state,
                       const TWhiteBalanceInfo& whiteBalance, int maxSide, TEditedDrawing& drawing);
// Draws the picture's rows first .. end - 1 into dest, which holds row first, rows pitch bytes
// apart: the pixels RenderEditedPicture gives those rows.
void DrawEditedRows(const TEditedDrawing& drawing, int first, int end, quint8* dest, int pitch);
// DrawEditedRows of the whole picture while drawing.Linear, source's image, is still being read:
// each block of rows first reads the picture rows it samples. Through a geometry, which may sample
// any row, the picture is read whole before it is drawn.
void DrawEditedReading(const TEditedDrawing& drawing, TBgraLinear& source, quint8* dest,
                       int pitch);

// The look-independent half of RenderEditedPicture on the processor: one linear image drawn with
// one geometry at one long side, sampled once for the many looks of the preset tiles.
struct TEditedSource {
  ILinearImage Linear;
  TGeometrySettings Geometry;
  int MaxSide = 0;
  TSampledView Sampled;
};
using IEditedSource = std::shared_ptr<const TEditedSource>;

// The source for drawing linear with the state's geometry at maxSide; null where
// RenderEditedPicture answers false. Failures to build the geometry are raised.
IEditedSource PrepareEditedSource(const ILinearImage& linear, const IEditState& state, int maxSide);
// True when the source was made for this image (the same object), the state's geometry and
// maxSide.
bool EditedSourceFits(const TEditedSource& source, const ILinearImage& linear,
                      const IEditState& state, int maxSide);
// RenderEditedPicture on the processor from a source that fits the state: the same picture.
// Failures to build the look are raised.
void RenderEditedSource(const TEditedSource& source, const IEditState& state,
                        const TWhiteBalanceInfo& whiteBalance, QByteArray& bytes, int& width,
                        int& height);
