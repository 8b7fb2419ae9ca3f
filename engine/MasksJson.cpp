/*
 * Turns a list of masks into compact JSON text and back. Writing descends from mask to component
 * to stroke, and fractional values pass through MaskNumberText; reading descends the same levels,
 * puts defaults in place of unusable numbers and drops records that cannot be used. Both
 * directions spell the same short keys and the same defaults, so a change on one side needs its
 * match on the other. TGrowingStrokeText runs the writer once in Start, splits the text where one
 * stroke's points end, and then lets Append lengthen the front half.
 */
#include "engine/MasksJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Json.h"
#include "core/KelvoError.h"

namespace {

// Rounding takes two steps, first to 15 significant digits, then to five decimals. The first step
// removes binary noise: the double nearest 0.123455 gives the digits 123455000000000 whichever
// side of it the double lies on, so it ends as 0.12346.
constexpr int SignificantDigits = 15;
constexpr int Decimals = 5;

// ---- writer ----

TJson StrokeToJson(const TBrushStroke& stroke) {
  TJson json = TJson::object();
  json["sh"] = int(stroke.Shape);
  json["r"] = MaskJsonNumber(stroke.Radius, 0.03);
  json["f"] = MaskJsonNumber(stroke.Feather, DefaultFeather);
  if (stroke.Erase) json["e"] = 1;
  TJson points = TJson::array();
  // Reserved in the underlying array, so that a long stroke's numbers go in without repeated
  // regrowth.
  points.get_ref<TJson::array_t&>().reserve(stroke.Points.size());
  for (double p : stroke.Points)
    points.push_back(MaskJsonNumber(p, 0));
  json["p"] = std::move(points);
  return json;
}

TJson StrokesToJson(const std::vector<TBrushStroke>& strokes) {
  TJson json = TJson::array();
  for (const TBrushStroke& stroke : strokes)
    json.push_back(StrokeToJson(stroke));
  return json;
}

// Keys have a meaning per kind: "s" is the stroke list of a brush but the minimum saturation of a
// color component, and a missing "f" means 0.4 for luminosity but DefaultFeather elsewhere. Kind
// and Op index the name tables directly, so both must be valid members.
TJson ComponentToJson(const TMaskComponent& c) {
  TJson json = TJson::object();
  json["k"] = KindNames[c.Kind];
  json["op"] = OpNames[c.Op];
  switch (c.Kind) {
    case mkLinear:
      json["x1"] = MaskJsonNumber(c.X1, 0.5);
      json["y1"] = MaskJsonNumber(c.Y1, 0.3);
      json["x2"] = MaskJsonNumber(c.X2, 0.5);
      json["y2"] = MaskJsonNumber(c.Y2, 0.7);
      break;
    case mkRadial:
      json["cx"] = MaskJsonNumber(c.X1, 0.5);
      json["cy"] = MaskJsonNumber(c.Y1, 0.5);
      json["rx"] = MaskJsonNumber(c.RX, 0.2);
      json["ry"] = MaskJsonNumber(c.RY, 0.2);
      json["a"] = MaskJsonNumber(c.Angle, 0);
      json["f"] = MaskJsonNumber(c.Feather, DefaultFeather);
      break;
    case mkBrush:
      json["s"] = StrokesToJson(c.Strokes);
      break;
    case mkLuminosity:
      json["lo"] = MaskJsonNumber(c.X1, 0);
      json["hi"] = MaskJsonNumber(c.X2, 0.35);
      json["f"] = MaskJsonNumber(c.Feather, 0.4);
      break;
    case mkColor:
      json["hue"] = MaskJsonNumber(c.X1, 0);
      json["r"] = MaskJsonNumber(c.X2, 20);
      json["s"] = MaskJsonNumber(c.Y1, 0.12);
      json["f"] = MaskJsonNumber(c.Feather, DefaultFeather);
      break;
    case mkSubject:
      json["w"] = c.DataW;
      json["h"] = c.DataH;
      json["d"] = JsonString(c.Data);
      break;
  }
  return json;
}

TJson MaskToJson(const TMask& mask) {
  TJson json = TJson::object();
  json["id"] = mask.Id;
  if (!mask.Name.isEmpty()) json["name"] = JsonString(mask.Name);
  if (mask.Invert) json["inv"] = 1;
  // A density within 1e-6 of 1, or one that is not finite, is left out; the reader's default of 1
  // then stands in for it.
  if (std::isfinite(mask.Density) && std::abs(mask.Density - 1) > 1e-6)
    json["d"] = MaskJsonNumber(mask.Density, 1);
  TJson components = TJson::array();
  for (const TMaskComponent& c : mask.Components)
    components.push_back(ComponentToJson(c));
  json["c"] = std::move(components);
  return json;
}

// ---- reader ----

const TJson* Member(const TJson& object, const char* name) {
  // The result points into the object and is valid only as long as the object is; null means the
  // name is absent.
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

bool IsFiniteNumber(const TJson& value, double& number) {
  if (!JsonIsNumber(value)) return false;
  number = JsonNumber(value);
  return std::isfinite(number);
}

double GetClamped(const TJson& object, const char* name, double defaultValue, double lo,
                  double hi) {
  // MaskJsonNum has already replaced values that are not finite, so no NaN reaches the clamp.
  return std::clamp(MaskJsonNum(object, name, defaultValue), lo, hi);
}

// A string's text, a number's own text, else empty.
QString GetStr(const TJson& object, const char* name) {
  const TJson* member = Member(object, name);
  if (!member) return {};
  if (member->is_string()) return JsonQString(*member);
  if (JsonIsNumber(*member)) return QString::fromStdString(JsonNumberText(*member));
  return {};
}

// Rounded half to even; false when the result does not fit 32 bits.
bool GetInt(const TJson& object, const char* name, int defaultValue, int& value) {
  const double rounded = std::nearbyint(MaskJsonNum(object, name, defaultValue));
  // Tested before the cast, because converting a double outside the range of int is undefined.
  if (rounded < -2147483648.0 || rounded > 2147483647.0) return false;
  value = int(rounded);
  return true;
}

template <size_t N>
int IndexOfName(const std::array<const char*, N>& names, const QString& text) {
  for (size_t i = 0; i < N; ++i)
    if (text == QLatin1StringView(names[i])) return int(i);
  return -1;
}

std::vector<TBrushStroke> StrokesFromJson(const TJson* json) {
  std::vector<TBrushStroke> strokes;
  if (!json || !json->is_array()) return strokes;
  for (const TJson& item : *json) {
    // The limit counts strokes kept, so skipped items use up none of it.
    if (int(strokes.size()) >= MaxStrokes) break;
    if (!item.is_object()) continue;
    TBrushStroke stroke;
    int shape = 0;
    if (GetInt(item, "sh", 0, shape) && shape >= bsCircle && shape <= bsTriangle)
      stroke.Shape = TBrushShape(shape);
    stroke.Radius = GetClamped(item, "r", 0.03, 0.0005, 1);
    stroke.Feather = GetClamped(item, "f", DefaultFeather, 0, 1);
    stroke.Erase = MaskJsonNum(item, "e", 0) != 0;
    if (const TJson* points = Member(item, "p"); points && points->is_array()) {
      constexpr size_t maxNumbers = 2 * size_t(MaxStrokePoints);
      stroke.Points.reserve(std::min(points->size(), maxNumbers));
      for (const TJson& p : *points) {
        if (stroke.Points.size() >= maxNumbers) break;
        // Read only after IsFiniteNumber returned true, and it has set the value by then.
        double value;
        if (IsFiniteNumber(p, value)) stroke.Points.push_back(value);
      }
    }
    // An x without its y is dropped: 0.1, 0.2, 0.3 leaves the one point (0.1, 0.2). A stroke left
    // without a point is skipped next, which keeps the rule that a stroke has at least one.
    if (stroke.Points.size() % 2 != 0) stroke.Points.pop_back();
    if (stroke.Points.size() < 2) continue;
    strokes.push_back(std::move(stroke));
  }
  return strokes;
}

// Hue reduced into 0 up to (not including) 360.
double ReduceHue(double hue) {
  // Floor rather than truncation brings negative hues up: -30 gives -30 + 360 = 330. For a tiny
  // negative hue the sum rounds to exactly 360, which the range test below turns into 0.
  const double reduced = hue - 360 * std::floor(hue / 360);
  return reduced >= 0 && reduced < 360 ? reduced : 0;
}

bool ComponentFromJson(const TJson& json, TMaskComponent& c) {
  // An unknown kind drops the component, since its fields would have no meaning, while an unknown
  // operation falls back to adding.
  const int kind = IndexOfName(KindNames, GetStr(json, "k"));
  if (kind < 0) return false;
  const int op = IndexOfName(OpNames, GetStr(json, "op"));
  c.Kind = TMaskKind(kind);
  c.Op = op < 0 ? moAdd : TMaskOp(op);
  switch (c.Kind) {
    case mkLinear:
      c.X1 = MaskJsonNum(json, "x1", 0.5);
      c.Y1 = MaskJsonNum(json, "y1", 0.3);
      c.X2 = MaskJsonNum(json, "x2", 0.5);
      c.Y2 = MaskJsonNum(json, "y2", 0.7);
      break;
    case mkRadial:
      c.X1 = MaskJsonNum(json, "cx", 0.5);
      c.Y1 = MaskJsonNum(json, "cy", 0.5);
      c.RX = GetClamped(json, "rx", 0.2, 0.001, 4);
      c.RY = GetClamped(json, "ry", 0.2, 0.001, 4);
      c.Angle = MaskJsonNum(json, "a", 0);
      c.Feather = GetClamped(json, "f", DefaultFeather, 0, 1);
      break;
    case mkBrush:
      c.Strokes = StrokesFromJson(Member(json, "s"));
      break;
    case mkLuminosity:
      c.X1 = GetClamped(json, "lo", 0, 0, 1);
      // The upper bound is never below the lower: lo 0.6 with hi 0.2 reads as 0.6 and 0.6.
      c.X2 = std::max(GetClamped(json, "hi", 0.35, 0, 1), c.X1);
      c.Feather = GetClamped(json, "f", 0.4, 0, 1);
      break;
    case mkColor:
      c.X1 = ReduceHue(MaskJsonNum(json, "hue", 0));
      c.X2 = GetClamped(json, "r", 20, 1, 120);
      c.Y1 = GetClamped(json, "s", 0.12, 0, 1);
      c.Feather = GetClamped(json, "f", DefaultFeather, 0, 1);
      break;
    case mkSubject: {
      int w = 0, h = 0;
      if (!GetInt(json, "w", 0, w) || !GetInt(json, "h", 0, h)) return false;
      // Checked before the sides are multiplied: at most 512 x 512 = 262144 cells, which fits an
      // int.
      if (w < 1 || w > MaxSubjectSide || h < 1 || h > MaxSubjectSide) return false;
      const QString data = GetStr(json, "d");
      QByteArray coverage;
      // Decoded only to check that the text yields exactly w * h bytes; the component keeps the
      // text, not the bytes.
      if (!DecodeCoverage(data, w * h, coverage)) return false;
      c.DataW = w;
      c.DataH = h;
      c.Data = data;
      break;
    }
  }
  return true;
}

bool MaskFromJson(const TJson& json, TMask& mask) {
  // A missing id reads as 0, so a mask without one is dropped as a whole.
  if (!GetInt(json, "id", 0, mask.Id) || mask.Id <= 0) return false;
  mask.Name = GetStr(json, "name");
  mask.Invert = MaskJsonNum(json, "inv", 0) != 0;
  mask.Density = GetClamped(json, "d", 1, 0, 1);
  if (const TJson* components = Member(json, "c"); components && components->is_array()) {
    for (const TJson& item : *components) {
      if (int(mask.Components.size()) >= MaxComponents) break;
      if (!item.is_object()) continue;
      TMaskComponent c;
      // When the leading component is dropped, the next one kept becomes the first, and its
      // operation no longer counts.
      if (ComponentFromJson(item, c)) mask.Components.push_back(std::move(c));
    }
  }
  return true;
}

}  // namespace

std::string MaskNumberText(double value) {
  // The same "0" that StrokeToJson writes for such a point value, so Append and the full writer
  // agree on it.
  if (!std::isfinite(value)) return "0";
  // [-]d.dddddddddddddde[+-]x: the value rounded to 15 significant digits.
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer - 1, value,
                                 std::chars_format::scientific, SignificantDigits - 1);
  *end.ptr = '\0';
  const bool negative = buffer[0] == '-';
  const char* mantissa = buffer + (negative ? 1 : 0);
  // Skips the 15 digits, the point and the "e" to reach the signed exponent.
  const int exponent = std::atoi(mantissa + SignificantDigits + 2);
  // From here on exponent is at most 14, so kept is at most 20 and the digits fit the scaled
  // buffer with its carry place.
  if (exponent >= SignificantDigits) return FormatJsonFloat(value);

