/*
 * Names the entries of a Nikon maker note and turns their values into display text.
 * FormatNikonValue finds the rule for a tag, checks the value's kind and count against it, then
 * looks the first integer up among codes or calls the rule's text function. Those functions index
 * the value without checks of their own, so the counts in the rule are what keeps them in range.
 * An empty result means that no special text applies.
 */
#include "photodata/NikonNote.h"

#include <limits>
#include <span>

#include "photodata/ExifValueText.h"

// Rows stand in ascending tag order. Names are not unique: 0x001D and 0x00A0 both give "Serial
// Number", so a row's name does not tell which tag it came from. The array size has to change with
// the number of rows, since missing ones would be filled with zeros.
const std::array<TTagName, 72> NikonTags = {{
    {0x0001, "Maker Note Version"},
    {0x0002, "ISO"},
    {0x0003, "Color Mode"},
    {0x0004, "Quality"},
    {0x0005, "White Balance"},
    {0x0006, "Sharpness"},
    {0x0007, "Focus Mode"},
    {0x0008, "Flash Setting"},
    {0x0009, "Flash Type"},
    {0x000B, "White Balance Fine Tune"},
    {0x000C, "White Balance RB Levels"},
    {0x000F, "ISO Selection"},
    {0x0012, "Flash Exposure Comp"},
    {0x0013, "ISO Setting"},
    {0x0016, "Image Boundary"},
    {0x001A, "Image Processing"},
    {0x001B, "Crop Hi Speed"},
    {0x001D, "Serial Number"},
    {0x001E, "Color Space"},
    {0x0022, "Active D-Lighting"},
    {0x0023, "Picture Control Data"},
    {0x0024, "World Time"},
    {0x0025, "ISO Info"},
    {0x002A, "Vignette Control"},
    {0x002B, "Distort Info"},
    {0x0080, "Image Adjustment"},
    {0x0081, "Tone Comp"},
    {0x0082, "Auxiliary Lens"},
    {0x0083, "Lens Type"},
    {0x0084, "Lens"},
    {0x0085, "Manual Focus Distance"},
    {0x0086, "Digital Zoom"},
    {0x0087, "Flash Mode"},
    {0x0088, "AF Info"},
    {0x0089, "Shooting Mode"},
    {0x008A, "Auto Bracket Release"},
    {0x008B, "Lens F Stops"},
    {0x008C, "Contrast Curve"},
    {0x008D, "Color Hue"},
    {0x008F, "Scene Mode"},
    {0x0090, "Light Source"},
    {0x0091, "Shot Info"},
    {0x0092, "Hue Adjustment"},
    {0x0093, "NEF Compression"},
    {0x0094, "Saturation"},
    {0x0095, "Noise Reduction"},
    {0x0096, "NEF Linearization Table"},
    {0x0097, "Color Balance"},
    {0x0098, "Lens Data"},
    {0x0099, "Raw Image Center"},
    {0x009A, "Sensor Pixel Size"},
    {0x009C, "Scene Assist"},
    {0x009E, "Retouch History"},
    {0x00A0, "Serial Number"},
    {0x00A2, "Image Data Size"},
    {0x00A5, "Image Count"},
    {0x00A6, "Deleted Image Count"},
    {0x00A7, "Shutter Count"},
    {0x00A8, "Flash Info"},
    {0x00A9, "Image Optimization"},
    {0x00AA, "Saturation"},
    {0x00AB, "Vari Program"},
    {0x00AC, "Image Stabilization"},
    {0x00AD, "AF Response"},
    {0x00B0, "Multi Exposure"},
    {0x00B1, "High ISO Noise Reduction"},
    {0x00B3, "Toning Effect"},
    {0x00B6, "Power Up Time"},
    {0x00B7, "AF Info 2"},
    {0x00B8, "File Info"},
    {0x00B9, "AF Tune"},
    {0x00BB, "Retouch Info"},
}};

// Indexed by bit number: entry 0 names bit 0 of the lens flags, entry 7 names bit 7.
const std::array<const char*, 8> LensTypeNames = {"MF", "D", "G", "VR", "1", "FT-1", "E", "AF-P"};

