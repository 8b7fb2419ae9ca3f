#pragma once

#include <cstdint>

#include "engine/ColorMath.h"
#include "engine/DetailFilters.h"
#include "engine/EditState.h"
#include "engine/LinearImage.h"
#include "export/ExportImage.h"
#include "export/ExportProgress.h"
#include "export/ExportSettings.h"
#include "export/Watermark.h"

// The size an export comes out at: the geometry's output (the native size without one), made
// smaller to the long side when resizing asks for it, never larger.
struct TExportSize {
  std::int32_t Width = 1;
  std::int32_t Height = 1;
  double Scale = 1;  // export pixels per geometry-output pixel
};

// The edit state may be none.
TExportSize PlanExportSize(int nativeWidth, int nativeHeight, const IEditState& state,
                           const TExportSettings& settings);

// The sharpening the export adds for its medium; an amount of 0 means none.
struct TOutputSharpenValues {
  double Amount = 0;
  double Radius = 1;
  double Masking = 0;
};

TOutputSharpenValues OutputSharpenValues(TOutputSharpen sharpen, TSharpenAmount amount);

// Runs the edit's detail filters on an 8- or 16-bit bitmap in place, through one 8-bit copy; a
// 16-bit sample keeps its value where the filters left its 8-bit value alone. zoom is picture
// pixels per native pixel. Default settings do nothing. Raises EExportCancelled when the progress
// (may be empty) answers false to the 0.85 report made after the copy. An 8-bit bitmap's pixels
// are held only in that copy while the filters run: a failure there leaves them empty.
void ApplyDetailToBitmap(TExportBitmap& bitmap, const TDetailSettings& settings, double zoom,
                         const TExportProgress& progress);

// The finished pixels of one export: the linear image developed through the state's look and
// geometry (a state of none is the empty state), resized, converted to the output space, dithered
// to 8 bits unless the format keeps 16, then detail, output sharpening and the watermark. The
// progress (may be empty) runs to 0.9 and is called from pool threads; its false answer raises
// EExportCancelled. A photo without a native size raises "Export: the photo has no size". The
// rasteriser may be empty (no watermark is drawn). An image handed over (moved in) is freed as
// soon as its rows are rendered, before the detail pass.
TExportBitmap RenderExport(ILinearImage image, const IEditState& state,
                           const TWhiteBalanceInfo& shot, const TExportSettings& settings,
                           const TTextRasterizer& rasterizer, const TExportProgress& progress);
