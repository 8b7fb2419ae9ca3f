/*
 * Reads Lightroom presets in two notations, XMP and the older Lua-like template, and brings both
 * to the same develop settings. ParseXmpPreset and ParseLrTemplatePreset each fill a TCrs with
 * scalars, tone curves and flags for look-up tables and local corrections. MapCrs then translates
 * that into edit keys through the tables below, and Finish builds the record. Settings are matched
 * by name, so supporting another plain one takes just a table row. The order of the steps in
 * MapCrs matters, because later values replace earlier ones under the same key.
 */
#include "presets/CrsReader.h"

#include <algorithm>
#include <cmath>

#include "core/TextFold.h"
#include "presets/Regex.h"

namespace {

// One plain translation from a setting to an edit key. The flag marks the result as approximated,
// and the default and the limits are handed on to the mapper, not applied here.
struct TDirect {
  const char* setting;
  const char* key;
  bool approx;
  double defaultValue, min, max;
};

// The two grain rows are the approximated ones here; the others carry over as exact. The defaults
// are not all 0: grain size has 25 and sharpening radius 1.
constexpr TDirect DirectSettings[] = {
    {"Exposure2012", "g.exposure", false, 0, -5, 5},
    {"Contrast2012", "g.contrast", false, 0, -100, 100},
    {"Highlights2012", "g.highlights", false, 0, -100, 100},
    {"Shadows2012", "g.shadows", false, 0, -100, 100},
    {"Whites2012", "g.whites", false, 0, -100, 100},
    {"Blacks2012", "g.blacks", false, 0, -100, 100},
    {"Texture", "g.texture", false, 0, -100, 100},
    {"Clarity2012", "g.clarity", false, 0, -100, 100},
    {"Dehaze", "g.dehaze", false, 0, -100, 100},
    {"Vibrance", "g.vibrance", false, 0, -100, 100},
    {"Saturation", "g.saturation", false, 0, -100, 100},
    {"GrainAmount", "g.grainAmount", true, 0, 0, 100},
    {"GrainSize", "g.grainSize", true, 25, 0, 100},
    {"Sharpness", "g.sharpAmount", false, 0, 0, 150},
    {"SharpenRadius", "g.sharpRadius", false, 1, 0.5, 3},
    {"SharpenEdgeMasking", "g.sharpMasking", false, 0, 0, 100},
    {"LuminanceSmoothing", "g.noiseLum", false, 0, 0, 100},
    {"ColorNoiseReduction", "g.noiseColor", false, 0, 0, 100},
};

// Split toning first, then colour grading: a later zone value replaces an earlier one.
constexpr TDirect GradingSettings[] = {
    {"SplitToningShadowHue", "g.gradeShadowsHue", true, 0, 0, 360},
    {"SplitToningShadowSaturation", "g.gradeShadowsSat", true, 0, 0, 100},
    {"SplitToningHighlightHue", "g.gradeHighlightsHue", true, 0, 0, 360},
    {"SplitToningHighlightSaturation", "g.gradeHighlightsSat", true, 0, 0, 100},
    {"SplitToningBalance", "g.gradeBalance", true, 0, -100, 100},
    {"ColorGradeShadowHue", "g.gradeShadowsHue", true, 0, 0, 360},
    {"ColorGradeShadowSat", "g.gradeShadowsSat", true, 0, 0, 100},
    {"ColorGradeMidtoneHue", "g.gradeMidtonesHue", true, 0, 0, 360},
    {"ColorGradeMidtoneSat", "g.gradeMidtonesSat", true, 0, 0, 100},
    {"ColorGradeHighlightHue", "g.gradeHighlightsHue", true, 0, 0, 360},
    {"ColorGradeHighlightSat", "g.gradeHighlightsSat", true, 0, 0, 100},
    {"ColorGradeGlobalHue", "g.gradeGlobalHue", true, 0, 0, 360},
    {"ColorGradeGlobalSat", "g.gradeGlobalSat", true, 0, 0, 100},
    {"ColorGradeShadowLum", "g.gradeShadowsLum", true, 0, -100, 100},
    {"ColorGradeMidtoneLum", "g.gradeMidtonesLum", true, 0, -100, 100},
    {"ColorGradeHighlightLum", "g.gradeHighlightsLum", true, 0, -100, 100},
    {"ColorGradeGlobalLum", "g.gradeGlobalLum", true, 0, -100, 100},
    {"ColorGradeBlending", "g.gradeBlend", true, 50, 0, 100},
};

// The first name is the beginning of the other three, which is why ReadToneCurves can find all
// four with a single search text.
constexpr std::array<std::array<const char*, 2>, 4> CurveKeys = {{
    {"ToneCurvePV2012", "g.curveLuma"},
    {"ToneCurvePV2012Red", "g.curveR"},
    {"ToneCurvePV2012Green", "g.curveG"},
    {"ToneCurvePV2012Blue", "g.curveB"},
}};

// The word is reported once one of its settings is noticeably different from zero.
struct TIgnoredWhen {
  const char* word;
  std::vector<const char*> settings;
};

const std::vector<TIgnoredWhen>& IgnoredSettings() {
  static const std::vector<TIgnoredWhen> table = {
      {"vignette", {"PostCropVignetteAmount", "VignetteAmount"}},
      {"parametric",
       {"ParametricShadows", "ParametricDarks", "ParametricLights", "ParametricHighlights"}},
      {"calibration",
       {"RedHue", "RedSaturation", "GreenHue", "GreenSaturation", "BlueHue", "BlueSaturation",
        "ShadowTint"}},
      {"whiteBalance", {"IncrementalTemperature", "IncrementalTint"}},
      {"lens",
       {"DefringePurpleAmount", "DefringeGreenAmount", "LensManualDistortionAmount",
        "AutoLateralCA"}},
  };
  return table;
}

// A setting that is absent is left out, not put with its default. Rows run in table order, so with
// SplitToningShadowHue 40 and ColorGradeShadowHue 220 the shadow hue ends as 220.
void PutSettings(const TCrs& crs, TMapper& mapper, const auto& table) {
  for (const TDirect& row : table) {
    double value = 0;
    if (crs.Has(QLatin1String(row.setting), value))
      mapper.Put(QLatin1String(row.key), value, row.approx, row.defaultValue, row.min, row.max);
  }
}

// ASCII letters, digits and the underscore only, so an accented letter or a hyphen ends a name.
bool IsWordChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// Returns the text's size when the word runs to the end, so callers must compare with it before
// they read the character there.
qsizetype WordEnd(QStringView text, qsizetype from) {
  while (from < text.size() && IsWordChar(text[from]))
    ++from;
  return from;
}

// Scalar value of a text: a number, or True/False in any letter case; false for anything else.
bool SettingValue(QStringView text, double& value) {
  if (Num(text, value)) return true;
  if (text.compare(u"true", Qt::CaseInsensitive) == 0) {
    value = 1;
  } else if (text.compare(u"false", Qt::CaseInsensitive) == 0) {
    value = 0;
  } else {
    return false;
  }
  return true;
}

// The elements <crs:ToneCurvePV2012...>body</crs:same name>, each body ending at the first
// matching closing tag. The closing tags are indexed once by name, so an opening without its
// closing costs a look-up instead of a scan to the end of the text.
void ReadToneCurves(QStringView text, TCrs& crs) {
  static constexpr QStringView Closing = u"</crs:";
  static constexpr QStringView Opening = u"<crs:ToneCurvePV2012";
  // The keys are views into the text, which must outlive the map. Positions are appended while
  // scanning forward, so each list is ascending, as the binary search below requires.
  QHash<QStringView, std::vector<qsizetype>> closings;
  for (qsizetype at = text.indexOf(Closing); at >= 0; at = text.indexOf(Closing, at + 1)) {
    const qsizetype nameEnd = WordEnd(text, at + Closing.size());
    // A closing tag counts only when ">" follows its name directly.
    if (nameEnd < text.size() && text[nameEnd] == u'>')
      closings[text.sliced(at + Closing.size(), nameEnd - at - Closing.size())].push_back(at);
  }
  qsizetype from = 0;
  while ((from = text.indexOf(Opening, from)) >= 0) {
    // Skips the five characters up to and including the colon, so the name found is the full
    // setting name, such as ToneCurvePV2012Red.
    const qsizetype nameStart = from + 5;
    const qsizetype nameEnd = WordEnd(text, nameStart);
    // An opening with attributes, or one that closes itself, has no ">" right after the name and
    // is passed over. Moving on by one character is enough for the search to find the next
    // opening.
    if (nameEnd >= text.size() || text[nameEnd] != u'>') {
      ++from;
      continue;
    }
    const QStringView name = text.sliced(nameStart, nameEnd - nameStart);
    const qsizetype bodyStart = nameEnd + 1;
    const auto list = closings.constFind(name);
    // Finds the first closing tag of this name at or after the start of the body. When the name
    // has no list, the iterator is a mere placeholder, and the test below checks for that case
    // before comparing it.
    const auto close = list == closings.cend()
                           ? std::vector<qsizetype>::const_iterator()
                           : std::lower_bound(list->cbegin(), list->cend(), bodyStart);
    if (list == closings.cend() || close == list->cend()) {
      ++from;
      continue;
    }
    // A second element of the same name replaces the curve of the first.
    crs.Curves.insert(name.toString(), ReadCurvePoints(text.sliced(bodyStart, *close - bodyStart)));
    // Continues behind the closing tag: 6 characters for its start, the name and 1 for ">", so 22
    // for ToneCurvePV2012. Openings inside the body are thereby not read again.
    from = *close + Closing.size() + name.size() + 1;
  }
}

// The first match's group 1, decoded and trimmed; empty when there is none.
QString FirstDecoded(const TRegex& regex, const TRegexSubject& subject) {
  TRegexMatch match(regex);
  if (!regex.Match(subject, 0, match)) return {};
  return TrimText(XmlDecode(match.Group(1).toString()));
}

// The template setting expression ^\s*(\w+)\s*=\s*(.+?),?\s*$ gives as its value the rest of the
// line without its trailing white space and then one final comma. Working that out directly keeps
// a line of millions of blanks linear: the lazy expression backtracks over them for every unit.
bool TemplateSetting(const TRegex& head, const TRegexSubject& subject, QString& name,
                     QStringView& value) {
  // The head expression must be anchored at the line start and have the name as group 1, since the
  // value is taken to begin where its match ends. The value returned is a view into the subject's
  // text and must not outlive it. "Exposure2012 = 0.5, " gives the name Exposure2012 and the value
  // "0.5".
  const QStringView line = subject.Text();
  TRegexMatch match(head);
  if (!head.Match(subject, 0, match)) return false;
  QStringView rest = line.sliced(match.End());
  static constexpr QStringView Space = u" \t\n\v\f\r";
  while (!rest.isEmpty() && Space.contains(rest.back()))
    rest.chop(1);
  if (rest.isEmpty()) return false;
  // A lone comma stays as the value, because the expression demands at least one character before
  // the optional comma.
  if (rest.size() >= 2 && rest.back() == u',') rest.chop(1);
  name = match.Group(1).toString();
  value = rest;
  return true;
}

}  // namespace

