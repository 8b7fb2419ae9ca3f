/*
 * Builds a little-endian EXIF block in memory. FillExifIfds distributes the photo's data over two
 * directories, IFD0 and the Exif IFD, as the metadata level allows. Each TIfd collects entries
 * whose values are already encoded as bytes and lays them out in Serialize. Offsets count from the
 * start of the TIFF header, so each directory must be told where it starts, and BuildExifBlock
 * needs IFD0's final size before it can place the Exif IFD behind it.
 */
#include "export/ExifWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/LinearImage.h"

namespace {

// Tags written by FillExifIfds and BuildExifBlock.
enum : std::uint16_t {
  TagMake = 0x010F,
  TagModel = 0x0110,
  TagOrientation = 0x0112,
  TagSoftware = 0x0131,
  TagDateTime = 0x0132,
  TagArtist = 0x013B,
  TagCopyright = 0x8298,
  TagExposureTime = 0x829A,
  TagFNumber = 0x829D,
  TagExifIfd = 0x8769,
  TagIsoSpeed = 0x8827,
  TagExifVersion = 0x9000,
  TagDateTimeOriginal = 0x9003,
  TagDateTimeDigitized = 0x9004,
  TagFocalLength = 0x920A,
  TagColorSpace = 0xA001,
  TagPixelXDimension = 0xA002,
  TagPixelYDimension = 0xA003,
  TagLensModel = 0xA434,
};

constexpr std::uint16_t ColorSpaceSrgb = 1;
constexpr std::uint16_t ColorSpaceUncalibrated = 0xFFFF;
// Times 100 this is 4000000000, which still fits an unsigned 32-bit numerator.
constexpr double MaxRational = 40000000;

// Writes through PutBytes instead of copying memory, so the result does not depend on the host's
// byte order.
template <class T>
QByteArray LittleEndian(std::span<const T> values) {
  QByteArray bytes(qsizetype(values.size() * sizeof(T)), '\0');
  for (size_t i = 0; i < values.size(); ++i)
    PutBytes(bytes, qsizetype(i * sizeof(T)), values[i], int(sizeof(T)));
  return bytes;
}

void AddRationalOf(TIfd& ifd, std::uint16_t tag, double value) {
  std::uint32_t numerator = 0, denominator = 1;
  ToRational(value, numerator, denominator);
  ifd.AddRational(tag, numerator, denominator);
}

void AddTextIfAny(TIfd& ifd, std::uint16_t tag, const QString& text) {
  if (!text.isEmpty()) ifd.AddAscii(tag, text);
}

}  // namespace

void TIfd::Add(std::uint16_t tag, std::uint16_t type, std::uint32_t count, QByteArray data) {
  TIfdEntry entry{tag, type, count, std::move(data)};
  // A tag occurs once per directory: adding it again replaces its type, count and data.
  const auto known = std::find_if(fEntries.begin(), fEntries.end(),
                                  [&](const TIfdEntry& e) { return e.Tag == tag; });
  if (known != fEntries.end())
    *known = std::move(entry);
  else
    fEntries.push_back(std::move(entry));
}

void TIfd::AddAscii(std::uint16_t tag, const QString& text) {
  QByteArray bytes = text.toUtf8();
  // The terminator belongs to the value and is counted: "ab" is stored with count 3. The count is
  // in UTF-8 bytes, not characters.
  bytes.append('\0');
  const auto count = std::uint32_t(bytes.size());
  Add(tag, ftAscii, count, std::move(bytes));
}

void TIfd::AddShort(std::uint16_t tag, std::uint16_t value) {
  AddShorts(tag, {&value, 1});
}

void TIfd::AddShorts(std::uint16_t tag, std::span<const std::uint16_t> values) {
  Add(tag, ftShort, std::uint32_t(values.size()), LittleEndian(values));
}

void TIfd::AddLong(std::uint16_t tag, std::uint32_t value) {
  AddLongs(tag, {&value, 1});
}

void TIfd::AddLongs(std::uint16_t tag, std::span<const std::uint32_t> values) {
  Add(tag, ftLong, std::uint32_t(values.size()), LittleEndian(values));
}

