/*
 * Brings export settings into their ranges, tells what a format can carry and tests a photo's
 * marks against the settings' filter. Normalising works on a copy and leans on the other functions
 * here: the 16-bit test decides the sample depth, and the defaults refill an empty font, template
 * or subfolder. Both filter functions pass on the same three fields, so they judge by the same
 * criteria.
 */
#include "export/ExportSettings.h"

#include <algorithm>

#include "core/TextFold.h"
#include "photodata/PhotoFilter.h"

namespace {

TPhotoFilter FilterOf(const TExportSettings& settings) {
  return {settings.FilterStatuses, settings.FilterColors, settings.FilterMinRating};
}

}  // namespace

TWatermarkSettings DefaultWatermark() {
  return {};
}

TExportSettings DefaultExportSettings() {
  return {};
}

TExportSettings NormalizeExportSettings(const TExportSettings& settings) {
  TExportSettings s = settings;
  s.Quality = std::clamp(s.Quality, 1, 100);
  // 16 survives only for PNG and TIFF: a JPEG set to 16, or a PNG set to 12, comes out as 8.
  if (s.BitDepth != 16 || !FormatHas16Bit(s.Format)) s.BitDepth = 8;
  s.PngLevel = std::clamp(s.PngLevel, 1, 9);
  s.GifColors = std::clamp(s.GifColors, 2, 256);
  s.LongSide = std::clamp(s.LongSide, 16, 65000);
  s.Dpi = std::clamp(s.Dpi, 1, 2400);

  TWatermarkSettings& w = s.Watermark;
  w.SizePct = std::clamp(w.SizePct, 0.5, 40.0);
  w.Opacity = std::clamp(w.Opacity, 0, 100);
  w.MarginPct = std::clamp(w.MarginPct, 0.0, 25.0);
  if (w.FontName.isEmpty()) w.FontName = DefaultWatermark().FontName;
  // Blank text turns the watermark off but is kept as typed; nothing here turns it on again.
  if (TrimText(w.Text).isEmpty()) w.Enabled = false;

  // A template or subfolder of blanks is the user's choice; the naming cleans it later.
  if (s.NameTemplate.isEmpty()) s.NameTemplate = DefaultExportSettings().NameTemplate;
  if (s.Subfolder.isEmpty()) s.Subfolder = DefaultExportSettings().Subfolder;

  // Bits outside the two masks are dropped. A filter of 0 stays 0 and does not go back to the
  // default.
  s.FilterStatuses &= AllStatusBits;
  s.FilterColors &= AllColorBits;
  s.FilterMinRating = std::clamp(s.FilterMinRating, 0, MaxRating);
  return s;
}

bool FormatHasProfile(TExportFormat format) {
  return format != efGif;
}

bool FormatHasDpi(TExportFormat format) {
  return format == efJpeg || format == efPng || format == efTiff;
}

bool FormatHas16Bit(TExportFormat format) {
  return format == efPng || format == efTiff;
}

bool ExportFilterIsOpen(const TExportSettings& settings) {
  return PhotoFilterIsOpen(FilterOf(settings));
}

bool ExportFilterMatches(const TExportSettings& settings, std::int32_t rating, TMarkColor color,
                         TReviewStatus status) {
  TPhotoMarks marks;
  marks.Rating = rating;
  marks.Color = color;
  marks.Status = status;
  return PhotoFilterMatches(FilterOf(settings), marks);
}