  // Digit i of the 15 stands at the decimal position exponent - i.
  char digits[SignificantDigits];
  digits[0] = mantissa[0];
  std::memcpy(digits + 1, mantissa + 2, SignificantDigits - 1);

  // The magnitude times 10^5 as decimal digits (one spare place in front for a carry), rounded
  // half up on the 15-digit text.
  char scaled[SignificantDigits + Decimals + 2];
  char* first = scaled + 1;
  int length;
  // How many digits reach down to the fifth decimal: 120 has exponent 2 and keeps 8 (12000000),
  // 0.000005 has exponent -6 and keeps 0. In that last case the leading 5 alone rounds up to one
  // unit, 0.00001; anything smaller becomes 0.
  const int kept = exponent + 1 + Decimals;
  if (kept <= 0) {
    *first = kept == 0 && digits[0] >= '5' ? '1' : '0';
    length = 1;
  } else {
    length = kept;
    for (int i = 0; i < kept; ++i)
      first[i] = i < SignificantDigits ? digits[i] : '0';
    // The carry runs left through nines. For 0.999996 the kept 99999 becomes 00000, the spare
    // place takes a 1, and 100000 with length 6 prints as "1".
    if (kept < SignificantDigits && digits[kept] >= '5') {
      int i = kept - 1;
      for (; i >= 0 && first[i] == '9'; --i)
        first[i] = '0';
      if (i >= 0) {
        ++first[i];
      } else {
        *--first = '1';
        ++length;
      }
    }
  }
  std::string text;
  if (length <= Decimals) {
    text.assign(1, '0');
  } else {
    text.assign(first, size_t(length - Decimals));
  }
  // The last five digits are the decimals, with leading zeros where the digits fall short.
  char fraction[Decimals];
  for (int i = 0; i < Decimals; ++i) {
    const int from = length - Decimals + i;
    fraction[i] = from >= 0 ? first[from] : '0';
  }
  int fractionLength = Decimals;
  while (fractionLength > 0 && fraction[fractionLength - 1] == '0')
    --fractionLength;
  if (fractionLength > 0) {
    text += '.';
    text.append(fraction, size_t(fractionLength));
  }
  // Tested on the finished text, so a small negative such as -0.000001 gives "0" without a sign.
  if (negative && text != "0") text.insert(0, 1, '-');
  return text;
}

