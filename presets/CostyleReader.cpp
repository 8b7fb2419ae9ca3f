/*
 * Reads a Capture One style by collecting its key and value entries in one table and then
 * translating the known ones into edit keys. TStyle holds that table and the mapper together, so
 * its helpers can look up an entry, convert it and hand it on in one step. The plain values,
 * curves and colour wheels are mapped first and the black-and-white settings after them, because
 * those write some of the same keys again. Finish then turns what the mapper has gathered into the
 * record.
 */
#include "presets/CostyleReader.h"

#include <QHash>
#include <algorithm>
#include <array>

#include "core/TextFold.h"
#include "presets/CrsReader.h"
#include "presets/ImportMapper.h"
#include "presets/Regex.h"

namespace {

// The entries keep their raw text, and numbers are parsed when asked for. An entry that is absent
// or unreadable therefore just yields no setting and does not fail the import.
struct TStyle {
  QHash<QString, QString> entries;
  TMapper mapper;

  bool Val(const char* key, double& value) const {
    const auto it = entries.constFind(QLatin1String(key));
    return it != entries.cend() && Num(*it, value);
  }

  // "x,y;x,y;...": pairs of exactly two readable numbers.
  std::vector<double> Points(const char* key) const {
    // The result is flat, x and y in turn, and a pair is added whole or not at all, so its length
    // is even. "0,0;0.5,0.6;x" gives 0, 0, 0.5, 0.6.
    std::vector<double> points;
    for (const QStringView pair : QStringView(entries.value(QLatin1String(key))).split(u';')) {
      const auto parts = pair.split(u',');
      double x = 0, y = 0;
      if (parts.size() == 2 && Num(parts[0], x) && Num(parts[1], y)) {
        points.push_back(x);
        points.push_back(y);
      }
    }
    return points;
  }

  // "r;g;b": the colour's hue and saturation after scaling its largest part to 1.
  bool Balance(const char* key, double& hue, double& saturation) const {
    const auto parts = QStringView(entries.value(QLatin1String(key))).split(u';');
    double r = 0, g = 0, b = 0;
    if (parts.size() < 3 || !Num(parts[0], r) || !Num(parts[1], g) || !Num(parts[2], b))
      return false;
    const double m = std::max({r, g, b});
    // Black has no largest part to divide by and so counts as no tint. Otherwise "200;150;100" is
    // scaled to 1, 0.75 and 0.5, which makes the result independent of brightness.
    if (!(m > 0)) return false;
    RgbToHueSat(r / m, g / m, b / m, hue, saturation);
    return true;
  }

  // A tint under 1 % saturation only owns the grading group.
  void Wheel(const char* key, const char* zone) {
    double hue = 0, saturation = 0;
    if (!Balance(key, hue, saturation)) return;
    mapper.Own(egGrading);
    // Saturation comes as a fraction and is stored in percent: 0.25 is put as 25, while 0.004 is
    // 0.4 % and puts neither hue nor saturation.
    if (saturation * 100 >= 1) {
      mapper.Put(QStringLiteral("g.grade%1Hue").arg(QLatin1String(zone)), hue, true, 0, 0, 360);
      mapper.Put(QStringLiteral("g.grade%1Sat").arg(QLatin1String(zone)), saturation * 100, true, 0,
                 0, 100);
    }
  }

  void PutIf(const char* entry, const char* key, double factor, double min, double max) {
    double value = 0;
    // The limits apply to the edit key and so to the value after the factor, not to the number in
    // the style.
    if (Val(entry, value)) mapper.Put(QLatin1String(key), value * factor, true, 0, min, max);
  }
};

struct TStyleValue {
  const char* entry;
  const char* key;
  double factor;
  double min, max;
};

// The factor converts the style's scale and sign to that of the edit key. Brightness 25 becomes 25
// / 50 = 0.5 of exposure, and HighlightRecovery 40 becomes highlights -40.
constexpr TStyleValue StyleValues[] = {
    {"Contrast", "g.contrast", 1, -100, 100},
    {"Brightness", "g.exposure", 1.0 / 50, -5, 5},
    {"Saturation", "g.saturation", 1, -100, 100},
    {"Clarity", "g.clarity", 1, -100, 100},
    {"ClarityStructure", "g.texture", 1, -100, 100},
    {"ShadowRecovery", "g.shadows", 1, -100, 100},
    {"HighlightRecovery", "g.highlights", -1, -100, 100},
};

// Black-and-white band luminances: Yellow also sets half of it for Orange, Magenta also Purple.
constexpr TStyleValue BwBands[] = {
    {"BwRed", "g.mixRedLum", 1, -100, 100},         {"BwYellow", "g.mixYellowLum", 1, -100, 100},
    {"BwYellow", "g.mixOrangeLum", 0.5, -100, 100}, {"BwGreen", "g.mixGreenLum", 1, -100, 100},
    {"BwCyan", "g.mixAquaLum", 1, -100, 100},       {"BwBlue", "g.mixBlueLum", 1, -100, 100},
    {"BwMagenta", "g.mixMagentaLum", 1, -100, 100}, {"BwMagenta", "g.mixPurpleLum", 1, -100, 100},
};

constexpr std::array<std::array<const char*, 2>, 4> StyleCurves = {{
    {"GradationCurveY", "g.curveLuma"},
    {"GradationCurveRed", "g.curveR"},
    {"GradationCurveGreen", "g.curveG"},
    {"GradationCurveBlue", "g.curveB"},
}};

}  // namespace

