#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

#include "export/ExportImage.h"
#include "export/ExportSettings.h"

// The text watermark, composited from an 8-bit coverage mask of the text that a rasteriser draws:
// turned, given a dark halo, placed or tiled, and blended into a bitmap of 8 or 16 bits. Nothing
// here draws text.

// A coverage mask: Width * Height bytes, rows top to bottom, 0 transparent to 255 covered.
struct TWatermarkMask {
  QByteArray Bytes;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// (text, font family, bold, italic, text height in pixels) gives the text's mask; an empty mask
// means nothing could be drawn. May be called from any thread.
using TTextRasterizer = std::function<TWatermarkMask(const QString& text, const QString& family,
                                                     bool bold, bool italic, std::int32_t height)>;

// Draws the watermark of the settings on the bitmap; nothing when it is off, its text is blank, the
// rasteriser is empty or the bitmap is narrower or lower than 8 pixels.
void ApplyWatermark(TExportBitmap& bitmap, const TWatermarkSettings& settings,
                    const TTextRasterizer& rasterizer);

// Degrees the text is turned by: 0, 90, 45 and -45.
double DirectionAngle(TWatermarkDirection direction);
// The mask turned counter-clockwise by degrees: exactly for 0 and 90, otherwise resampled
// bilinearly into its bounding box rounded up plus one pixel each way.
TWatermarkMask RotateMask(const TWatermarkMask& mask, double degrees);
// A separable box blur of 2 radius + 1 taps, brightened 2.4 times: the halo behind the text.
TWatermarkMask GlowMask(const TWatermarkMask& mask, int radius);
// The top-left corner of a mask of maskW x maskH at a place of a width x height picture, margin
// pixels in from the edges; may be negative.
void WatermarkOrigin(TWatermarkPlace place, int width, int height, int maskW, int maskH, int margin,
                     int& x, int& y);
// Blends the colour (0..255 each) through the mask at (x, y) with opacity 0..1; parts off the
// picture are skipped.
void BlendMask(TExportBitmap& bitmap, const TWatermarkMask& mask, int x, int y, int red, int green,
               int blue, double opacity);