QString MasksToJson(const TMasks& masks) {
  // An empty list is the empty text, not "[]"; MasksFromJson reads it back as an empty list.
  if (masks.empty()) return {};
  TJson json = TJson::array();
  for (const TMask& mask : masks)
    json.push_back(MaskToJson(mask));
  return JsonToText(json, JsonCompact);
}

TMasks MasksFromJson(const QString& text) {
  TMasks masks;
  if (text.isEmpty()) return masks;
  TJson json;
  try {
    json = ParseJson(text);
  } catch (const EJsonError&) {
    return masks;  // a damaged value shows the photo without masks
  }
  if (!json.is_array()) return masks;
  for (const TJson& item : json) {
    if (int(masks.size()) >= MaxMasks) break;
    if (!item.is_object()) continue;
    TMask mask;
    if (MaskFromJson(item, mask)) masks.push_back(std::move(mask));
  }
  return masks;
}

// The old text is cleared before any check, so after a failed Start the object counts as not
// started and Append refuses points.
bool TGrowingStrokeText::Start(const TMasks& masks, int maskIndex, int comp, int stroke) {
  *this = TGrowingStrokeText();
  if (maskIndex < 0 || maskIndex >= int(masks.size())) return false;
  const std::vector<TMaskComponent>& components = masks[size_t(maskIndex)].Components;
  if (comp < 0 || comp >= int(components.size())) return false;
  const TMaskComponent& target = components[size_t(comp)];
  if (target.Kind != mkBrush || stroke < 0 || stroke >= int(target.Strokes.size())) return false;
  // Must build the same array as MasksToJson, or Text would differ from the full writer's result.
  TJson json = TJson::array();
  for (const TMask& mask : masks)
    json.push_back(MaskToJson(mask));
  // A byte below 32 is escaped in every string of the compact text, so the one written raw here
  // marks the split.
  constexpr char marker = '\x01';
  // The indices carry over because the writer leaves out no mask, component or stroke. The keys
  // "c", "s" and "p" must match those it uses.
  json[size_t(maskIndex)]["c"][size_t(comp)]["s"][size_t(stroke)]["p"].push_back(
      JsonNumberLiteral(std::string_view(&marker, 1)));
  const std::string text = JsonToUtf8(json, JsonCompact);
  const size_t at = text.find(marker);
  // With points, the text reads "0.1,0.2," before the marker, and the head stops ahead of that
  // last comma; without points it stops right after "[". Text is therefore complete before the
  // first Append too.
  fEmpty = target.Strokes[size_t(stroke)].Points.empty();
  fHead = QString::fromUtf8(text.data(), qsizetype(fEmpty ? at : at - 1));  // less the comma
  fTail = QString::fromUtf8(text.data() + at + 1, qsizetype(text.size() - at - 1));
  fStarted = true;
  return true;
}

