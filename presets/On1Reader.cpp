/*
 * Decodes preset JSON into property lists and rewrites the filters found there as edit values.
 * Control runs from ParseOnpPresets through PresetList and MapOn1 into TOn1Walk, which descends
 * the tree and hands a filter's parameters to Convert; Finish then makes the record from the
 * mapper. Sliders shared by several filters go through Add and sum up, whereas Put replaces, so
 * there the later filter in the list decides. Features without a counterpart are recorded as
 * ignored words.
 */
#include "presets/On1Reader.h"

#include <QStringDecoder>
#include <array>

#include "core/Json.h"
#include "core/KelvoError.h"
#include "presets/CrsReader.h"

namespace {

// A parameter, times a factor, added to an edit key.
struct TAddition {
  const char* param;
  const char* key;
  double factor;
};

// The factor 100 turns a fraction into the edit scale, so a contrast of 0.25 adds 25; exposure
// keeps its number.
constexpr TAddition ToneEnhancer[] = {
    {"ToneEnhancerContrast", "g.contrast", 100}, {"ToneEnhancerHilites", "g.highlights", 100},
    {"ToneEnhancerShadows", "g.shadows", 100},   {"ToneEnhancerWhites", "g.whites", 100},
    {"ToneEnhancerBlacks", "g.blacks", 100},     {"ToneEnhancerExposure", "g.exposure", 1},
    {"ToneEnhancerClarity", "g.clarity", 100},   {"ToneEnhancerDetail", "g.texture", 100},
};
constexpr TAddition ColorEnhancer[] = {
    {"ColorEnhancerSaturation", "g.saturation", 100},
    {"ColorEnhancerVibrance", "g.vibrance", 100},
};
constexpr TAddition DynamicContrastRest[] = {
    {"DynamicContrastHilites", "g.highlights", 100}, {"DynamicContrastShadows", "g.shadows", 100},
    {"DynamicContrastWhites", "g.whites", 100},      {"DynamicContrastBlacks", "g.blacks", 100},
    {"DynamicContrastVibrance", "g.vibrance", 100},
};
constexpr TAddition Adjustment[] = {
    {"AdjustmentRawExposure", "g.exposure", 1},   {"AdjustmentRawContrast", "g.contrast", 100},
    {"AdjustmentRawWhites", "g.whites", 100},     {"AdjustmentRawBlacks", "g.blacks", 100},
    {"AdjustmentRawShadows", "g.shadows", 100},   {"AdjustmentRawHilites", "g.highlights", 100},
    {"AdjustmentRawDehaze", "g.dehaze", 100},     {"AdjustmentRawSaturation", "g.saturation", 100},
    {"AdjustmentRawVibrance", "g.vibrance", 100}, {"AdjustmentRawStructure", "g.texture", 100},
};
constexpr TAddition BlackAndWhite[] = {
    {"BlackAndWhiteContrast", "g.contrast", 100}, {"BlackAndWhiteHilites", "g.highlights", 100},
    {"BlackAndWhiteShadows", "g.shadows", 100},   {"BlackAndWhiteWhites", "g.whites", 100},
    {"BlackAndWhiteBlacks", "g.blacks", 100},     {"BlackAndWhiteDetail", "g.texture", 100},
};

constexpr std::array<std::array<const char*, 2>, 6> ClassesIgnored = {{
    {"ONCoreFilterGlow", "glow"},
    {"ONCoreFilterVignette", "vignette"},
    {"ONCoreFilterTexturizer", "textures"},
    {"ONCoreFilterBorders", "textures"},
    {"ONCoreFilterColorTable", "lut"},
    {"ONCoreFilterSpotColor", "colorRanges"},
}};

// Keeps a reference to the caller's mapper, so what earlier filters stored is the starting point
// for later ones.
class TOn1Walk {
 public:
  explicit TOn1Walk(TMapper& mapper) : fMapper(mapper) {}

  void Run(const TPlist* root) {
    Filter(root, true);
    if (fBlackAndWhite) fMapper.Own(egMixer);
  }

 private:
  // The limit on either side of 0: exposure ends at -5 and 5, the other keys at -100 and 100.
  static double Range(const char* key) { return QLatin1String(key) == "g.exposure" ? 5 : 100; }

