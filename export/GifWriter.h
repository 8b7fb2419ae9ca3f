#pragma once

#include <QIODevice>
#include <cstdint>
#include <vector>

#include "export/ExportImage.h"
#include "export/ExportTypes.h"

// A single-image GIF89a of an 8-bit bitmap: a median-cut palette over the RGB555 cells, every pixel
// mapped to its nearest entry (one search per cell), optionally with Floyd-Steinberg diffusion, and
// the indices compressed by TLzw. No profile, resolution, metadata or extension block.

// A used RGB555 cell (red in bits 10-14, green 5-9, blue 0-4) and the sampled pixels in it.
struct TUsedColor {
  std::uint32_t Key = 0;
  std::uint32_t Count = 0;
};

// One box of the median cut: a contiguous range of the used colours and its extent.
struct TColorBox {
  std::int32_t Lo = 0, Hi = 0;  // first and last index in the used colours
  std::int64_t Weight = 0;
  std::int32_t RMin = 0, RMax = 0, GMin = 0, GMax = 0, BMin = 0, BMax = 0;
};

// The palette of at most colors entries (3 bytes each, red, green, blue) and its entry count.
void MakePalette(const TExportBitmap& bitmap, int colors, std::vector<std::uint8_t>& palette,
                 int& count);

// The palette index of every pixel in raster order, the way EncodeGif maps them.
std::vector<std::uint8_t> MapToPalette(const TExportBitmap& bitmap,
                                       const std::vector<std::uint8_t>& palette, int count,
                                       TGifDither dither);

// Writes the file from the device's current position with at most colors (clamped to 2..256)
// palette entries. Raises EArgumentError for a bitmap it cannot write, before anything is written,
// and EInOutError when the device refuses bytes.
void EncodeGif(const TExportBitmap& bitmap, int colors, TGifDither dither, QIODevice& device);
