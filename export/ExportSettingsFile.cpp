/*
 * Turns export settings into one JSON object and back, and keeps that text in a file in the data
 * folder. A pair of visit functions names the members once for both directions: TWriter appends
 * each field to the object, while TReader looks each one up by name and overwrites the field only
 * with a value it accepts. Reading therefore starts from the defaults and ends with normalisation.
 * Text that fails to parse, or a file that is missing or too large, gives the defaults.
 */
#include "export/ExportSettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cmath>
#include <type_traits>

#include "core/FileUtils.h"
#include "core/Json.h"
#include "core/Settings.h"

namespace {

// Every member of the file in its order, for the writer and the reader alike: visit(name, field)
// for plain fields, visit(name, field, last ordinal) for enumerations.
template <class TWatermark, class TVisit>
void VisitWatermark(TWatermark& w, TVisit&& visit) {
  // The names are the keys in the file: after a rename, the value in an existing file is no longer
  // found and the default applies. The object's type is a template parameter so that one list
  // serves a const object being written and a mutable one being filled.
  visit("on", w.Enabled);
  visit("text", w.Text);
  visit("font", w.FontName);
  visit("bold", w.Bold);
  visit("italic", w.Italic);
  visit("size", w.SizePct);
  visit("opacity", w.Opacity);
  visit("color", w.ColorRgb);
  visit("shadow", w.Shadow);
  visit("place", w.Place, WatermarkPlaceLast);
  visit("direction", w.Direction, WatermarkDirectionLast);
  visit("margin", w.MarginPct);
  visit("tiled", w.Tiled);
}

template <class TSettings, class TVisit>
void VisitSettings(TSettings& s, TVisit&& visit) {
  visit("format", s.Format, ExportFormatLast);
  visit("quality", s.Quality);
  visit("chroma", s.Chroma, JpegChromaLast);
  visit("webpLossless", s.WebpLossless);
  visit("bits", s.BitDepth);
  visit("pngLevel", s.PngLevel);
  visit("tiffCompression", s.TiffCompression, TiffCompressionLast);
  visit("gifColors", s.GifColors);
  visit("gifDither", s.GifDither, GifDitherLast);
  visit("space", s.Space, OutputSpaceLast);
  visit("embedProfile", s.EmbedProfile);
  visit("resize", s.Resize);
  visit("longSide", s.LongSide);
  visit("sharpen", s.Sharpen, OutputSharpenLast);
  visit("sharpenAmount", s.SharpenAmount, SharpenAmountLast);
  visit("dpi", s.Dpi);
  visit("metadata", s.Metadata, ExportMetadataLast);
  visit("author", s.Author);
  visit("copyright", s.Copyright);
  visit("folder", s.Folder, ExportFolderLast);
  visit("subfolder", s.Subfolder);
  visit("customFolder", s.CustomFolder);
  visit("nameTemplate", s.NameTemplate);
  visit("conflict", s.Conflict, ExportConflictLast);
  visit("openFolder", s.OpenFolderAtEnd);
  visit("filterStatuses", s.FilterStatuses);
  visit("filterColors", s.FilterColors);
  visit("filterRating", s.FilterMinRating);
}

// The shortest decimal text with a full stop and no exponent, so 4.0 is "4" and 0.5 "0.5".
TJson FixedNumber(double value) {
  // Fixed notation can run past 300 characters (1e308 takes 309 digits), so 400 holds every finite
  // double and the error code needs no check.
  char buffer[400];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return JsonNumberLiteral(std::string_view(buffer, size_t(written.ptr - buffer)));
}

class TWriter {
 public:
  explicit TWriter(TJson& object) : fObject(object) {}

  void operator()(const char* name, const bool& field) { Add(name, TJson(field)); }
  void operator()(const char* name, const std::int32_t& field) { Add(name, TJson(field)); }
  void operator()(const char* name, const std::uint32_t& field) { Add(name, TJson(field)); }
  void operator()(const char* name, const double& field) { Add(name, FixedNumber(field)); }
  void operator()(const char* name, const QString& field) { Add(name, JsonString(field)); }
  // The last ordinal only matters to the reader; it is accepted here so that both visitors can be
  // called alike.
  template <class TEnum>
  void operator()(const char* name, const TEnum& field, TEnum) {
    Add(name, TJson(int(field)));
  }