  // A parameter the filter lacks reads as 0 and leaves the sum unchanged. Contrast 0.3 from one
  // filter and 0.2 from another end at 50; 0.8 and 0.4 stop at 100.
  void AddAll(const TPlist& params, const auto& table) {
    for (const TAddition& row : table) {
      const double range = Range(row.key);
      fMapper.Add(QLatin1String(row.key), params.Real(QLatin1String(row.param)) * row.factor,
                  -range, range);
    }
  }

  void Put(const char* key, double value, double min, double max, double defaultValue = 0) {
    fMapper.Put(QLatin1String(key), value, true, defaultValue, min, max);
  }

  // Red has hue 0, the default, so a red tint leaves no hue value and is carried by the saturation
  // alone.
  void PutZone(const QString& zone, double hue, double saturation) {
    fMapper.Put(QStringLiteral("g.grade%1Hue").arg(zone), hue, true, 0, 0, 360);
    fMapper.Put(QStringLiteral("g.grade%1Sat").arg(zone), saturation, true, 0, 0, 100);
  }

  void Grain(const TPlist& params, const char* amount, const char* size) {
    Put("g.grainAmount", params.Real(QLatin1String(amount)) * 100, 0, 100);
    // A missing size counts as 1 and becomes 35, not the key's default of 25, so it is stored.
    Put("g.grainSize", params.Real(QLatin1String(size), 1) * 35, 0, 100, 25);
  }

  void Filter(const TPlist* node, bool enabled) {
    if (!node) return;
    if (node->Kind == pkArray) {
      for (const auto& item : node->Items)
        Filter(item.get(), enabled);
      return;
    }
    // A disabled dictionary cuts off all that lies below it; one without the flag counts as
    // enabled.
    if (node->Kind != pkDict || !enabled || !node->Flag(u"enabled", true)) return;
    const QString filterClass = node->Str(u"FilterClass");
    const TPlist* params = node->Get(u"FilterParams");
    // Without a class name or parameters the dictionary is a mere container, and the values under
    // all its keys are searched for filters. A complete filter is converted and its contents are
    // not searched further.
    if (filterClass.isEmpty() || !params) {
      for (const auto& item : node->Items)
        Filter(item.get(), true);
      return;
    }
    Convert(filterClass, *params);
  }

