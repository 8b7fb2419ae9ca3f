#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

#include "export/ExportImage.h"
#include "export/ExportTypes.h"

// The metadata an exported file carries about its photo: a builder of little-endian TIFF image
// file directories, and the EXIF block (TIFF 6.0 header, IFD0 and an Exif IFD, EXIF 2.31) that the
// JPEG, PNG and WebP writers embed. The TIFF writer puts the same tags in its own directories.

// TIFF field types made here.
enum TIfdFieldType : std::uint16_t {
  ftAscii = 2,
  ftShort = 3,
  ftLong = 4,
  ftRational = 5,
  ftUndefined = 7
};

struct TIfdEntry {
  std::uint16_t Tag = 0;
  std::uint16_t FieldType = 0;
  std::uint32_t Count = 0;  // values of the type; for ASCII the bytes with the closing zero
  QByteArray Data;          // the value bytes as they go into the file
};

// One directory. An entry added with a tag it already holds replaces that entry in place.
class TIfd {
 public:
  // Texts are written as UTF-8 with a closing zero byte, never cut or checked.
  void AddAscii(std::uint16_t tag, const QString& text);
  void AddShort(std::uint16_t tag, std::uint16_t value);
  void AddShorts(std::uint16_t tag, std::span<const std::uint16_t> values);
  void AddLong(std::uint16_t tag, std::uint32_t value);
  void AddLongs(std::uint16_t tag, std::span<const std::uint32_t> values);
  void AddRational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator);
  void AddUndefined(std::uint16_t tag, const QByteArray& bytes);
  // Overwrite a placeholder once the real offsets are known.
  void SetLong(std::uint16_t tag, std::uint32_t value) { AddLong(tag, value); }
  void SetLongs(std::uint16_t tag, std::span<const std::uint32_t> values) { AddLongs(tag, values); }

  int Count() const { return int(fEntries.size()); }
  const std::vector<TIfdEntry>& Entries() const { return fEntries; }

  // The directory as it stands at file offset start: the entries sorted by tag, a next-directory
  // offset of 0, then the values longer than 4 bytes, each padded to an even length. Raises
  // EIntOverflow when a value offset would not fit in 32 bits.
  QByteArray Serialize(std::uint32_t start) const;
  // Its length, the same at every offset; always even.
  std::uint32_t SerializedSize() const;

 private:
  void Add(std::uint16_t tag, std::uint16_t type, std::uint32_t count, QByteArray data);

  std::vector<TIfdEntry> fEntries;  // in the order of first addition
};

// "II", 42 and the offset of the first directory, little-endian.
QByteArray TiffHeader(std::uint32_t firstIfd);

// "YYYY:MM:DD HH:MM:SS" of the instant in local time, whatever the locale.
QString ExifDate(const QDateTime& taken);

// A value as a fraction: 0/1 for 0 or less; hundredths for 1 and more (at most 40,000,000); below
// 1, whichever of 1/N and hundredths is nearer (1/N on a tie), so 1/250 s stays 1/250 and 0.7 s is
// not written as 1 s.
void ToRational(double value, std::uint32_t& numerator, std::uint32_t& denominator);

// The tags of the level: none at xmNone, Artist and Copyright at xmCopyright, all at xmCamera,
// each only when its fact is known (ExifVersion and ColorSpace always at xmCamera).
void FillExifIfds(const TExifData& data, TExportMetadata level, TIfd& ifd0, TIfd& exifIfd);

// The self-contained block (offsets from its "II"), or empty when there is nothing to write.
QByteArray BuildExifBlock(const TExifData& data, TExportMetadata level);

// The count low-order bytes of value, little-endian, at position pos of bytes (which must hold
// them).
void PutBytes(QByteArray& bytes, qsizetype pos, std::uint64_t value, int count);