// Leaves the value untouched when the setting is absent, so callers set their own starting value.
bool TCrs::Has(const QString& name, double& value) const {
  const auto it = Scalars.constFind(name);
  if (it == Scalars.cend()) return false;
  value = *it;
  return true;
}

bool TCrs::NonZero(const QString& name) const {
  double value = 0;
  // An absent setting counts as zero, and so does a tiny remainder such as 0.0003.
  return Has(name, value) && std::abs(value) > 0.0005;
}

// The steps run from general to specific. The greyscale part must follow the colour mixer because
// it puts the same saturation and luminance keys, and the grading table comes after both.
void MapCrs(const TCrs& crs, TMapper& mapper) {
  PutSettings(crs, mapper, DirectSettings);
  for (const char* band : BandNames) {
    for (const char* kind : {"Hue", "Saturation", "Luminance"}) {
      double value = 0;
      if (crs.Has(QStringLiteral("%1Adjustment%2").arg(QLatin1String(kind), QLatin1String(band)),
                  value)) {
        // The first three letters give Hue, Sat or Lum, so LuminanceAdjustmentBlue is put as
        // g.mixBlueLum.
        const QString suffix = QLatin1String(kind).left(3);
        mapper.Put(QStringLiteral("g.mix%1%2").arg(QLatin1String(band), suffix), value, true, 0,
                   -100, 100);
      }
    }
  }
  double grayscale = 0;
  // True was stored as 1 and False as 0, so 0.5 separates the two. All bands then lose their
  // saturation, while a luminance changes only where a GrayMixer value exists.
  if (crs.Has(QStringLiteral("ConvertToGrayscale"), grayscale) && grayscale > 0.5) {
    for (const char* band : BandNames) {
      const QString b = QLatin1String(band);
      mapper.Put(QStringLiteral("g.mix%1Sat").arg(b), -100, true, 0, -100, 100);
      double value = 0;
      if (crs.Has(QStringLiteral("GrayMixer") + b, value))
        mapper.Put(QStringLiteral("g.mix%1Lum").arg(b), value, true, 0, -100, 100);
    }
  }
  PutSettings(crs, mapper, GradingSettings);
  for (const auto& [setting, key] : CurveKeys) {
    const auto curve = crs.Curves.constFind(QLatin1String(setting));
    // These curve points run from 0 to 255, hence the scale.
    if (curve != crs.Curves.cend()) PutCurve(mapper, QLatin1String(key), *curve, 255);
  }
  // The word list is sorted, so the order of these calls does not matter.
  for (const TIgnoredWhen& row : IgnoredSettings()) {
    if (std::any_of(row.settings.begin(), row.settings.end(),
                    [&](const char* setting) { return crs.NonZero(QLatin1String(setting)); }))
      mapper.Ignore(QLatin1String(row.word));
  }
  if (crs.HasLut) mapper.Ignore(QStringLiteral("lut"));
  if (crs.HasLocal) mapper.Ignore(QStringLiteral("local"));
}

