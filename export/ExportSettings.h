#pragma once

#include <QString>
#include <cstdint>

#include "export/ExportTypes.h"
#include "photodata/MarkTypes.h"

// Every choice of an export, as plain values copied whole wherever they are handed on. The member
// initialisers are the defaults. NormalizeExportSettings is the one place that checks ranges: it
// runs whenever settings are loaded or handed to the exporter and the render.

// The text watermark.
struct TWatermarkSettings {
  bool Enabled = false;  // off while Text holds nothing above U+0020
  QString Text;
  QString FontName = QStringLiteral("Segoe UI");  // mapped to an installed family when drawn
  bool Bold = false;
  bool Italic = false;
  double SizePct = 4.0;       // text height, per cent of the picture's shorter side, 0.5..40
  std::int32_t Opacity = 55;  // per cent, 0..100
  std::uint32_t ColorRgb = 0xFFFFFF;  // 0xRRGGBB
  bool Shadow = true;
  TWatermarkPlace Place = wpBottomRight;
  TWatermarkDirection Direction = wdHorizontal;
  double MarginPct = 3.0;  // distance from the edges, per cent of the shorter side, 0..25
  bool Tiled = false;      // repeated over the whole picture instead of one position

  bool operator==(const TWatermarkSettings&) const = default;
};

struct TExportSettings {
  TExportFormat Format = efJpeg;
  std::int32_t Quality = 90;  // JPEG and lossy WebP, 1..100
  TJpegChroma Chroma = jcFull;
  bool WebpLossless = false;
  std::int32_t BitDepth = 8;  // 16 only where the format has 16-bit samples
  std::int32_t PngLevel = 6;  // 1..9
  TTiffCompression TiffCompression = tcZip;
  std::int32_t GifColors = 256;  // 2..256
  TGifDither GifDither = gdFloydSteinberg;
  TOutputSpace Space = osSrgb;
  bool EmbedProfile = true;  // where the format can carry one
  bool Resize = false;
  std::int32_t LongSide = 2048;  // pixels when Resize is on, 16..65000
  TOutputSharpen Sharpen = shNone;
  TSharpenAmount SharpenAmount = saStandard;
  std::int32_t Dpi = 240;  // 1..2400, written where the format carries a resolution
  TWatermarkSettings Watermark;
  TExportMetadata Metadata = xmCamera;
  QString Author;     // the EXIF artist
  QString Copyright;  // the EXIF copyright
  TExportFolder Folder = xfSubfolder;
  QString Subfolder = QStringLiteral("Export");
  QString CustomFolder;
  QString NameTemplate = QStringLiteral("{name}");  // see ExpandNameTemplate
  TExportConflict Conflict = xcRename;
  bool OpenFolderAtEnd = false;
  // The marks filter of a folder export: bit n accepts the TReviewStatus or TMarkColor of
  // ordinal n.
  std::int32_t FilterStatuses = 31;
  std::int32_t FilterColors = 255;
  std::int32_t FilterMinRating = 0;  // 0..5

  bool operator==(const TExportSettings&) const = default;
};

TWatermarkSettings DefaultWatermark();
TExportSettings DefaultExportSettings();

// A copy with every field in its range. Normalising twice changes nothing. Enumerations are not
// checked here (the file reader does that).
TExportSettings NormalizeExportSettings(const TExportSettings& settings);

// What a format can carry: an ICC profile (all but GIF), a resolution, 16-bit samples.
bool FormatHasProfile(TExportFormat format);
bool FormatHasDpi(TExportFormat format);
bool FormatHas16Bit(TExportFormat format);

// True when the marks filter lets every photo through, so no marks need to be read.
bool ExportFilterIsOpen(const TExportSettings& settings);
// True when the photo has at least the least rating and its colour and status bits are set.
bool ExportFilterMatches(const TExportSettings& settings, std::int32_t rating, TMarkColor color,
                         TReviewStatus status);