bool TGrowingStrokeText::Append(double x, double y, double& readX, double& readY) {
  if (!fStarted) return false;
  const std::string xText = MaskNumberText(x), yText = MaskNumberText(y);
  // Read as the list is read: the text parsed as JSON, then taken as a number.
  readX = JsonNumber(ParseJson(std::string_view(xText)));
  readY = JsonNumber(ParseJson(std::string_view(yText)));
  // Checked before the head changes, so a refused point leaves the text whole; readX and readY
  // have been overwritten by then.
  if (!std::isfinite(readX) || !std::isfinite(readY)) return false;
  if (!fEmpty) fHead += u',';
  fHead += QLatin1String(xText.data(), qsizetype(xText.size()));
  fHead += u',';
  fHead += QLatin1String(yText.data(), qsizetype(yText.size()));
  fEmpty = false;
  return true;
}

TJson MaskJsonNumber(double value, double defaultValue) {
  return JsonNumberLiteral(MaskNumberText(std::isfinite(value) ? value : defaultValue));
}

double MaskJsonNum(const TJson& object, const char* name, double defaultValue) {
  const auto it = object.find(name);
  if (it == object.end() || !JsonIsNumber(*it)) return defaultValue;
  // Checked again after conversion, so callers can round, clamp or compare the result without
  // testing for NaN or infinity.
  const double value = JsonNumber(*it);
  return std::isfinite(value) ? value : defaultValue;
}