void TIfd::AddRational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator) {
  const std::uint32_t parts[] = {numerator, denominator};
  // A rational is a pair of 32-bit numbers, so these 8 bytes have count 1.
  Add(tag, ftRational, 1, LittleEndian(std::span<const std::uint32_t>(parts)));
}

void TIfd::AddUndefined(std::uint16_t tag, const QByteArray& bytes) {
  Add(tag, ftUndefined, std::uint32_t(bytes.size()), bytes);
}

std::uint32_t TIfd::SerializedSize() const {
  // Two bytes for the entry count, 12 per entry and four for the offset of the next directory.
  // Values over four bytes follow the table, padded to an even length, so a single 5-byte value
  // gives 18 + 6 = 24. Serialize must apply the same rule, or its data would not fit the buffer.
  qsizetype size = 2 + 12 * qsizetype(fEntries.size()) + 4;
  for (const TIfdEntry& e : fEntries)
    if (e.Data.size() > 4) size += (e.Data.size() + 1) & ~qsizetype(1);
  return std::uint32_t(size);
}

QByteArray TIfd::Serialize(std::uint32_t start) const {
  std::vector<const TIfdEntry*> sorted;
  for (const TIfdEntry& e : fEntries)
    sorted.push_back(&e);
  // TIFF requires entries in ascending tag order. Sorting pointers leaves fEntries itself
  // untouched.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TIfdEntry* a, const TIfdEntry* b) { return a->Tag < b->Tag; });

  const qsizetype tableSize = 2 + 12 * qsizetype(sorted.size()) + 4;
  const qsizetype size = SerializedSize();
  // The entry count is a 16-bit field and offsets are 32-bit; larger values would be cut off
  // silently by PutBytes.
  if (sorted.size() > std::numeric_limits<std::uint16_t>::max() ||
      std::uint64_t(start) + std::uint64_t(size) > std::numeric_limits<std::uint32_t>::max())
    throw EIntOverflow();
  // The zero fill supplies the padding, the unused bytes of short values and the next-directory
  // offset, where 0 ends the chain.
  QByteArray bytes(size, '\0');
  PutBytes(bytes, 0, sorted.size(), 2);
  qsizetype entry = 2, data = tableSize;
  for (const TIfdEntry* e : sorted) {
    PutBytes(bytes, entry, e->Tag, 2);
    PutBytes(bytes, entry + 2, e->FieldType, 2);
    PutBytes(bytes, entry + 4, e->Count, 4);
    if (e->Data.size() <= 4) {
      std::copy(e->Data.begin(), e->Data.end(), bytes.begin() + entry + 8);
    } else {
      // With start 8 and one entry the table takes 18 bytes, so its value lies at offset 26.
      PutBytes(bytes, entry + 8, start + std::uint64_t(data), 4);
      std::copy(e->Data.begin(), e->Data.end(), bytes.begin() + data);
      data += (e->Data.size() + 1) & ~qsizetype(1);
    }
    entry += 12;
  }
  return bytes;
}

QByteArray TiffHeader(std::uint32_t firstIfd) {
  // The explicit length is needed because the literal contains zero bytes. The last four are then
  // overwritten with the offset.
  QByteArray header("II\x2A\0\0\0\0\0", 8);
  PutBytes(header, 4, firstIfd, 4);
  return header;
}

QString ExifDate(const QDateTime& taken) {
  // The text has no room for a time zone, so the time is written as local time on this machine.
  const QDateTime local = taken.toLocalTime();
  const QDate d = local.date();
  const QTime t = local.time();
  return QString::asprintf("%04d:%02d:%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(),
                           t.minute(), t.second());
}