namespace {

// For rules whose function reads only the leading values and ignores the rest.
constexpr size_t AnyCount = std::numeric_limits<size_t>::max();

const TCode ColorSpaces[] = {{1, "sRGB"}, {2, "Adobe RGB"}};
// The codes have gaps, so they are matched by value, not used as an index. Auto is 65535, the
// unsigned reading of the 16 bits, not -1.
const TCode ActiveDLighting[] = {{0, "Off"},  {1, "Low"},        {3, "Normal"},
                                 {5, "High"}, {7, "Extra high"}, {0xFFFF, "Auto"}};
const TCode VignetteControl[] = {{0, "Off"}, {1, "Low"}, {3, "Normal"}, {5, "High"}};
const TCode FlashModes[] = {{0, "Did not fire"},    {1, "Fired"},
                            {7, "Fired, external"}, {8, "Fired, commander mode"},
                            {9, "Fired, TTL mode"}, {18, "LED light"}};
const TCode NefCompressions[] = {{1, "Lossy (type 1)"},
                                 {2, "Uncompressed"},
                                 {3, "Lossless"},
                                 {4, "Lossy (type 2)"},
                                 {5, "Striped packed 12-bit"},
                                 {6, "Uncompressed (reduced to 12-bit)"},
                                 {7, "Unpacked 12-bit"},
                                 {8, "Small"},
                                 {9, "Packed 12-bit"},
                                 {10, "Packed 14-bit"},
                                 {13, "High efficiency"},
                                 {14, "High efficiency*"}};
const TCode HighIsoNoiseReductions[] = {{0, "Off"},        {1, "Minimal"}, {2, "Low"},
                                        {3, "Medium low"}, {4, "Normal"},  {5, "Medium high"},
                                        {6, "High"}};

// A rule applies when the value has the kind and a count from MinCount to MaxCount (bytes for
// tvBytes, values otherwise); it then translates the first integer by Codes or calls Text.
struct TNikonRule {
  quint16 Tag;
  TTagValueKind Kind;
  size_t MinCount;
  size_t MaxCount;
  std::span<const TCode> Codes = {};
  // Takes precedence over Codes when set. The byte order matters only to functions that decode raw
  // bytes.
  QString (*Text)(const TTagValue&, bool bigEndian) = nullptr;
};

// Index i must lie within both Ints and Dens; ValueCount reports the shorter of the two, so a
// rule's MinCount covers this.
double Ratio(const TTagValue& v, size_t i) {
  return RationalValue(v.Ints[i], v.Dens[i]);
}

// The second value when there are two or more (the first is often 0), else the first.
QString IsoText(const TTagValue& v, bool) {
  // The values 0, 400 give "400"; a lone 200 gives "200".
  return QString::number(v.Ints.size() >= 2 ? v.Ints[1] : v.Ints[0]);
}

QString FirstDecimal(const TTagValue& v, bool) {
  return QString::number(v.Ints[0]);
}

QString RbLevels(const TTagValue& v, bool) {
  return QLatin1String("R ") + FormatNumber(Ratio(v, 0), 3) + QLatin1String(", B ") +
         FormatNumber(Ratio(v, 1), 3);
}

// Flag values beyond 32 bits are damaged: they get the generic text.
QString LensType(const TTagValue& v, bool) {
  const qint64 flags = v.Ints[0];
  // Checked before the cast, which would drop the high bits: 0x100000001 would turn into 1 and
  // pass for "MF".
  if (flags < std::numeric_limits<qint32>::min() || flags > std::numeric_limits<qint32>::max())
    return {};
  return LensTypeText(qint32(flags));
}

QString Lens(const TTagValue& v, bool) {
  // The four rationals have the layout of the EXIF lens specification, tag 0xA432, so its
  // formatter serves here too.
  return FormatExifValue(ikExif, 0xA432, v);
}

QString FocusDistance(const TTagValue& v, bool) {
  return FormatNumber(Ratio(v, 0), 2) + QLatin1String(" m");
}

QString DigitalZoom(const TTagValue& v, bool) {
  return FormatNumber(Ratio(v, 0), 2) + QLatin1Char('x');
}

QString RawImageCenter(const TTagValue& v, bool) {
  return QString::number(v.Ints[0]) + QLatin1String(", ") + QString::number(v.Ints[1]);
}

QString SensorPixelSize(const TTagValue& v, bool) {
  return FormatNumber(Ratio(v, 0), 2) + QStringLiteral(" \u00d7 ") + FormatNumber(Ratio(v, 1), 2) +
         QStringLiteral(" \u00b5m");
}

QString MakerNoteVersion(const TTagValue& v, bool) {
  return NikonVersionText(v.Bytes);
}

// Year (16 bits in the note's byte order), month, day, hour, minute, second; byte 7 unused.
QString PowerUpTime(const TTagValue& v, bool bigEndian) {
  // Unsigned, so that bytes above 127 do not turn negative in the shifts. The rule admits exactly
  // 8 bytes, which keeps every index here in range.
  const auto* b = reinterpret_cast<const uchar*>(v.Bytes.constData());
  // The bytes 07 E8 in a big-endian note give 7 * 256 + 232 = 2024; a little-endian note stores
  // the same year as E8 07.
  const int year = bigEndian ? (b[0] << 8) | b[1] : (b[1] << 8) | b[0];
  // Also catches a wrong byte order: 2024 read the other way round is 0xE807 = 59399.
  if (year < 1990 || year > 2100) return {};
  return QStringLiteral("%1-%2-%3 %4:%5:%6")
      .arg(year)
      .arg(b[2], 2, 10, QLatin1Char('0'))
      .arg(b[3], 2, 10, QLatin1Char('0'))
      .arg(b[4], 2, 10, QLatin1Char('0'))
      .arg(b[5], 2, 10, QLatin1Char('0'))
      .arg(b[6], 2, 10, QLatin1Char('0'));
}

// The first row of a tag decides, so a second row for the same tag would never be reached. Each
// MinCount is at least 1, and it must cover the highest index the row's function reads. Rows
// without a function must be tvInt, because their codes are looked up with Ints[0].
const TNikonRule Rules[] = {
    {0x0001, tvBytes, 4, 4, {}, MakerNoteVersion},
    {0x0002, tvInt, 1, AnyCount, {}, IsoText},
    {0x000B, tvInt, 1, AnyCount, {}, FirstDecimal},
    {0x000C, tvRational, 2, AnyCount, {}, RbLevels},
    {0x0013, tvInt, 1, AnyCount, {}, IsoText},
    {0x001E, tvInt, 1, 1, ColorSpaces},
    {0x0022, tvInt, 1, 1, ActiveDLighting},
    {0x002A, tvInt, 1, 1, VignetteControl},
    {0x0083, tvInt, 1, 1, {}, LensType},
    {0x0084, tvRational, 4, 4, {}, Lens},
    {0x0085, tvRational, 1, 1, {}, FocusDistance},
    {0x0086, tvRational, 1, 1, {}, DigitalZoom},
    {0x0087, tvInt, 1, 1, FlashModes},
    {0x0093, tvInt, 1, 1, NefCompressions},
    {0x0099, tvInt, 2, 2, {}, RawImageCenter},
    {0x009A, tvRational, 2, 2, {}, SensorPixelSize},
    {0x00B1, tvInt, 1, 1, HighIsoNoiseReductions},
    {0x00B6, tvBytes, 8, 8, {}, PowerUpTime},
};

size_t ValueCount(const TTagValue& v) {
  switch (v.Kind) {
    case tvBytes:
      return size_t(v.Bytes.size());
    case tvFloat:
      return v.Floats.size();
    case tvRational:
      // A ratio needs both its parts, so an unpaired numerator or denominator does not count.
      return std::min(v.Ints.size(), v.Dens.size());
    default:
      return v.Ints.size();
  }
}

}  // namespace

