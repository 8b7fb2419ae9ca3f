/*
 * Translates the tag numbers of EXIF directories into readable names and tells which tags a caller
 * should pass over. The directory kind selects the table, because the same number means different
 * things in different directories: 0x0001 is "GPS Latitude Ref" in one and "Interoperability
 * Index" in another. The name lookup does not consult the ignore ranges, so a caller has to ask
 * both questions itself. A tag without a name yields an empty string, for which UnnamedTagName can
 * supply a label. The tables are constant, so the calls may come in any order.
 */
#include "photodata/ExifTags.h"

#include <algorithm>

// The array size is written out and must grow with each added row: too many rows do not compile,
// while too few leave blank entries at the end. No row here falls into a MainIgnored range.
const std::array<TTagName, 26> MainTags = {{
    {0x010E, "Image Description"},
    {0x010F, "Make"},
    {0x0110, "Model"},
    {0x0112, "Orientation"},
    {0x011A, "X Resolution"},
    {0x011B, "Y Resolution"},
    {0x0128, "Resolution Unit"},
    {0x012D, "Transfer Function"},
    {0x0131, "Software"},
    {0x0132, "Modify Date"},
    {0x013B, "Artist"},
    {0x013E, "White Point"},
    {0x013F, "Primary Chromaticities"},
    {0x0211, "YCbCr Coefficients"},
    {0x0213, "YCbCr Positioning"},
    {0x0214, "Reference Black White"},
    {0x8298, "Copyright"},
    {0x9C9B, "XP Title"},
    {0x9C9C, "XP Comment"},
    {0x9C9D, "XP Author"},
    {0x9C9E, "XP Keywords"},
    {0x9C9F, "XP Subject"},
    {0xC612, "DNG Version"},
    {0xC614, "Unique Camera Model"},
    {0xC62F, "Camera Serial Number"},
    {0xC4A5, "Print Image Matching"},
}};

// Rows need not be sorted, as the last ones show: 0x882A and 0x0100 follow 0xA500. A binary search
// would therefore miss entries. 0x0100 and 0x0101 are named here, although the same numbers are
// ignored in the main directory.
const std::array<TTagName, 81> ExifTags = {{
    {0x829A, "Exposure Time"},
    {0x829D, "F Number"},
    {0x8822, "Exposure Program"},
    {0x8824, "Spectral Sensitivity"},
    {0x8827, "ISO"},
    {0x8828, "OECF"},
    {0x8830, "Sensitivity Type"},
    {0x8831, "Standard Output Sensitivity"},
    {0x8832, "Recommended Exposure Index"},
    {0x8833, "ISO Speed"},
    {0x8834, "ISO Speed Latitude yyy"},
    {0x8835, "ISO Speed Latitude zzz"},
    {0x9000, "Exif Version"},
    {0x9003, "Date/Time Original"},
    {0x9004, "Create Date"},
    {0x9010, "Offset Time"},
    {0x9011, "Offset Time Original"},
    {0x9012, "Offset Time Digitized"},
    {0x9101, "Components Configuration"},
    {0x9102, "Compressed Bits Per Pixel"},
    {0x9201, "Shutter Speed Value"},
    {0x9202, "Aperture Value"},
    {0x9203, "Brightness Value"},
    {0x9204, "Exposure Compensation"},
    {0x9205, "Max Aperture Value"},
    {0x9206, "Subject Distance"},
    {0x9207, "Metering Mode"},
    {0x9208, "Light Source"},
    {0x9209, "Flash"},
    {0x920A, "Focal Length"},
    {0x9214, "Subject Area"},
    {0x927C, "Maker Note"},
    {0x9286, "User Comment"},
    {0x9290, "Sub Sec Time"},
    {0x9291, "Sub Sec Time Original"},
    {0x9292, "Sub Sec Time Digitized"},
    {0xA000, "Flashpix Version"},
    {0xA001, "Color Space"},
    {0xA002, "Pixel X Dimension"},
    {0xA003, "Pixel Y Dimension"},
    {0xA004, "Related Sound File"},
    {0xA20B, "Flash Energy"},
    {0xA20C, "Spatial Frequency Response"},
    {0xA20E, "Focal Plane X Resolution"},
    {0xA20F, "Focal Plane Y Resolution"},
    {0xA210, "Focal Plane Resolution Unit"},
    {0xA214, "Subject Location"},
    {0xA215, "Exposure Index"},
    {0xA217, "Sensing Method"},
    {0xA300, "File Source"},
    {0xA301, "Scene Type"},
    {0xA302, "CFA Pattern"},
    {0xA401, "Custom Rendered"},
    {0xA402, "Exposure Mode"},
    {0xA403, "White Balance"},
    {0xA404, "Digital Zoom Ratio"},
    {0xA405, "Focal Length In 35mm Format"},
    {0xA406, "Scene Capture Type"},
    {0xA407, "Gain Control"},
    {0xA408, "Contrast"},
    {0xA409, "Saturation"},
    {0xA40A, "Sharpness"},
    {0xA40B, "Device Setting Description"},
    {0xA40C, "Subject Distance Range"},
    {0xA420, "Image Unique ID"},
    {0xA430, "Camera Owner Name"},
    {0xA431, "Body Serial Number"},
    {0xA432, "Lens Specification"},
    {0xA433, "Lens Make"},
    {0xA434, "Lens Model"},
    {0xA435, "Lens Serial Number"},
    {0xA460, "Composite Image"},
    {0xA461, "Source Images Count"},
    {0xA500, "Gamma"},
    {0x882A, "Time Zone Offset"},
    {0x0100, "Image Width"},
    {0x0101, "Image Height"},
    {0x9400, "Ambient Temperature"},
    {0x9401, "Humidity"},
    {0x9402, "Pressure"},
    {0x9404, "Water Depth"},
}};