  void Convert(const QString& filterClass, const TPlist& p) {
    // These two leave before the final branch, which would otherwise report them as ignored
    // effects.
    if (filterClass == u"ONCoreFilterBlendingOptions" ||
        filterClass == u"ONCoreFilterBlackAndWhiteChannelMixer") {
      return;
    } else if (filterClass == u"ONCoreFilterToneEnhancer") {
      AddAll(p, ToneEnhancer);
    } else if (filterClass == u"ONCoreFilterColorEnhancer") {
      AddAll(p, ColorEnhancer);
      // Temperature and tint are not converted; the word is noted when either differs from 0.
      if (p.Real(u"ColorEnhancerTemp") != 0 || p.Real(u"ColorEnhancerTint") != 0)
        fMapper.Ignore(QStringLiteral("whiteBalance"));
      if (const TPlist* ranges = p.Get(u"ColorEnhancerHSB"); ranges && ranges->Kind == pkArray) {
        // One shifted range is enough for the word, and Ignore keeps it once however many follow.
        // An element that is no dictionary reads as 0 throughout.
        for (const auto& range : ranges->Items) {
          if (range->Real(u"ColorEnhancerSat") != 0 || range->Real(u"ColorEnhancerHue") != 0 ||
              range->Real(u"ColorEnhancerBrightness") != 0)
            fMapper.Ignore(QStringLiteral("colorRanges"));
        }
      }
    } else if (filterClass == u"ONCoreFilterDynamicContrast") {
      fMapper.Add(QStringLiteral("g.texture"), p.Real(u"DynamicContrastSmall") * 100, -100, 100);
      // Half of the sum in percent is the mean of both: 0.4 medium and 0.2 large give 30.
      fMapper.Add(QStringLiteral("g.clarity"),
                  (p.Real(u"DynamicContrastMedium") + p.Real(u"DynamicContrastLarge")) * 50, -100,
                  100);
      AddAll(p, DynamicContrastRest);
    } else if (filterClass == u"ONCoreFilterAdjustmentNew") {
      AddAll(p, Adjustment);
      if (p.Real(u"AdjustmentRawTemp") != 0 || p.Real(u"AdjustmentRawTint") != 0)
        fMapper.Ignore(QStringLiteral("whiteBalance"));
    } else if (filterClass == u"ONCoreFilterBlackAndWhite") {
      MapBlackAndWhite(p);
    } else if (filterClass == u"ONCoreFilterBlackAndWhiteColorResponse") {
      fMapper.Own(egMixer);
      // Six responses fill eight luminance keys. Orange has no response of its own and takes half
      // of yellow's, purple takes magenta's in full: a yellow of 0.4 gives yellow 40 and orange
      // 20.
      for (const char* name : {"Red", "Yellow", "Green", "Aqua", "Blue", "Magenta"}) {
        const QString band = QLatin1String(name);
        const double response = p.Real(QStringLiteral("BlackAndWhiteColorResponse") + band);
        fMapper.Put(QStringLiteral("g.mix%1Lum").arg(band), response * 100, true, 0, -100, 100);
        if (band == u"Yellow") Put("g.mixOrangeLum", response * 50, -100, 100);
        if (band == u"Magenta") Put("g.mixPurpleLum", response * 100, -100, 100);
      }
    } else if (filterClass == u"ONCoreFilterSplitTone") {
      fMapper.Own(egGrading);
      double r = 0, g = 0, b = 0, hue = 0, saturation = 0;
      // Without a readable colour the zone's keys stay as they are. Otherwise the colour's own
      // saturation is scaled by the amount: 0.5 at an amount of 0.4 gives 20.
      if (PlistColor(p.Get(u"SplitToneShadowColor"), r, g, b)) {
        RgbToHueSat(r, g, b, hue, saturation);
        PutZone(QStringLiteral("Shadows"), hue,
                saturation * p.Real(u"SplitToneShadowAmount") * 100);
      }
      if (PlistColor(p.Get(u"SplitToneHiliteColor"), r, g, b)) {
        RgbToHueSat(r, g, b, hue, saturation);
        PutZone(QStringLiteral("Highlights"), hue,
                saturation * p.Real(u"SplitToneHiliteAmount") * 100);
      }
      // The middle of the source scale is 0.5, which maps to 0, as does a missing balance; 0.75
      // gives 50.
      Put("g.gradeBalance", (p.Real(u"SplitToneBalance", 0.5) - 0.5) * 200, -100, 100);
    } else if (filterClass == u"ONCoreFilterDenoiseAI") {
      fMapper.Own(egDetail);
      Put("g.noiseLum", p.Real(u"LumaAmount") * 100, 0, 100);
      Put("g.noiseColor", p.Real(u"ColorAmount") * 100, 0, 100);
      // Unlike the noise values, a sharpening of 0 is not put, because that would remove an amount
      // stored by an earlier filter. From 1.5 upwards the value stays at 150.
      if (const double sharpen = p.Real(u"SharpenAmount"); sharpen > 0)
        Put("g.sharpAmount", sharpen * 100, 0, 150);
    } else if (filterClass == u"ONCoreFilterFilmGrain") {
      Grain(p, "FilmGrainAmount", "FilmGrainSize");
    } else if (filterClass == u"ONCoreFilterMaskBug") {
      fMapper.Ignore(QStringLiteral("local"));
    } else {
      // A class the table does not name still leaves a trace, the general word after the loop.
      for (const auto& [name, word] : ClassesIgnored) {
        if (filterClass == QLatin1String(name)) {
          fMapper.Ignore(QLatin1String(word));
          return;
        }
      }
      fMapper.Ignore(QStringLiteral("effects"));
    }
  }