std::vector<double> ReadCurvePoints(QStringView body) {
  // The character class also admits texts that are no numbers, such as "1e" or "--", so both parts
  // are parsed again below. A point with an unreadable part is dropped whole, which keeps x and y
  // paired in the flat list.
  static const TRegex point(R"re(<rdf:li>\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*</rdf:li>)re");
  std::vector<double> points;
  point.ForEach(TRegexSubject(body), [&](const TRegexMatch& match) {
    double x = 0, y = 0;
    if (Num(match.Group(1), x) && Num(match.Group(2), y)) {
      points.push_back(x);
      points.push_back(y);
    }
  });
  return points;
}

bool ParseXmpPreset(QStringView text, const QString& fallbackName, TImportedPreset& record,
                    QString& group) {
  static const TRegex attribute(R"re(\bcrs:(\w+)="([^"]*)")re");
  static const TRegex nameElement(R"re(<crs:Name>\s*<rdf:Alt>\s*<rdf:li[^>]*>([^<]*)</rdf:li>)re",
                                  true);
  static const TRegex groupElement(R"re(<crs:Group>\s*<rdf:Alt>\s*<rdf:li[^>]*>([^<]*)</rdf:li>)re",
                                   true);
  // Both results are cleared before the first test, so a rejected text leaves nothing from an
  // earlier call in them.
  record = TImportedPreset();
  group.clear();
  if (!text.contains(u"camera-raw-settings")) return false;
  const qsizetype tagStart = text.indexOf(u"<rdf:Description");
  if (tagStart < 0) return false;
  const qsizetype tagEnd = text.indexOf(u'>', tagStart);
  if (tagEnd < 0) return false;

  TCrs crs;
  // Only the opening tag of the first description is searched for scalars. Attributes of elements
  // nested further down, such as those of a mask, thus cannot replace the settings of the whole
  // photo.
  attribute.ForEach(TRegexSubject(text.sliced(tagStart, tagEnd + 1 - tagStart)),
                    [&](const TRegexMatch& match) {
                      double value = 0;
                      // Attributes that are neither a number nor True or False are left out, since
                      // the scalars hold numbers alone.
                      if (SettingValue(match.Group(2), value))
                        crs.Scalars.insert(match.Group(1).toString(), value);
                    });
  // The monochrome profile implies greyscale, but an explicit ConvertToGrayscale wins, even when
  // it says False.
  if (text.contains(u"crs:Name=\"Adobe Monochrome\"") &&
      !crs.Scalars.contains(QStringLiteral("ConvertToGrayscale")))
    crs.Scalars.insert(QStringLiteral("ConvertToGrayscale"), 1);
  crs.HasLut = text.contains(u"crs:RGBTable=\"") || text.contains(u"crs:LookTable=\"");
  // One marker anywhere in the text is enough. Local corrections are not translated; the flag just
  // makes MapCrs report them as ignored.
  for (const char* marker : {"CorrectionMasks", "GradientBasedCorrections",
                             "MaskGroupBasedCorrections", "PaintBasedCorrections"})
    crs.HasLocal = crs.HasLocal || text.contains(QLatin1String(marker));
  ReadToneCurves(text, crs);

  const TRegexSubject whole(text);
  QString name = FirstDecoded(nameElement, whole);
  if (name.isEmpty()) name = fallbackName;
  // Unlike the name, the group has no fallback and stays empty when the element is missing.
  group = FirstDecoded(groupElement, whole);

  TMapper mapper;
  MapCrs(crs, mapper);
  return Finish(mapper, QLatin1String(FormatLightroomXmp), name, record);
}

bool ParseLrTemplatePreset(QStringView text, const QString& fallbackName, TImportedPreset& record) {
  static const TRegex titleLine(R"re(^\s*title\s*=\s*"([^"]*)")re");
  static const TRegex tableOpening(R"re(^\s*(\w+)\s*=\s*\{)re");
  static const TRegex settingHead(R"re(^\s*(\w+)\s*=\s*)re");
  static const TRegex number(R"re(-?\d+(?:\.\d+)?)re");
  record = TImportedPreset();
  // The word "settings" alone would fit many texts, so one of three typical setting names is
  // required as well.
  if (!text.contains(u"settings") ||
      !(text.contains(u"Exposure2012") || text.contains(u"Contrast2012") ||
        text.contains(u"ProcessVersion")))
    return false;

  // The lines below are views into this copy, so it must stay alive and unchanged during the loop.
  QString lines = text.toString();
  lines.remove(u'\r');
  TCrs crs;
  // Counts the open braces. The title is expected at depth 1 and the settings at depth 3, and a
  // table such as ToneCurvePV2012 raises it to 4 until its closing brace.
  int depth = 0;
  bool titleFound = false;
  QString title, table;
  std::vector<double> numbers;
  for (const QStringView line : QStringView(lines).tokenize(u'\n')) {
    // The depth before this line's own braces decides how it is read, so a line that opens a table
    // at depth 3 is still seen as a setting.
    const int d = depth;
    const TRegexSubject subject(line);
    const int opened = int(line.count(u'{'));
    const int closed = int(line.count(u'}'));
    if (d == 1 && !titleFound) {
      TRegexMatch match(titleLine);
      if (titleLine.Match(subject, 0, match)) {
        title = match.Group(1).toString();
        titleFound = true;
      }
    }
    // A name kept in table means that a table is open. The opening is tried first, because the
    // setting expression would also match such a line and take the brace as its value.
    if (d == 3 && table.isEmpty()) {
      TRegexMatch match(tableOpening);
      QString name;
      QStringView value;
      if (tableOpening.Match(subject, 0, match)) {
        table = match.Group(1).toString();
        numbers.clear();
        if (table.endsWith(u"Corrections", Qt::CaseInsensitive)) crs.HasLocal = true;
      } else if (TemplateSetting(settingHead, subject, name, value)) {
        double scalar = 0;
        if (SettingValue(TrimText(value.toString()), scalar)) crs.Scalars.insert(name, scalar);
      }
    } else if (!table.isEmpty()) {
      // Numbers are gathered in reading order, so a curve becomes the same flat list of x and y
      // that ReadCurvePoints returns.
      number.ForEach(subject, [&](const TRegexMatch& match) {
        double value = 0;
        if (Num(match.Group(0), value)) numbers.push_back(value);
      });
    }
    depth = d + opened - closed;
    // Checked after the numbers of the line are taken, so those before a closing brace still
    // count. The depth falls from 4 to 3 when the table ends; its numbers are kept if it is a tone
    // curve, and clearing the name lets the next setting be read.
    if (!table.isEmpty() && depth <= 3) {
      if (table.startsWith(u"ToneCurvePV2012", Qt::CaseInsensitive))
        crs.Curves.insert(table, numbers);
      table.clear();
    }
  }
  crs.HasLut = text.contains(u"RGBTable");
  // Applies to a missing title as well as to one that is present but empty.
  if (title.isEmpty()) title = fallbackName;

  TMapper mapper;
  MapCrs(crs, mapper);
  return Finish(mapper, QLatin1String(FormatLightroomTemplate), title, record);
}
