/*
 * Turns one entry of the note into display text, with the names and the value rules kept in two
 * separate tables keyed by tag number. FormatFujiValue looks for the tag's row in Rules, and that
 * row decides the path: a function of its own, a code table, or a number set between a prefix and
 * a suffix. Every path reports a value it can't use as an empty string, so an empty result is the
 * one signal the caller has to test. A tag may have a name without a rule, as 0x1000 does. Nothing
 * here changes after start-up, so the functions keep no state between calls.
 */
#include "photodata/FujiNote.h"

#include <span>

// The size 46 is repeated in the header's declaration, so a new row means changing both numbers.
// Too many rows do not compile, while too few leave value-initialised entries at the end without a
// diagnostic. The rows stand in ascending tag order. The header's extern declaration is what makes
// this const table visible to other sources.
const std::array<TTagName, 46> FujiTags = {{
    {0x0000, "Version"},
    {0x0010, "Internal Serial Number"},
    {0x1000, "Quality"},
    {0x1001, "Sharpness"},
    {0x1002, "White Balance"},
    {0x1003, "Saturation"},
    {0x1004, "Contrast"},
    {0x1005, "Color Temperature"},
    {0x100A, "White Balance Fine Tune"},
    {0x100B, "Noise Reduction"},
    {0x100E, "High ISO Noise Reduction"},
    {0x1010, "Flash Mode"},
    {0x1011, "Flash Exposure Comp"},
    {0x1020, "Macro"},
    {0x1021, "Focus Mode"},
    {0x1022, "AF Mode"},
    {0x1023, "Focus Pixel"},
    {0x1030, "Slow Sync"},
    {0x1031, "Picture Mode"},
    {0x1050, "Shutter Type"},
    {0x1100, "Auto Bracketing"},
    {0x1101, "Sequence Number"},
    {0x1103, "Drive Settings"},
    {0x1300, "Blur Warning"},
    {0x1301, "Focus Warning"},
    {0x1302, "Exposure Warning"},
    {0x1304, "GE Image Size"},
    {0x1400, "Dynamic Range"},
    {0x1401, "Film Simulation"},
    {0x1402, "Dynamic Range Setting"},
    {0x1403, "Development Dynamic Range"},
    {0x1404, "Min Focal Length"},
    {0x1405, "Max Focal Length"},
    {0x1406, "Max Aperture At Min Focal"},
    {0x1407, "Max Aperture At Max Focal"},
    {0x140B, "Auto Dynamic Range"},
    {0x1422, "Image Stabilization"},
    {0x1425, "Scene Recognition"},
    {0x1431, "Rating"},
    {0x1436, "Image Generation"},
    {0x1438, "Image Count"},
    {0x4100, "Faces Detected"},
    {0x8000, "File Source"},
    {0x8002, "Order Number"},
    {0x8003, "Frame Number"},
    {0xB211, "Parallax"},
}};

