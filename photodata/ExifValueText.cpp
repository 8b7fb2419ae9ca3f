/*
 * Picks the display text of a directory entry from a table of rules keyed by directory and tag.
 * FormatExifValue looks for the matching rule and ApplyRule runs it; the rule answers with a text,
 * or with nothing when the value does not have the form it needs. Nothing leads to the generic
 * text, as do a tag without a rule and a maker-note entry. A text that is present but empty counts
 * as an answer and is not replaced. Small templates adapt plain formatting functions to the one
 * signature that the table stores.
 */
#include "photodata/ExifValueText.h"

#include <cmath>
#include <optional>
#include <span>

#include "core/TextFold.h"
#include "photodata/ByteReaders.h"
#include "photodata/ExifTexts.h"

namespace {

// A rule's text, or nothing when the value does not fit the rule and the generic text is shown.
using TRuleText = std::optional<QString>;

// One rule: a function of its own, an enumeration of the first integer, or the first number with
// a number of decimals between a prefix and a suffix.
struct TExifRule {
  // Directory and tag form the key together, because tag numbers repeat between directories:
  // 0x0002 has one rule under GPS and another under interoperability.
  TIfdKind Ifd;
  quint16 Tag;
  // Takes precedence over the fields below; when it is set, ApplyRule looks at nothing else.
  TRuleText (*Text)(const TTagValue&) = nullptr;
  // Indexed by the code itself, starting at 0. The span does not own the names, so it must refer
  // to an array that outlives the table, as the constants below do.
  std::span<const char* const> Names = {};
  // Used only when both Text and Names are unset. A row that relies on it has to set it, since the
  // default of -1 is no usable count of decimals.
  int Decimals = -1;
  const char* Prefix = "";
  const char* Suffix = "";
};

// Enumerations; an empty name is a code without a text.
const char* const Orientations[] = {"",
                                    "Horizontal (normal)",
                                    "Mirror horizontal",
                                    "Rotate 180",
                                    "Mirror vertical",
                                    "Mirror horizontal and rotate 270 CW",
                                    "Rotate 90 CW",
                                    "Mirror horizontal and rotate 90 CW",
                                    "Rotate 270 CW"};
// Codes start at 1 here, so the empty first entry keeps each name at its own index: code 2 reads
// "inches". Removing it would shift every name by one.
const char* const ResolutionUnits[] = {"", "None", "inches", "cm"};
const char* const YCbCrPositions[] = {"", "Centered", "Co-sited"};
const char* const ExposurePrograms[] = {
    "Not defined",         "Manual",           "Program AE",
    "Aperture priority",   "Shutter priority", "Creative (slow speed)",
    "Action (high speed)", "Portrait",         "Landscape"};
const char* const SensitivityTypes[] = {"Unknown",
                                        "Standard output sensitivity",
                                        "Recommended exposure index",
                                        "ISO speed",
                                        "SOS and REI",
                                        "SOS and ISO speed",
                                        "REI and ISO speed",
                                        "SOS, REI and ISO speed"};
const char* const MeteringModes[] = {"Unknown", "Average",    "Center-weighted average",
                                     "Spot",    "Multi-spot", "Multi-segment",
                                     "Partial"};
const char* const FocalPlaneUnits[] = {"", "None", "inches", "cm", "mm", "um"};
// The empty entry at index 6 holds the place of a code without a name, so that 7 still reads
// "Trilinear"; code 6 itself gives "Unknown (6)".
const char* const SensingMethods[] = {"",
                                      "Not defined",
                                      "One-chip color area",
                                      "Two-chip color area",
                                      "Three-chip color area",
                                      "Color sequential area",
                                      "",
                                      "Trilinear",
                                      "Color sequential linear"};
// Covers codes 0 to 2 only; FileSource answers code 3 before it turns to this list.
const char* const FileSources[] = {"Other", "Film scanner", "Reflection print scanner"};
const char* const CustomRendered[] = {"Normal", "Custom"};
const char* const ExposureModes[] = {"Auto", "Manual", "Auto bracket"};
const char* const WhiteBalances[] = {"Auto", "Manual"};
const char* const SceneCaptureTypes[] = {"Standard", "Landscape", "Portrait", "Night"};
const char* const GainControls[] = {"None", "Low gain up", "High gain up", "Low gain down",
                                    "High gain down"};
// Shared by the rules of tags 0xA408 and 0xA409, so a change of wording shows in both.
const char* const NormalLowHigh[] = {"Normal", "Low", "High"};
const char* const Sharpnesses[] = {"Normal", "Soft", "Hard"};
const char* const SubjectDistanceRanges[] = {"Unknown", "Macro", "Close", "Distant"};
const char* const CompositeImages[] = {"Unknown", "Not a composite image",
                                       "General composite image",
                                       "Composite image captured while shooting"};
const char* const AltitudeRefs[] = {"Above sea level", "Below sea level"};

// Reference letters of GPS text tags.
struct TWord {
  // The word as it stands in the tag's text, compared after that text has been trimmed.
  const char* Word;
  const char* Text;
};
const TWord GpsStatusWords[] = {{"A", "Measurement in progress"},
                                {"V", "Measurement interoperability"}};
const TWord MeasureModeWords[] = {{"2", "2-dimensional measurement"},
                                  {"3", "3-dimensional measurement"}};
const TWord SpeedRefWords[] = {{"K", "km/h"}, {"M", "mph"}, {"N", "knots"}};
const TWord NorthRefWords[] = {{"T", "True north"}, {"M", "Magnetic north"}};

// The text of a reference letter; letters that match none get the generic text.
template <const auto& words, bool anyCase>
TRuleText Words(const TTagValue& value) {
  // Both template arguments are fixed in the rule table, which gives each word list a plain
  // function that fits TExifRule::Text. The measure mode compares exactly, as its words are
  // digits; the lists of letters ignore ASCII case, so "k" also gives "km/h".
  if (value.Kind != tvText) return {};
  const QString text = TrimText(value.Text);
  for (const TWord& word : words) {
    const QLatin1String w(word.Word);
    if (anyCase ? SameTextAscii(text, w) : text == w) return QLatin1String(word.Text);
  }
  return {};
}

// Rules of the first number, the first integer and a block of bytes.
template <QString (*text)(double)>
TRuleText Number(const TTagValue& value) {
  double v;
  // The failed read is the only case that falls back to the generic text. Whatever the formatter
  // returns is kept, even an empty text.
  if (!FirstNumber(value, v)) return {};
  return text(v);
}

template <QString (*text)(qint64)>
TRuleText Code(const TTagValue& value) {
  qint64 v;
  // Codes are read as integers rather than through FirstNumber, because the formatters behind this
  // template test bits or compare exact codes.
  if (!FirstInt(value, v)) return {};
  return text(v);
}

template <QString (*text)(const QByteArray&)>
TRuleText Bytes(const TTagValue& value) {
  // A formatter that returns an empty text still counts as an answer here. A user comment shorter
  // than its 8-byte prefix therefore gives no row instead of a generic dump of its bytes.
  if (value.Kind != tvBytes) return {};
  return text(value.Bytes);
}

TRuleText Date(const TTagValue& value) {
  // A date stored as anything but text gets the generic text; a text that is not shaped like a
  // date is still accepted and only trimmed.
  if (value.Kind != tvText) return {};
  return DateText(value.Text);
}

// "%d.%d.%d.%d" of exactly four integers.
TRuleText FourPartVersion(const TTagValue& value) {
  if (value.Kind != tvInt || value.Ints.size() != 4) return {};
  return QStringLiteral("%1.%2.%3.%4")
      .arg(value.Ints[0])
      .arg(value.Ints[1])
      .arg(value.Ints[2])
      .arg(value.Ints[3]);
}

// The APEX time value is the negative base-2 logarithm of the exposure time: 8 gives 2^-8 s, shown
// as "1/256 s", and -1 gives 2 s.
QString ApexShutter(double v) {
  return FormatExposure(std::pow(2.0, -v));
}

// The APEX aperture value is twice the base-2 logarithm of the f-number, hence the halved
// exponent: 5 gives 2^2.5 = 5.657, shown as "f/5.7".
QString ApexAperture(double v) {
  return QLatin1String("f/") + FormatNumber(std::pow(2.0, v / 2), 1);
}

QString SubjectDistance(double v) {
  // The limit is the largest unsigned 32-bit number, so a numerator of 0xFFFFFFFF over 1 reads as
  // infinity rather than as a distance in metres.
  if (v >= 4294967295.0) return QStringLiteral("Infinity");
  return FormatNumber(v, 2) + QLatin1String(" m");
}

QString DigitalZoom(double v) {
  // Zero is a marker and not a factor, so it must be caught before the number is formatted with
  // its "x".
  if (v == 0) return QStringLiteral("Not used");
  return FormatNumber(v, 2) + QLatin1Char('x');
}

TRuleText FileSource(const TTagValue& value) {
  if (value.Kind != tvBytes || value.Bytes.isEmpty()) return {};
  const auto first = uchar(value.Bytes[0]);
  // This code has to be tested before EnumText, whose list ends at 2 and would answer "Unknown
  // (3)".
  if (first == 3) return QStringLiteral("Digital camera");
  return EnumText(first, FileSources);
}

// Only a first byte of 1 has a text. Any other byte, like an empty block, falls back to the
// generic text and not to "Unknown (n)".
TRuleText SceneType(const TTagValue& value) {
  if (value.Kind != tvBytes || value.Bytes.isEmpty() || value.Bytes[0] != 1) return {};
  return QStringLiteral("Directly photographed");
}

// Never declines: the entry shows its size instead of its content, and a value that is not a block
// of bytes counts as 0 bytes.
TRuleText MakerNoteSize(const TTagValue& value) {
  return QStringLiteral("%1 bytes").arg(value.Kind == tvBytes ? value.Bytes.size() : 0);
}

// Adapts the return type for the table. The called function falls back to the generic text by
// itself, so this rule always has an answer.
TRuleText LensSpecification(const TTagValue& value) {
  return FormatLensSpecification(value);
}

TRuleText Degrees(const TTagValue& value) {
  QString text = DegreesText(value);
  // DegreesText reports an unfit value by an empty text. Passing that on as an answer would drop
  // the row, so it is turned into no answer and the generic text appears.
  if (text.isEmpty()) return {};
  return text;
}

// A rounded part of a time as at least two digits ("%.2d"), the sign before the digits.
QString TwoDigits(double v) {
  // The minus sign is taken off before padding so that the zeros land between sign and digit: 5
  // gives "05" and -5 gives "-05".
  QString digits = FormatNumber(std::nearbyint(v), 0);
  const bool negative = digits.startsWith(QLatin1Char('-'));
  if (negative) digits.remove(0, 1);
  return (negative ? QLatin1String("-") : QLatin1String("")) +
         digits.rightJustified(2, QLatin1Char('0'));
}

// Each part is rounded alone, with no carry: 59.5 seconds stay 60.
TRuleText GpsTime(const TTagValue& value) {
  // Both lists are checked because each part reads a numerator and a denominator at the same
  // index. The parts 12, 5 and 7 give "12:05:07".
  if (value.Kind != tvRational || value.Ints.size() < 3 || value.Dens.size() < 3) return {};
  const auto part = [&](size_t i) {
    return TwoDigits(RationalValue(value.Ints[i], value.Dens[i]));
  };
  return part(0) + QLatin1Char(':') + part(1) + QLatin1Char(':') + part(2);
}

// Exposure bias with two decimals and a sign before a positive text.
QString ExposureBias(double v) {
  return Signed(v, 2) + QLatin1String(" EV");
}

// Each pair of directory and tag appears once. A second row for the same pair would never be
// reached, because the search stops at the first match. A new row sets Text, or Names, or Decimals
// with an optional prefix and suffix.
const TExifRule Rules[] = {
    {.Ifd = ikMain, .Tag = 0x0112, .Names = Orientations},
    {.Ifd = ikMain, .Tag = 0x0128, .Names = ResolutionUnits},
    {.Ifd = ikMain, .Tag = 0x0132, .Text = Date},
    {.Ifd = ikMain, .Tag = 0x0213, .Names = YCbCrPositions},
    {.Ifd = ikMain, .Tag = 0x9C9B, .Text = Bytes<Utf16Text>},
    {.Ifd = ikMain, .Tag = 0x9C9C, .Text = Bytes<Utf16Text>},
    {.Ifd = ikMain, .Tag = 0x9C9D, .Text = Bytes<Utf16Text>},
    {.Ifd = ikMain, .Tag = 0x9C9E, .Text = Bytes<Utf16Text>},
    {.Ifd = ikMain, .Tag = 0x9C9F, .Text = Bytes<Utf16Text>},
    {.Ifd = ikMain, .Tag = 0xC612, .Text = FourPartVersion},
    {.Ifd = ikExif, .Tag = 0x829A, .Text = Number<FormatExposure>},
    {.Ifd = ikExif, .Tag = 0x829D, .Decimals = 1, .Prefix = "f/"},
    {.Ifd = ikExif, .Tag = 0x8822, .Names = ExposurePrograms},
    {.Ifd = ikExif, .Tag = 0x8830, .Names = SensitivityTypes},
    {.Ifd = ikExif, .Tag = 0x9000, .Text = Bytes<VersionText>},
    {.Ifd = ikExif, .Tag = 0x9003, .Text = Date},
    {.Ifd = ikExif, .Tag = 0x9004, .Text = Date},
    {.Ifd = ikExif, .Tag = 0x9101, .Text = Bytes<ComponentsText>},
    {.Ifd = ikExif, .Tag = 0x9201, .Text = Number<ApexShutter>},
    {.Ifd = ikExif, .Tag = 0x9202, .Text = Number<ApexAperture>},
    {.Ifd = ikExif, .Tag = 0x9203, .Decimals = 2, .Suffix = " EV"},
    {.Ifd = ikExif, .Tag = 0x9204, .Text = Number<ExposureBias>},
    {.Ifd = ikExif, .Tag = 0x9205, .Text = Number<ApexAperture>},
    {.Ifd = ikExif, .Tag = 0x9206, .Text = Number<SubjectDistance>},
    {.Ifd = ikExif, .Tag = 0x9207, .Names = MeteringModes},
    {.Ifd = ikExif, .Tag = 0x9208, .Text = Code<LightSourceText>},
    {.Ifd = ikExif, .Tag = 0x9209, .Text = Code<FlashText>},
    {.Ifd = ikExif, .Tag = 0x920A, .Decimals = 1, .Suffix = " mm"},
    {.Ifd = ikExif, .Tag = 0x927C, .Text = MakerNoteSize},
    {.Ifd = ikExif, .Tag = 0x9286, .Text = Bytes<UserCommentText>},
    {.Ifd = ikExif, .Tag = 0xA000, .Text = Bytes<VersionText>},
    {.Ifd = ikExif, .Tag = 0xA001, .Text = Code<ColorSpaceText>},
    {.Ifd = ikExif, .Tag = 0xA210, .Names = FocalPlaneUnits},
    {.Ifd = ikExif, .Tag = 0xA217, .Names = SensingMethods},
    {.Ifd = ikExif, .Tag = 0xA300, .Text = FileSource},
    {.Ifd = ikExif, .Tag = 0xA301, .Text = SceneType},
    {.Ifd = ikExif, .Tag = 0xA401, .Names = CustomRendered},
    {.Ifd = ikExif, .Tag = 0xA402, .Names = ExposureModes},
    {.Ifd = ikExif, .Tag = 0xA403, .Names = WhiteBalances},
    {.Ifd = ikExif, .Tag = 0xA404, .Text = Number<DigitalZoom>},
    {.Ifd = ikExif, .Tag = 0xA405, .Decimals = 0, .Suffix = " mm"},
    {.Ifd = ikExif, .Tag = 0xA406, .Names = SceneCaptureTypes},
    {.Ifd = ikExif, .Tag = 0xA407, .Names = GainControls},
    {.Ifd = ikExif, .Tag = 0xA408, .Names = NormalLowHigh},
    {.Ifd = ikExif, .Tag = 0xA409, .Names = NormalLowHigh},
    {.Ifd = ikExif, .Tag = 0xA40A, .Names = Sharpnesses},
    {.Ifd = ikExif, .Tag = 0xA40C, .Names = SubjectDistanceRanges},
    {.Ifd = ikExif, .Tag = 0xA432, .Text = LensSpecification},
    {.Ifd = ikExif, .Tag = 0xA460, .Names = CompositeImages},
    {.Ifd = ikGps, .Tag = 0x00, .Text = FourPartVersion},
    {.Ifd = ikGps, .Tag = 0x02, .Text = Degrees},
    {.Ifd = ikGps, .Tag = 0x04, .Text = Degrees},
    {.Ifd = ikGps, .Tag = 0x05, .Names = AltitudeRefs},
    {.Ifd = ikGps, .Tag = 0x06, .Decimals = 1, .Suffix = " m"},
    {.Ifd = ikGps, .Tag = 0x07, .Text = GpsTime},
    {.Ifd = ikGps, .Tag = 0x09, .Text = Words<GpsStatusWords, true>},
    {.Ifd = ikGps, .Tag = 0x0A, .Text = Words<MeasureModeWords, false>},
    {.Ifd = ikGps, .Tag = 0x0C, .Text = Words<SpeedRefWords, true>},
    {.Ifd = ikGps, .Tag = 0x0E, .Text = Words<NorthRefWords, true>},
    {.Ifd = ikGps, .Tag = 0x10, .Text = Words<NorthRefWords, true>},
    {.Ifd = ikGps, .Tag = 0x14, .Text = Degrees},
    {.Ifd = ikGps, .Tag = 0x16, .Text = Degrees},
    {.Ifd = ikGps, .Tag = 0x17, .Text = Words<NorthRefWords, true>},
    {.Ifd = ikGps, .Tag = 0x1B, .Text = Bytes<UserCommentText>},
    {.Ifd = ikGps, .Tag = 0x1C, .Text = Bytes<UserCommentText>},
    {.Ifd = ikGps, .Tag = 0x1D, .Text = Date},
    {.Ifd = ikInterop, .Tag = 0x0002, .Text = Bytes<VersionText>},
};

TRuleText ApplyRule(const TExifRule& rule, const TTagValue& value) {
  // The order of the tests decides which kind of rule a row is: a function first, then names, and
  // a plain number for what remains.
  if (rule.Text) return rule.Text(value);
  if (!rule.Names.empty()) {
    qint64 code;
    if (!FirstInt(value, code)) return {};
    // A code outside the names still produces "Unknown (n)". Only a value without a first integer
    // gets the generic text.
    return EnumText(code, rule.Names);
  }
  double v;
  if (!FirstNumber(value, v)) return {};
  // For tag 0x829D, with one decimal and the prefix "f/", the value 2.8 becomes "f/2.8".
  return QLatin1String(rule.Prefix) + FormatNumber(v, rule.Decimals) + QLatin1String(rule.Suffix);
}

}  // namespace

QString FormatExifValue(TIfdKind ifd, quint16 tag, const TTagValue& value) {
  // Maker-note tags have numbering of their own, so they skip the table altogether.
  if (ifd != ikMaker)
    for (const TExifRule& rule : Rules)
      if (rule.Ifd == ifd && rule.Tag == tag) {
        // The condition tests whether an answer is present, not whether its text is non-empty, so
        // an empty text is returned as it is and the entry gives no row.
        if (TRuleText text = ApplyRule(rule, value)) return *text;
        // No later row can match the same key, so a declined rule goes straight to the generic
        // text.
        break;
      }
  return GenericValueText(value);
}