  // Expresses the conversion through the mixer's band saturations rather than g.saturation, to
  // which other filters may add.
  void MapBlackAndWhite(const TPlist& p) {
    fBlackAndWhite = true;
    fMapper.Own(egMixer);
    AddAll(p, BlackAndWhite);
    for (const auto& [colorParam, amountParam, zone] :
         {std::array<const char*, 3>{"BlackAndWhiteShadowColor", "BlackAndWhiteShadowAmount",
                                     "Shadows"},
          std::array<const char*, 3>{"BlackAndWhiteHiliteColor", "BlackAndWhiteHiliteAmount",
                                     "Highlights"}}) {
      double r = 0, g = 0, b = 0, hue = 0, saturation = 0;
      const double amount = p.Real(QLatin1String(amountParam));
      // With an amount of 0 this filter leaves the grading group unclaimed, whereas a split-tone
      // filter claims it regardless.
      if (PlistColor(p.Get(QLatin1String(colorParam)), r, g, b) && amount > 0) {
        RgbToHueSat(r, g, b, hue, saturation);
        fMapper.Own(egGrading);
        PutZone(QLatin1String(zone), hue, saturation * amount * 100);
      }
    }
    // Put rather than Add, as the bands have to reach -100 whatever an earlier filter stored.
    for (const char* band : BandNames)
      fMapper.Put(QStringLiteral("g.mix%1Sat").arg(QLatin1String(band)), -100, true, 0, -100, 100);
    // Grain would put 0 for a missing amount and so remove what a separate grain filter stored
    // earlier.
    if (p.Real(u"BlackAndWhiteGrainAmount") > 0)
      Grain(p, "BlackAndWhiteGrainAmount", "BlackAndWhiteGrainSize");
  }

  TMapper& fMapper;
  bool fBlackAndWhite = false;
};

// Gives null for a value that is no object as well as for a missing name, so lookups need no
// separate type check. The pointer goes into the given object and lasts no longer than it does.
const TJson* Member(const TJson& object, const char* name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

// A missing member, one of another type and an empty string all give an empty text; callers need
// not tell them apart.
QString TextMember(const TJson& object, const char* name) {
  const TJson* member = Member(object, name);
  return member && member->is_string() ? JsonQString(*member) : QString();
}

// The preset's property list, or none when its data is not Base64, not UTF-8 or not a list.
std::unique_ptr<TPlist> PresetList(const QString& data) {
  // A character outside Latin-1 becomes "?", which is no Base64 either.
  const auto bytes =
      QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!bytes) return nullptr;
  // One initial byte-order mark is dropped; a second one stays and the list then has no root.
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder(*bytes);
  if (decoder.hasError()) return nullptr;
  // Structural damage arrives as an exception and becomes the same null as a missing root, so one
  // bad preset does not end the reading of the others.
  try {
    return ParsePlist(text);
  } catch (const EConvertError&) {
    return nullptr;
  }
}

}  // namespace

void MapOn1(const TPlist* root, TMapper& mapper) {
  TOn1Walk(mapper).Run(root);
}

// Both outputs are cleared first, so text that is no JSON leaves them empty. The category is read
// before the settings are checked and can therefore be set even when the result is false.
bool ParseOnpPresets(QStringView text, const QString& fallbackName,
                     std::vector<TImportedPreset>& presets, QString& category) {
  presets.clear();
  category.clear();
  TJson root;
  try {
    root = ParseJson(text.toString());
  } catch (const EJsonError&) {
    return false;
  }
  if (!root.is_object()) return false;
  if (const TJson* categories = Member(root, "categories"); categories && categories->is_object()) {
    for (const auto& [key, member] : categories->items()) {
      // The first category with a name that is not empty wins.
      if (!category.isEmpty()) break;
      if (member.is_object()) category = TextMember(member, "name");
    }
  }
  const TJson* settings = Member(root, "settings");
  if (!settings || !settings->is_object()) return false;
  for (const auto& [key, member] : settings->items()) {
    const TJson* data = Member(member, "data");
    if (!data || !data->is_string()) continue;
    QString name;
    if (const TJson* metadata = Member(member, "metadata")) name = TextMember(*metadata, "name");
    // Several unnamed presets of one text all receive the same fallback name.
    if (name.isEmpty()) name = fallbackName;
    const std::unique_ptr<TPlist> list = PresetList(JsonQString(*data));
    if (!list) continue;
    // Each preset needs a new mapper, since Add would otherwise carry sums from one preset into
    // the next.
    TMapper mapper;
    MapOn1(list.get(), mapper);
    TImportedPreset record;
    Finish(mapper, QLatin1String(FormatOn1), name, record);
    // A preset without a convertible value is appended too, marked as skipped, so the result can
    // be true with nothing to apply.
    presets.push_back(std::move(record));
  }
  return !presets.empty();
}