namespace {

// The codes do not follow the strength: 0x82 (-1) belongs between 2 and 3, and 0x84 (+1) between 3
// and 4. A text therefore can't be worked out from the code by arithmetic or by comparing codes.
const TCode Sharpness[] = {{0, "-4 (softest)"},
                           {1, "-3 (very soft)"},
                           {2, "-2 (soft)"},
                           {3, "0 (normal)"},
                           {4, "+2 (hard)"},
                           {5, "+3 (very hard)"},
                           {6, "+4 (hardest)"},
                           {0x82, "-1 (medium soft)"},
                           {0x84, "+1 (medium hard)"},
                           {0x8000, "Film simulation"},
                           {0xFFFF, "n/a"}};
// The Kelvin row only says that a temperature was set; the temperature itself is a different
// entry, 0x1005, with a numeric rule.
const TCode WhiteBalance[] = {{0, "Auto"},
                              {1, "Auto (white priority)"},
                              {2, "Auto (ambiance priority)"},
                              {0x100, "Daylight"},
                              {0x200, "Cloudy"},
                              {0x300, "Daylight fluorescent"},
                              {0x301, "Day white fluorescent"},
                              {0x302, "White fluorescent"},
                              {0x303, "Warm white fluorescent"},
                              {0x304, "Living room warm white fluorescent"},
                              {0x400, "Incandescent"},
                              {0x500, "Flash"},
                              {0x600, "Underwater"},
                              {0xF00, "Custom"},
                              {0xF01, "Custom 2"},
                              {0xF02, "Custom 3"},
                              {0xF03, "Custom 4"},
                              {0xF04, "Custom 5"},
                              {0xFF0, "Kelvin"}};
// One code carries both the colour strength and the black-and-white choices, so 0x300 to 0x310 are
// no saturation levels. The steps are not monotonic either: 0x80 is +1 but 0x180 is -1, and 0x3C0
// is weaker in colour than 0x4C0.
const TCode Saturation[] = {
    {0, "0 (normal)"},          {0x80, "+1 (medium high)"},   {0x100, "+2 (high)"},
    {0x180, "-1 (medium low)"}, {0x200, "-2 (low)"},          {0x300, "None (B&W)"},
    {0x301, "B&W red filter"},  {0x302, "B&W yellow filter"}, {0x303, "B&W green filter"},
    {0x310, "B&W sepia"},       {0x400, "-3 (lowest)"},       {0x4C0, "-4 (lowest)"},
    {0x3C0, "-5 (lowest)"},     {0x8000, "Film simulation"}};
// Uses the same codes as Saturation for the levels from -2 to +2, but has no black-and-white rows,
// so the two tables can't be merged.
const TCode Contrast[] = {{0, "0 (normal)"},    {0x80, "+1 (medium high)"},
                          {0x100, "+2 (high)"}, {0x180, "-1 (medium low)"},
                          {0x200, "-2 (low)"},  {0x8000, "Film simulation"}};
const TCode NoiseReduction[] = {{0x40, "Low"}, {0x80, "Normal"}, {0x100, "n/a"}};
const TCode FlashMode[] = {{0, "Auto"},
                           {1, "On"},
                           {2, "Off"},
                           {3, "Red-eye reduction"},
                           {4, "External"},
                           {0x10, "Commander"},
                           {0x8000, "Not attached"}};
// Shared by the rules for 0x1020 and 0x1030; a change to these texts shows in both rows.
const TCode OffOn[] = {{0, "Off"}, {1, "On"}};
const TCode FocusMode[] = {{0, "Auto"}, {1, "Manual"}, {0xFFFF, "Movie"}};
const TCode AfMode[] = {
    {0, "No"}, {1, "Single point"}, {0x100, "Zone"}, {0x200, "Wide / tracking"}};
// The numbering has gaps, for example at 21 and between 28 and 0x30, so the table is a list of
// pairs and not an array indexed by the code.
const TCode PictureMode[] = {{0, "Auto"},
                             {1, "Portrait"},
                             {2, "Landscape"},
                             {3, "Macro"},
                             {4, "Sports"},
                             {5, "Night scene"},
                             {6, "Program AE"},
                             {7, "Natural light"},
                             {8, "Anti-blur"},
                             {9, "Beach & snow"},
                             {10, "Sunset"},
                             {11, "Museum"},
                             {12, "Party"},
                             {13, "Flower"},
                             {14, "Text"},
                             {15, "Natural light & flash"},
                             {16, "Beach"},
                             {17, "Snow"},
                             {18, "Fireworks"},
                             {19, "Underwater"},
                             {20, "Portrait with skin correction"},
                             {22, "Panorama"},
                             {23, "Night (tripod)"},
                             {24, "Pro low-light"},
                             {25, "Pro focus"},
                             {26, "Portrait 2"},
                             {27, "Dog face detection"},
                             {28, "Cat face detection"},
                             {0x30, "HDR"},
                             {0x40, "Advanced filter"},
                             {0x100, "Aperture-priority AE"},
                             {0x200, "Shutter speed priority AE"},
                             {0x300, "Manual"}};
const TCode ShutterType[] = {{0, "Mechanical"},
                             {1, "Electronic"},
                             {2, "Electronic (long shutter speed)"},
                             {3, "Electronic front curtain"}};
const TCode AutoBracketing[] = {{0, "Off"}, {1, "On"}, {2, "No flash & flash"}};
const TCode BlurWarning[] = {{0, "None"}, {1, "Blur warning"}};
const TCode FocusWarning[] = {{0, "Good"}, {1, "Out of focus"}};
const TCode ExposureWarning[] = {{0, "Good"}, {1, "Bad exposure"}};
const TCode DynamicRange[] = {{1, "Standard"}, {3, "Wide"}};
// The high byte mostly selects the family and the low byte a variant: 0x500 and 0x501 are the Std
// and Hi forms of one film. Both bytes must match, as a variant without a row must not borrow its
// family's name.
const TCode FilmSimulation[] = {{0, "Provia (standard)"},
                                {0x100, "Studio portrait"},
                                {0x110, "Studio portrait, enhanced saturation"},
                                {0x120, "Astia (soft)"},
                                {0x130, "Studio portrait, increased sharpness"},
                                {0x200, "Fujichrome"},
                                {0x300, "Studio portrait Ex"},
                                {0x400, "Velvia (vivid)"},
                                {0x500, "Pro Neg. Std"},
                                {0x501, "Pro Neg. Hi"},
                                {0x600, "Classic Chrome"},
                                {0x700, "Eterna"},
                                {0x800, "Classic Neg."},
                                {0x900, "Eterna Bleach Bypass"},
                                {0xA00, "Nostalgic Neg."},
                                {0xB00, "Reala Ace"}};
// The code 1 (Manual) says how the range was chosen and not how wide it is; the percentage of a
// developed picture comes from 0x1403.
const TCode DynamicRangeSetting[] = {{0, "Auto"},
                                     {1, "Manual"},
                                     {0x100, "Standard (100%)"},
                                     {0x200, "Wide 1 (230%)"},
                                     {0x201, "Wide 2 (400%)"},
                                     {0x8000, "Film simulation"}};
const TCode ImageGeneration[] = {{0, "Original image"}, {1, "Re-developed from RAW"}};

// This note's numbers are rationals or integers; a FLOAT or DOUBLE value gets the generic text.
bool FirstRationalOrInt(const TTagValue& value, double& result) {
  // The result is set on this refusal too, because callers pass an uninitialised double.
  if (value.Kind == tvFloat) {
    result = 0;
    return false;
  }
  return FirstNumber(value, result);
}

// One rule: codes of the first integer, a function of its own, or the first number with a number
// of decimals between a prefix and a suffix.
struct TFujiRule {
  // Rows name their members with designated initialisers, which must follow the declaration order
  // here; members left out take these defaults. If a row set more than one kind of rule, Text
  // would win over Codes and Codes over Decimals.
  quint16 Tag;
  // A view of one of the static tables above, with the length taken from the array. It owns
  // nothing, so the table must live as long as the rule.
  std::span<const TCode> Codes = {};
  QString (*Text)(const TTagValue&) = nullptr;
  // Read only when a row has neither Text nor Codes. Such a row has to set it, or -1 would reach
  // FormatNumber as the number of decimals.
  int Decimals = -1;
  const char* Prefix = "";
  const char* Suffix = "";
};

// Both numbers are in twentieths of a step: the pair -40, 30 means red -2 and blue 1.5. The cast
// to double comes before the division, as integer division would turn 30 / 20 into 1.
QString FineTune(const TTagValue& v) {
  // Both numbers are needed, so an entry with a single integer is refused as a whole and the index
  // 1 below stays within the list.
  if (v.Kind != tvInt || v.Ints.size() < 2) return {};
  return QLatin1String("Red ") + FormatNumber(double(v.Ints[0]) / 20, 2) +
         QLatin1String(", Blue ") + FormatNumber(double(v.Ints[1]) / 20, 2);
}

// The sign goes by the value before rounding: 1/1000 shows as +0 EV.
QString FlashCompensation(const TTagValue& v) {
  // Only the plus sign is added here, as a negative number brings its own minus: 2/3 gives +0.67
  // EV, -2/3 gives -0.67 EV, and an exact 0 has no sign.
  double n;
  if (!FirstRationalOrInt(v, n)) return {};
  return (n > 0 ? QLatin1String("+") : QLatin1String("")) + FormatNumber(n, 2) +
         QLatin1String(" EV");
}

// The first two integers are the pair shown; further ones are ignored, and fewer than two give the
// empty text.
QString FocusPixel(const TTagValue& v) {
  if (v.Kind != tvInt || v.Ints.size() < 2) return {};
  return QString::number(v.Ints[0]) + QLatin1String(", ") + QString::number(v.Ints[1]);
}

// Reads an integer, as the code tables do, instead of going through the number path with its
// decimals: 400 becomes 400%.
QString DevelopmentRange(const TTagValue& v) {
  qint64 n;
  if (!FirstInt(v, n)) return {};
  return QString::number(n) + QLatin1Char('%');
}

// Searched from the top, and the first row with the tag ends the search, so a second row for the
// same tag would have no effect. The aperture rows use a prefix and the focal lengths a suffix:
// 2.8 is shown as f/2.8 and 18.5 as 18.5 mm.
const TFujiRule Rules[] = {
    {.Tag = 0x1001, .Codes = Sharpness},
    {.Tag = 0x1002, .Codes = WhiteBalance},
    {.Tag = 0x1003, .Codes = Saturation},
    {.Tag = 0x1004, .Codes = Contrast},
    {.Tag = 0x1005, .Decimals = 0, .Suffix = " K"},
    {.Tag = 0x100A, .Text = FineTune},
    {.Tag = 0x100B, .Codes = NoiseReduction},
    {.Tag = 0x1010, .Codes = FlashMode},
    {.Tag = 0x1011, .Text = FlashCompensation},
    {.Tag = 0x1020, .Codes = OffOn},
    {.Tag = 0x1021, .Codes = FocusMode},
    {.Tag = 0x1022, .Codes = AfMode},
    {.Tag = 0x1023, .Text = FocusPixel},
    {.Tag = 0x1030, .Codes = OffOn},
    {.Tag = 0x1031, .Codes = PictureMode},
    {.Tag = 0x1050, .Codes = ShutterType},
    {.Tag = 0x1100, .Codes = AutoBracketing},
    {.Tag = 0x1300, .Codes = BlurWarning},
    {.Tag = 0x1301, .Codes = FocusWarning},
    {.Tag = 0x1302, .Codes = ExposureWarning},
    {.Tag = 0x1400, .Codes = DynamicRange},
    {.Tag = 0x1401, .Codes = FilmSimulation},
    {.Tag = 0x1402, .Codes = DynamicRangeSetting},
    {.Tag = 0x1403, .Text = DevelopmentRange},
    {.Tag = 0x1404, .Decimals = 1, .Suffix = " mm"},
    {.Tag = 0x1405, .Decimals = 1, .Suffix = " mm"},
    {.Tag = 0x1406, .Decimals = 1, .Prefix = "f/"},
    {.Tag = 0x1407, .Decimals = 1, .Prefix = "f/"},
    {.Tag = 0x1436, .Codes = ImageGeneration},
};

}  // namespace

QString FujiTagName(quint16 tag) {
  return LookUp(FujiTags, tag);
}

QString FormatFujiValue(quint16 tag, const TTagValue& value) {
  for (const TFujiRule& rule : Rules) {
    // Past this test the row is final: each branch below returns, and a value that doesn't fit is
    // not offered to later rows.
    if (rule.Tag != tag) continue;
    if (rule.Text) return rule.Text(value);
    if (!rule.Codes.empty()) {
      qint64 code;
      // Only the first integer counts, even if the entry holds several. An entry without one gives
      // the empty text, which is different from an integer whose code has no row.
      return FirstInt(value, code) ? CodeText(code, rule.Codes) : QString();
    }
    double n;
    if (!FirstRationalOrInt(value, n)) return {};
    // Prefix and Suffix default to empty strings, so a row needs to set only the one it uses: 5600
    // under tag 0x1005 becomes 5600 K.
    return QLatin1String(rule.Prefix) + FormatNumber(n, rule.Decimals) + QLatin1String(rule.Suffix);
  }
  // Reached for tags without a rule, including those that FujiTagName can name.
  return {};
}