bool ParseCostylePreset(QStringView text, const QString& fallbackName, TImportedPreset& record) {
  static const TRegex entry(R"re(<E K="([^"]+)" V="([^"]*)"\s*/>)re");
  record = TImportedPreset();
  if (!text.contains(u"<SL")) return false;
  TStyle style;
  // When a key occurs twice, the later entry replaces the earlier one. Values are stored
  // undecoded; the name is decoded below.
  entry.ForEach(TRegexSubject(text), [&](const TRegexMatch& match) {
    style.entries.insert(match.Group(1).toString(), match.Group(2).toString());
  });
  QString name = TrimText(XmlDecode(style.entries.value(QStringLiteral("Name"))));
  if (name.isEmpty()) name = fallbackName;

  for (const TStyleValue& row : StyleValues)
    style.PutIf(row.entry, row.key, row.factor, row.min, row.max);
  for (const auto& [entryName, key] : StyleCurves) {
    // The scale passed is 1, where MapCrs passes 255 for its curve points. An entry that is
    // present but has no readable pair still reaches PutCurve, with an empty list.
    if (style.entries.contains(QLatin1String(entryName)))
      PutCurve(style.mapper, QLatin1String(key), style.Points(entryName), 1);
  }
  style.Wheel("ColorBalanceShadow", "Shadows");
  style.Wheel("ColorBalanceMidtone", "Midtones");
  style.Wheel("ColorBalanceHighlight", "Highlights");
  style.Wheel("ColorBalance", "Global");

  double value = 0;
  // All bands are desaturated first, then the luminances follow for the bands the style names.
  // BwYellow 30 gives yellow 30 and orange 15.
  if (style.Val("BwEnabled", value) && value > 0.5) {
    style.mapper.Own(egMixer);
    for (const char* band : BandNames)
      style.mapper.Put(QStringLiteral("g.mix%1Sat").arg(QLatin1String(band)), -100, true, 0, -100,
                       100);
    for (const TStyleValue& row : BwBands)
      style.PutIf(row.entry, row.key, row.factor, row.min, row.max);
    for (const auto& [saturationEntry, hueEntry, zone] :
         {std::array<const char*, 3>{"BwDarkSaturation", "BwDarkHue", "Shadows"},
          std::array<const char*, 3>{"BwLightSaturation", "BwLightHue", "Highlights"}}) {
      double saturation = 0, hue = 0;
      // Hue and saturation are put as a pair or not at all. Running after the wheels, they replace
      // a shadow or highlight tint taken from the colour balance.
      if (style.Val(saturationEntry, saturation) && saturation > 0 && style.Val(hueEntry, hue)) {
        style.mapper.Put(QStringLiteral("g.grade%1Hue").arg(QLatin1String(zone)), hue, true, 0, 0,
                         360);
        style.mapper.Put(QStringLiteral("g.grade%1Sat").arg(QLatin1String(zone)), saturation, true,
                         0, 0, 100);
      }
    }
  }
  if (style.Val("FilmGrainAmount", value)) {
    style.mapper.Put(QStringLiteral("g.grainAmount"), value, true, 0, 0, 100);
    // The size is looked at just when there is a grain amount. It is halved, so a granularity of
    // 60 becomes 30.
    if (style.Val("FilmGrainGranularity", value))
      style.mapper.Put(QStringLiteral("g.grainSize"), value / 2, true, 25, 0, 100);
  }
  for (const auto& [entryName, word] :
       {std::array<const char*, 2>{"Vignetting", "vignette"},
        std::array<const char*, 2>{"ColorCorrections", "colorRanges"},
        std::array<const char*, 2>{"WhiteBalanceTemperature", "whiteBalance"}}) {
    // Here the mere presence of the entry reports the word, even with a value of 0, whereas MapCrs
    // wants a value other than zero.
    if (style.entries.contains(QLatin1String(entryName))) style.mapper.Ignore(QLatin1String(word));
  }
  return Finish(style.mapper, QLatin1String(FormatCaptureOne), name, record);
}