void ToRational(double value, std::uint32_t& numerator, std::uint32_t& denominator) {
  numerator = 0;
  denominator = 1;
  if (!(value > 0)) return;
  const double hundredths = std::nearbyint(std::min(value, MaxRational) * 100);
  // From 1 upwards hundredths are used: 2.8 becomes 280/100.
  if (value >= 1) {
    numerator = std::uint32_t(hundredths);
    denominator = 100;
    return;
  }
  // Below 1 the closer of 1/n and hundredths wins, with ties going to 1/n. 0.008 becomes 1/125, as
  // hundredths would give 0.01; 0.3 becomes 30/100, as 1/3 is further off. The clamp keeps n
  // within 32 bits for tiny values.
  const double n = std::clamp(std::nearbyint(1 / value), 1.0, 4294967295.0);
  if (std::abs(1 / n - value) <= std::abs(hundredths / 100 - value)) {
    denominator = std::uint32_t(n);
    numerator = 1;
  } else {
    numerator = std::uint32_t(hundredths);
    denominator = 100;
  }
}

void FillExifIfds(const TExifData& data, TExportMetadata level, TIfd& ifd0, TIfd& exifIfd) {
  if (level == xmNone) return;
  AddTextIfAny(ifd0, TagArtist, data.Artist);
  AddTextIfAny(ifd0, TagCopyright, data.Copyright);
  if (level != xmCamera) return;

  const bool dated = data.Taken.isValid();
  const QString date = dated ? ExifDate(data.Taken) : QString();
  AddTextIfAny(ifd0, TagMake, data.Make);
  AddTextIfAny(ifd0, TagModel, data.Model);
  AddTextIfAny(ifd0, TagSoftware, data.Software);
  if (dated) ifd0.AddAscii(TagDateTime, date);

  // Four characters without a terminator, hence undefined and not ASCII; they fit inside the
  // entry.
  exifIfd.AddUndefined(TagExifVersion, QByteArrayLiteral("0231"));
  if (data.ExposureTime > 0) AddRationalOf(exifIfd, TagExposureTime, data.ExposureTime);
  if (data.FNumber > 0) AddRationalOf(exifIfd, TagFNumber, data.FNumber);
  // The field is 16 bits wide, so higher values are capped at 65535 instead of wrapping round.
  if (data.Iso > 0) exifIfd.AddShort(TagIsoSpeed, std::uint16_t(std::min(data.Iso, 65535)));
  if (dated) {
    exifIfd.AddAscii(TagDateTimeOriginal, date);
    exifIfd.AddAscii(TagDateTimeDigitized, date);
  }
  if (data.FocalLength > 0) AddRationalOf(exifIfd, TagFocalLength, data.FocalLength);
  exifIfd.AddShort(TagColorSpace, data.SpaceIsSrgb ? ColorSpaceSrgb : ColorSpaceUncalibrated);
  if (data.Width > 0) exifIfd.AddLong(TagPixelXDimension, std::uint32_t(data.Width));
  if (data.Height > 0) exifIfd.AddLong(TagPixelYDimension, std::uint32_t(data.Height));
  AddTextIfAny(exifIfd, TagLensModel, data.Lens);
}

QByteArray BuildExifBlock(const TExifData& data, TExportMetadata level) {
  if (level == xmNone) return {};
  TIfd ifd0, exifIfd;
  FillExifIfds(data, level, ifd0, exifIfd);
  // Orientation 1 tells readers to show the pixels as stored, without turning them.
  if (level == xmCamera) ifd0.AddShort(TagOrientation, 1);
  if (ifd0.Count() == 0 && exifIfd.Count() == 0) return {};
  // The pointer goes in first as a placeholder, so IFD0's size is final.
  if (exifIfd.Count() > 0) ifd0.AddLong(TagExifIfd, 0);
  // This size includes the pointer's own 12-byte entry; measured before that was added, the Exif
  // IFD would be placed 12 bytes too early.
  const std::uint32_t exifStart = 8 + ifd0.SerializedSize();
  if (exifIfd.Count() > 0) ifd0.SetLong(TagExifIfd, exifStart);

  QByteArray block = TiffHeader(8) + ifd0.Serialize(8);
  if (exifIfd.Count() > 0) block += exifIfd.Serialize(exifStart);
  return block;
}

// Lowest byte first: 0x0112 in two bytes becomes 12 01. The array must already reach pos + count,
// and higher bytes of value are dropped.
void PutBytes(QByteArray& bytes, qsizetype pos, std::uint64_t value, int count) {
  for (int i = 0; i < count; ++i)
    bytes[pos + i] = char((value >> (8 * i)) & 0xFF);
}
