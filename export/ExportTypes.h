#pragma once

#include <array>
#include <cstdint>

// The export's enumerations. export.json stores each as its ordinal, so the order is frozen; the
// ...Last constants bound what the file reader accepts.

enum TExportFormat : std::uint8_t { efJpeg, efPng, efWebp, efTiff, efGif };
inline constexpr TExportFormat ExportFormatLast = efGif;

// Full colour resolution (4:4:4) or halved in both directions (4:2:0).
enum TJpegChroma : std::uint8_t { jcFull, jcHalf };
inline constexpr TJpegChroma JpegChromaLast = jcHalf;

enum TTiffCompression : std::uint8_t { tcNone, tcZip };
inline constexpr TTiffCompression TiffCompressionLast = tcZip;

enum TGifDither : std::uint8_t { gdNone, gdFloydSteinberg };
inline constexpr TGifDither GifDitherLast = gdFloydSteinberg;

enum TOutputSpace : std::uint8_t { osSrgb, osDisplayP3, osAdobeRgb, osProPhoto };
inline constexpr TOutputSpace OutputSpaceLast = osProPhoto;

enum TOutputSharpen : std::uint8_t { shNone, shScreen, shPrintMatte, shPrintGloss };
inline constexpr TOutputSharpen OutputSharpenLast = shPrintGloss;

enum TSharpenAmount : std::uint8_t { saLow, saStandard, saHigh };
inline constexpr TSharpenAmount SharpenAmountLast = saHigh;

// The photo's own folder, a subfolder of it, or one chosen folder.
enum TExportFolder : std::uint8_t { xfSameFolder, xfSubfolder, xfCustom };
inline constexpr TExportFolder ExportFolderLast = xfCustom;

// What happens when the target file exists.
enum TExportConflict : std::uint8_t { xcRename, xcOverwrite, xcSkip };
inline constexpr TExportConflict ExportConflictLast = xcSkip;

// How much EXIF is written: nothing, author and copyright only, or everything.
enum TExportMetadata : std::uint8_t { xmNone, xmCopyright, xmCamera };
inline constexpr TExportMetadata ExportMetadataLast = xmCamera;

// The cells of a 3 x 3 grid in reading order.
enum TWatermarkPlace : std::uint8_t {
  wpTopLeft,
  wpTop,
  wpTopRight,
  wpLeft,
  wpCenter,
  wpRight,
  wpBottomLeft,
  wpBottom,
  wpBottomRight
};
inline constexpr TWatermarkPlace WatermarkPlaceLast = wpBottomRight;

enum TWatermarkDirection : std::uint8_t { wdHorizontal, wdVertical, wdDiagonalUp, wdDiagonalDown };
inline constexpr TWatermarkDirection WatermarkDirectionLast = wdDiagonalDown;

// The file extension of each format, without the dot.
inline constexpr std::array<const char*, ExportFormatLast + 1> ExportFileExtensions = {
    "jpg", "png", "webp", "tif", "gif"};