// The rows run without a gap from 0x00 to 0x1F, yet they are found by comparing tags, not by
// position.
const std::array<TTagName, 32> GpsTags = {{
    {0x00, "GPS Version ID"},        {0x01, "GPS Latitude Ref"},
    {0x02, "GPS Latitude"},          {0x03, "GPS Longitude Ref"},
    {0x04, "GPS Longitude"},         {0x05, "GPS Altitude Ref"},
    {0x06, "GPS Altitude"},          {0x07, "GPS Time Stamp"},
    {0x08, "GPS Satellites"},        {0x09, "GPS Status"},
    {0x0A, "GPS Measure Mode"},      {0x0B, "GPS DOP"},
    {0x0C, "GPS Speed Ref"},         {0x0D, "GPS Speed"},
    {0x0E, "GPS Track Ref"},         {0x0F, "GPS Track"},
    {0x10, "GPS Img Direction Ref"}, {0x11, "GPS Img Direction"},
    {0x12, "GPS Map Datum"},         {0x13, "GPS Dest Latitude Ref"},
    {0x14, "GPS Dest Latitude"},     {0x15, "GPS Dest Longitude Ref"},
    {0x16, "GPS Dest Longitude"},    {0x17, "GPS Dest Bearing Ref"},
    {0x18, "GPS Dest Bearing"},      {0x19, "GPS Dest Distance Ref"},
    {0x1A, "GPS Dest Distance"},     {0x1B, "GPS Processing Method"},
    {0x1C, "GPS Area Information"},  {0x1D, "GPS Date Stamp"},
    {0x1E, "GPS Differential"},      {0x1F, "GPS Horizontal Positioning Error"},
}};

// Both numbers also exist in GpsTags, so a wrong directory kind gives a plausible but wrong name
// instead of an empty one.
const std::array<TTagName, 2> InteropTags = {{
    {0x0001, "Interoperability Index"},
    {0x0002, "Interoperability Version"},
}};

namespace {

// Both ends are included; a single tag is written with First equal to Last.
struct TTagRange {
  quint16 First;
  quint16 Last;
};

// IFD0 entries that describe the image data, point to other directories or hold blocks read
// elsewhere (XMP, IPTC, Photoshop resources, ICC profile).
const TTagRange MainIgnored[] = {
    {0x00FE, 0x0103}, {0x0106, 0x0106}, {0x0111, 0x0111}, {0x0115, 0x0117}, {0x011C, 0x011C},
    {0x0142, 0x0145}, {0x014A, 0x014A}, {0x0153, 0x0153}, {0x0201, 0x0202}, {0x0212, 0x0212},
    {0x02BC, 0x02BC}, {0x83BB, 0x83BB}, {0x8649, 0x8649}, {0x8769, 0x8769}, {0x8773, 0x8773},
    {0x8825, 0x8825}, {0x9003, 0x9003}, {0x9216, 0x9216},
};

// 0xA005 is the pointer to the interoperability directory; the other three hold tables of values.
// Those three still have rows in ExifTags, so ExifTagName answers for them even though they are
// ignored.
const TTagRange ExifIgnored[] = {
    {0x8828, 0x8828}, {0xA005, 0xA005}, {0xA20C, 0xA20C}, {0xA302, 0xA302}};

// Ranges may stand in any order. With {0x00FE, 0x0103}, tag 0x0103 matches and 0x0104 does not.
bool InRanges(std::span<const TTagRange> ranges, quint16 tag) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [tag](const TTagRange& r) { return tag >= r.First && tag <= r.Last; });
}

}  // namespace

// Walks the table from the start, so the first of two rows with the same tag would win. An unknown
// tag gives a null string, which callers can test with isEmpty.
QString LookUp(std::span<const TTagName> table, quint16 tag) {
  for (const TTagName& row : table)
    if (row.Tag == tag) return QLatin1String(row.Name);
  return {};
}

bool ExifTagIgnored(TIfdKind ifd, quint16 tag) {
  switch (ifd) {
    case ikMain:
      return InRanges(MainIgnored, tag);
    case ikExif:
      return InRanges(ExifIgnored, tag);
    // GPS, interoperability and maker note tags are never ignored, and a directory kind added
    // later lands here too.
    default:
      return false;
  }
}

QString ExifTagName(TIfdKind ifd, quint16 tag) {
  switch (ifd) {
    case ikMain:
      return LookUp(MainTags, tag);
    case ikExif:
      return LookUp(ExifTags, tag);
    case ikGps:
      return LookUp(GpsTags, tag);
    case ikInterop:
      return LookUp(InteropTags, tag);
    // Maker note numbers mean something different for each camera maker, so no common table could
    // name them. Listing the kind instead of using a default lets a compiler warn when a new kind
    // is not handled.
    case ikMaker:
      break;
  }
  return {};
}

QString UnnamedTagName(TIfdKind ifd, quint16 tag) {
  // Pads to four digits, so tag 0x2A in the GPS directory becomes "GPS Tag 0x002A" and 0xC4A6 in
  // the main one "Tag 0xC4A6". Only the digits are upper-cased; the prefix is added afterwards,
  // which keeps its "x" small.
  const QString hex = QStringLiteral("%1").arg(tag, 4, 16, QLatin1Char('0')).toUpper();
  return (ifd == ikGps ? QLatin1String("GPS Tag 0x") : QLatin1String("Tag 0x")) + hex;
}