QString NikonTagName(quint16 tag) {
  return LookUp(NikonTags, tag);
}

bool NikonTagIgnored(quint16 tag) {
  return tag == 0x0011;
}

QString FormatNikonValue(quint16 tag, const TTagValue& value, bool bigEndian) {
  for (const TNikonRule& rule : Rules) {
    if (rule.Tag != tag) continue;
    const size_t count = ValueCount(value);
    // A mismatch ends the search with no text: a colour space entry with two integers is not
    // translated, though its first might be a known code.
    if (value.Kind != rule.Kind || count < rule.MinCount || count > rule.MaxCount) return {};
    if (rule.Text) return rule.Text(value, bigEndian);
    // Present because the count check has passed and the rules with codes take integers only.
    return CodeText(value.Ints[0], rule.Codes);
  }
  return {};
}

QString LensTypeText(qint32 flags) {
  QString text;
  for (int bit = 0; bit < 8; ++bit) {
    // Flags of 6 have bits 1 and 2 set and give "D, G". Bits above 7 are ignored, so 256 gives
    // "AF" just as 0 does.
    if (!(flags & (1 << bit))) continue;
    if (!text.isEmpty()) text += QLatin1String(", ");
    text += QLatin1String(LensTypeNames[size_t(bit)]);
  }
  return text.isEmpty() ? QStringLiteral("AF") : text;
}

QString NikonVersionText(const QByteArray& bytes) {
  QString text = AsciiDigits(bytes);
  // The digits "0210" become "02.10" and then "2.10". Text of another length, or not starting with
  // a digit, is returned as it is.
  if (text.size() == 4 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9')) {
    text = text.left(2) + QLatin1Char('.') + text.right(2);
    // Removes one zero at most, so "0012" keeps a digit before the point and gives "0.12".
    if (text.startsWith(QLatin1Char('0'))) text.remove(0, 1);
  }
  return text;
}