 private:
  void Add(const char* name, TJson value) { JsonAppendMember(fObject, name, std::move(value)); }
  TJson& fObject;
};

// An integer member: any finite or infinite number, clamped, then rounded half to even.
bool ReadInteger(const TJson& value, std::int32_t& out) {
  if (!JsonIsNumber(value)) return false;
  const double number = JsonNumber(value);
  // NaN passes through clamp unchanged, and converting it to an integer is undefined.
  if (std::isnan(number)) return false;
  // Clamping comes before the cast because an out-of-range conversion is undefined too. 1e12
  // becomes 2147483000, 2.5 becomes 2 and 3.5 becomes 4.
  out = std::int32_t(std::nearbyint(std::clamp(number, -2147483000.0, 2147483000.0)));
  return true;
}

// Each overload leaves its field untouched when the member is absent or of the wrong type, so the
// caller must fill the fields with defaults first.
class TReader {
 public:
  explicit TReader(const TJson& object) : fObject(object) {}

  void operator()(const char* name, bool& field) {
    if (const TJson* v = Find(name); v && v->is_boolean()) field = v->get<bool>();
  }
  void operator()(const char* name, std::int32_t& field) {
    if (const TJson* v = Find(name)) ReadInteger(*v, field);
  }
  // The colour keeps the low 24 bits, so -1 is white.
  void operator()(const char* name, std::uint32_t& field) {
    std::int32_t number = 0;
    if (const TJson* v = Find(name); v && ReadInteger(*v, number))
      field = std::uint32_t(number) & 0xFFFFFF;
  }
  void operator()(const char* name, double& field) {
    const TJson* v = Find(name);
    if (!v || !JsonIsNumber(*v)) return;
    const double number = JsonNumber(*v);
    // Unlike an integer member, which clamps infinity, a fractional one refuses it and keeps its
    // value.
    if (std::isfinite(number)) field = number;
  }
  void operator()(const char* name, QString& field) {
    if (const TJson* v = Find(name); v && v->is_string()) field = JsonQString(*v);
  }
  template <class TEnum>
  void operator()(const char* name, TEnum& field, TEnum last) {
    std::int32_t number = 0;
    // An ordinal outside 0..last is refused, not clamped, since normalising does not check
    // enumerations. Rounding comes first: with a last ordinal of 2, 2.4 is read as 2, while 3
    // leaves the field alone.
    if (const TJson* v = Find(name); v && ReadInteger(*v, number) && number >= 0 && number <= last)
      field = TEnum(number);
  }

  const TJson* Find(const char* name) const {
    const auto it = fObject.find(name);
    return it == fObject.end() ? nullptr : &*it;
  }

 private:
  const TJson& fObject;
};

TExportSettings FromTree(const TJson& root) {
  TExportSettings settings = DefaultExportSettings();
  if (!root.is_object()) return settings;
  TReader reader(root);
  VisitSettings(settings, reader);
  if (const TJson* watermark = reader.Find("watermark"); watermark && watermark->is_object())
    VisitWatermark(settings.Watermark, TReader(*watermark));
  // Normalising has to wait until all members are read, because some depend on others: "bits" of
  // 16 without a "format" member meets the default JPEG and ends as 8.
  return NormalizeExportSettings(settings);
}

}  // namespace

QString ExportSettingsToJson(const TExportSettings& settings) {
  TJson root = TJson::object();
  VisitSettings(settings, TWriter(root));
  TJson watermark = TJson::object();
  VisitWatermark(settings.Watermark, TWriter(watermark));
  JsonAppendMember(root, "watermark", std::move(watermark));
  return JsonToText(root, JsonCompactUnits);
}

TExportSettings ExportSettingsFromJson(std::string_view utf8) {
  try {
    return FromTree(ParseJson(utf8));
  } catch (const EJsonError&) {
    return DefaultExportSettings();
  }
}

TExportSettings ExportSettingsFromJson(const QString& text) {
  // The temporary string lives until the end of the full expression, so the view stays valid for
  // the whole parse.
  return ExportSettingsFromJson(std::string_view(text.toStdString()));
}

QString ExportSettingsFileName() {
  return QDir(KelvoDataFolder()).filePath(QStringLiteral("export.json"));
}

TExportSettings LoadExportSettings() {
  const QString fileName = ExportSettingsFileName();
  // Only a regular file is opened: a FIFO at this path would block the read.
  QFile file(fileName);
  // The tests run left to right: the file type is checked before opening, and the size before
  // anything is read into memory. A file of exactly the limit is still accepted.
  if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly) ||
      file.size() > MaxSettingsFileSize)
    return DefaultExportSettings();
  const QByteArray bytes = file.readAll();
  // ParseJson skips the byte-order mark and refuses text that is not UTF-8.
  return ExportSettingsFromJson(std::string_view(bytes.constData(), size_t(bytes.size())));
}

void SaveExportSettings(const TExportSettings& settings) {
  try {
    // Replaced atomically, so a write cut short never leaves a damaged file in place; the file
    // keeps no backup, so a ".bak" beside it is not ours to delete.
    ReplaceTextFile(ExportSettingsFileName(), ExportSettingsToJson(settings), true);
  } catch (const EKelvoError&) {
  }
}
