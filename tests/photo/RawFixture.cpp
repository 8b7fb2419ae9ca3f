/*
 * Builds the bytes of a small RAW file in memory, either a DNG or a RAF, with contents that tests
 * can predict. Both builders take their pixels from Mosaic, their EXIF data from ShotData and
 * their directories from TTiffIfd, little-endian for the DNG and big-endian for the RAF. The files
 * hold absolute offsets, so a builder first works out the position of each block and then appends
 * the blocks in that same order; the two must be changed together. JpegDeclaring stands apart: it
 * encodes a small picture and patches the size in its frame header.
 */
#include "tests/photo/RawFixture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// TIFF's own field type codes, written into the file as they stand, so they cannot be renumbered.
enum TTiffType : quint16 {
  ttByte = 1,
  ttAscii = 2,
  ttShort = 3,
  ttLong = 4,
  ttRational = 5,
  ttSRational = 10
};

// 0x1234 is written as 34 12, or as 12 34 when bigEndian is set.
void PutU16(QByteArray& out, quint16 v, bool bigEndian = false) {
  const char lo = char(v & 0xFF), hi = char(v >> 8);
  out.append(bigEndian ? hi : lo);
  out.append(bigEndian ? lo : hi);
}

// Orders the two halves here and leaves the bytes within each to PutU16: 0x00010002 gives 02 00 01
// 00, or 00 01 00 02 when big-endian.
void PutU32(QByteArray& out, quint32 v, bool bigEndian = false) {
  PutU16(out, quint16(bigEndian ? v >> 16 : v & 0xFFFF), bigEndian);
  PutU16(out, quint16(bigEndian ? v & 0xFFFF : v >> 16), bigEndian);
}

// One TIFF directory; values longer than four bytes follow its entry table.
class TTiffIfd {
 public:
  // The byte order is fixed from the start because values are encoded as they are added. It must
  // match the II or MM mark of the TIFF that the directory goes into.
  explicit TTiffIfd(bool bigEndian = false) : fBig(bigEndian) {}

  void Bytes(quint16 tag, std::initializer_list<int> values) {
    QByteArray v;
    for (int x : values)
      v.append(char(x));
    Add(tag, ttByte, quint32(values.size()), v);
  }
  void Ascii(quint16 tag, const QByteArray& text) {
    // TIFF counts the closing zero byte, so "Kelvo" has a count of 6 and is too long to sit inside
    // its entry.
    Add(tag, ttAscii, quint32(text.size() + 1), text + '\0');
  }
  void Shorts(quint16 tag, std::initializer_list<int> values) {
    QByteArray v;
    for (int x : values)
      PutU16(v, quint16(x), fBig);
    Add(tag, ttShort, quint32(values.size()), v);
  }
  void Longs(quint16 tag, std::initializer_list<quint32> values) {
    QByteArray v;
    for (quint32 x : values)
      PutU32(v, x, fBig);
    Add(tag, ttLong, quint32(values.size()), v);
  }
  // Numbers as fractions over 10000 (signed or not).
  void Rationals(quint16 tag, std::initializer_list<double> values, bool isSigned = false) {
    QByteArray v;
    for (double x : values) {
      // Rounds half away from zero: 1 / 125 gives 80.5, cut to 80, and -0.3 gives -3000.5, cut to
      // -3000. The step through qint32 keeps negative values defined, and limits them to about
      // 214748 in size.
      PutU32(v, quint32(qint32(x * 10000 + (x < 0 ? -0.5 : 0.5))), fBig);
      PutU32(v, 10000, fBig);
    }
    Add(tag, isSigned ? ttSRational : ttRational, quint32(values.size()), v);
  }

  // Size of the directory with its out-of-line values.
  quint32 Size() const {
    // Entry count, 12 bytes an entry, then the offset of the next directory. The EXIF directory
    // has 6 entries, 78 bytes, and 66 bytes of longer values, 144 in all. WriteTo must produce
    // exactly this many bytes, as offsets are computed from it beforehand.
    quint32 size = 2 + 12 * quint32(fEntries.size()) + 4;
    for (const TEntry& e : fEntries)
      if (e.Value.size() > 4) size += quint32(e.Value.size() + (e.Value.size() & 1));
    return size;
  }

  // Appends the directory, which must start at out.size().
  void WriteTo(QByteArray& out) const {
    // TIFF wants entries in ascending tag order, while callers add them in whatever order suits,
    // such as 330 after 50728. Sorting a copy leaves the directory unchanged.
    std::vector<TEntry> entries = fEntries;
    std::sort(entries.begin(), entries.end(),
              [](const TEntry& a, const TEntry& b) { return a.Tag < b.Tag; });
    const quint32 start = quint32(out.size());
    // Where the first out-of-line value will land, counted from the beginning of out, which must
    // therefore be the beginning of the TIFF too.
    quint32 extra = start + 2 + 12 * quint32(entries.size()) + 4;
    QByteArray tail;
    PutU16(out, quint16(entries.size()), fBig);
    for (const TEntry& e : entries) {
      PutU16(out, e.Tag, fBig);
      PutU16(out, e.Type, fBig);
      PutU32(out, e.Count, fBig);
      // Short values sit in the entry itself, filled up with zeros on the right: the ISO value 400
      // becomes 90 01 00 00 in little-endian order.
      if (e.Value.size() <= 4) {
        out.append(e.Value.leftJustified(4, '\0'));
      } else {
        // The offset is taken before the value is appended, while tail still ends where the value
        // will begin.
        PutU32(out, extra + quint32(tail.size()), fBig);
        tail.append(e.Value);
        // Keeps the next value on an even offset; Size counts the same byte.
        if (e.Value.size() & 1) tail.append('\0');
      }
    }
    PutU32(out, 0, fBig);  // no next directory
    out.append(tail);
  }

 private:
  // Value is already in file byte order. Count is the number of values, not bytes: three shorts
  // have a Count of 3 and six bytes.
  struct TEntry {
    quint16 Tag, Type;
    quint32 Count;
    QByteArray Value;
  };
  void Add(quint16 tag, quint16 type, quint32 count, const QByteArray& value) {
    fEntries.push_back({tag, type, count, value});
  }
  bool fBig;
  std::vector<TEntry> fEntries;
};

// The scene in camera response: white in the top-left quarter, dark grey elsewhere, on a scale
// whose white level is FixtureWhiteLevel.
int SceneValue(const TRawFixture& f, int x, int y, int channel) {
  const bool bright = x < f.Width / 2 && y < f.Height / 2;
  // With the default neutral, white is stored as 1800, 3600, 2880 and the dark grey as 100, 200,
  // 160. As-shot white balance brings the three channels back to equal levels.
  return int((bright ? FixtureBright : FixtureDark) * f.AsShotNeutral[channel] + 0.5f);
}

// The RGGB mosaic, each value multiplied by scale.
QByteArray Mosaic(const TRawFixture& f, bool bigEndian, int scale) {
  QByteArray data;
  data.reserve(qsizetype(f.Width) * f.Height * 2);
  for (int y = 0; y < f.Height; ++y)
    for (int x = 0; x < f.Width; ++x) {
      // Even rows alternate R and G, odd rows G and B. The pattern declared under tag 33422 in
      // BuildDng has to agree.
      const int channel = (y & 1) == 0 ? ((x & 1) == 0 ? 0 : 1) : ((x & 1) == 0 ? 1 : 2);
      PutU16(data, quint16(SceneValue(f, x, y, channel) * scale), bigEndian);
    }
  return data;
}

QImage SceneImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(QColor(40, 40, 40));
  // The temporary painter is destroyed at the end of this statement, so painting has finished
  // before the image is returned.
  QPainter(&image).fillRect(0, 0, width / 2, height / 2, Qt::white);
  return image;
}

QByteArray Thumbnail(const TRawFixture& f) {
  QImage image = SceneImage(f.ThumbnailWidth, f.ThumbnailHeight);
  if (f.ThumbnailSamples == 1) image = image.convertToFormat(QImage::Format_Grayscale8);
  QByteArray data;
  // Copied row by row because QImage pads its lines to four bytes: an RGB row of 33 pixels is 99
  // bytes but takes 100.
  for (int y = 0; y < image.height(); ++y)
    data.append(reinterpret_cast<const char*>(image.constScanLine(y)),
                image.width() * f.ThumbnailSamples);
  return data;
}

QByteArray Preview(const TRawFixture& f) {
  // Nothing is checked here, and the DNG's preview directory still declares PreviewWidth x
  // PreviewHeight, so the two sizes may differ on purpose.
  if (!f.PreviewJpeg.isEmpty()) return f.PreviewJpeg;
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  if (!SceneImage(f.PreviewWidth, f.PreviewHeight).save(&buffer, "JPEG", 90))
    throw std::runtime_error("cannot encode the fixture's preview");
  return data;
}

// The EXIF directory: exposure, time and lens.
TTiffIfd ShotData(bool bigEndian) {
  TTiffIfd exif(bigEndian);
  // In order: exposure time, aperture, ISO speed, time taken, focal length and lens model.
  exif.Rationals(33434, {1.0 / 125});
  exif.Rationals(33437, {5.6});
  exif.Shorts(34855, {400});
  exif.Ascii(36867, "2024:05:06 07:08:09");
  exif.Rationals(37386, {35});
  exif.Ascii(42036, "Kelvo Test Lens 35mm");
  return exif;
}

QByteArray BuildDng(const TRawFixture& f) {
  // A picture left out gives an empty array, so the offsets below close up without special cases.
  const QByteArray thumb = f.WithThumbnail ? Thumbnail(f) : QByteArray();
  const QByteArray preview = f.WithPreview ? Preview(f) : QByteArray();
  const QByteArray mosaic = Mosaic(f, false, 1);

  // Layout: header, the three data blocks, then the directories.
  const quint32 thumbAt = 8;
  // A block of odd length is followed by one zero byte, so the next starts on an even offset. The
  // mosaic has two bytes a sample and never needs it.
  const quint32 previewAt = thumbAt + quint32(thumb.size() + (thumb.size() & 1));
  const quint32 mosaicAt = previewAt + quint32(preview.size() + (preview.size() & 1));
  const quint32 ifd0At = mosaicAt + quint32(mosaic.size());

  TTiffIfd raw;
  // 0 marks the full-size image; the preview and the thumbnail carry 1, for a reduced one.
  raw.Longs(254, {0});
  raw.Longs(256, {quint32(f.Width)});
  raw.Longs(257, {quint32(f.Height)});
  raw.Shorts(258, {16});
  raw.Shorts(259, {1});
  raw.Shorts(262, {32803});  // colour filter array
  raw.Longs(273, {mosaicAt});
  raw.Shorts(277, {1});
  // As many rows in a strip as the image has, so one offset and one byte count describe all the
  // pixels.
  raw.Longs(278, {quint32(f.Height)});
  raw.Longs(279, {quint32(mosaic.size())});
  raw.Shorts(284, {1});
  raw.Shorts(33421, {2, 2});
  raw.Bytes(33422, {0, 1, 1, 2});
  raw.Bytes(50710, {0, 1, 2});
  raw.Shorts(50711, {1});
  raw.Longs(50714, {0});
  raw.Longs(50717, {FixtureWhiteLevel});

  // Filled in either way, but counted and written only when there is a preview.
  TTiffIfd jpeg;
  jpeg.Longs(254, {1});
  jpeg.Longs(256, {quint32(f.PreviewWidth)});
  jpeg.Longs(257, {quint32(f.PreviewHeight)});
  jpeg.Shorts(258, {8, 8, 8});
  jpeg.Shorts(259, {7});
  jpeg.Shorts(262, {6});
  jpeg.Longs(273, {previewAt});
  jpeg.Shorts(277, {3});
  jpeg.Longs(278, {quint32(f.PreviewHeight)});
  jpeg.Longs(279, {quint32(preview.size())});

  const TTiffIfd exif = ShotData(false);

  TTiffIfd ifd0;
  // Without a thumbnail the first directory describes no image and holds only the camera data and
  // pointers.
  if (f.WithThumbnail) {
    ifd0.Longs(254, {1});
    ifd0.Longs(256, {quint32(f.ThumbnailWidth)});
    ifd0.Longs(257, {quint32(f.ThumbnailHeight)});
    if (f.ThumbnailSamples == 1)
      ifd0.Shorts(258, {8});
    else
      ifd0.Shorts(258, {8, 8, 8});
    ifd0.Shorts(259, {1});
    ifd0.Shorts(262, {f.ThumbnailSamples == 1 ? 1 : 2});
    ifd0.Longs(273, {thumbAt});
    ifd0.Shorts(277, {f.ThumbnailSamples});
    ifd0.Longs(278, {quint32(f.ThumbnailHeight)});
    ifd0.Longs(279, {quint32(thumb.size())});
    ifd0.Shorts(284, {1});
  }
  ifd0.Ascii(271, "Kelvo");
  ifd0.Ascii(272, "Fixture One");
  ifd0.Shorts(274, {f.Orientation});
  ifd0.Ascii(305, "Kelvo fixture builder");
  // The DNG version, by which readers tell a DNG from another TIFF.
  ifd0.Bytes(50706, {1, 4, 0, 0});
  ifd0.Bytes(50707, {1, 1, 0, 0});
  ifd0.Ascii(50708, "Kelvo Fixture One");
  if (f.WithWhiteBalance) {
    // XYZ to camera; a plain matrix is enough for LibRaw to derive its camera-to-RGB matrix.
    ifd0.Rationals(50721, {1.2, -0.3, -0.1, -0.4, 1.3, 0.1, 0.0, 0.1, 0.9}, true);
    ifd0.Shorts(50778, {21});  // D65
    ifd0.Rationals(50728, {f.AsShotNeutral[0], f.AsShotNeutral[1], f.AsShotNeutral[2]});
  }
  // The offsets of the other directories do not change the sizes, so fill them in before writing.
  const quint32 size0 = ifd0.Size() + 2 * 12;  // SubIFDs and EXIF pointer still to come
  // Two offsets take 8 bytes and go after the entry table; a single one fits inside its entry and
  // adds nothing.
  const quint32 rawAt = ifd0At + size0 + (f.WithPreview ? 8 : 0);  // two sub-directory offsets
  const quint32 jpegAt = rawAt + raw.Size();
  const quint32 exifAt = jpegAt + (f.WithPreview ? jpeg.Size() : 0);
  if (f.WithPreview)
    ifd0.Longs(330, {rawAt, jpegAt});
  else
    ifd0.Longs(330, {rawAt});
  ifd0.Longs(34665, {exifAt});

  // The length is given because the text ends in a zero byte that must be kept.
  QByteArray out("II*\0", 4);
  PutU32(out, ifd0At);
  out.append(thumb);
  if (thumb.size() & 1) out.append('\0');
  out.append(preview);
  if (preview.size() & 1) out.append('\0');
  out.append(mosaic);
  ifd0.WriteTo(out);
  raw.WriteTo(out);
  if (f.WithPreview) jpeg.WriteTo(out);
  exif.WriteTo(out);
  // Catches a disagreement between Size and WriteTo, or an entry added without being counted
  // above, before LibRaw is given wrong offsets.
  if (quint32(out.size()) != exifAt + exif.Size())
    throw std::logic_error("fixture directories are not where they were placed");
  return out;
}

QByteArray BuildRaf(const TRawFixture& f) {
  constexpr bool big = true;  // RAF headers and this kind of mosaic are big-endian
  // 3600 * 3 = 10800 stays below that white level of 15872, so the bright quarter is not clipped.
  constexpr int scale = 3;    // LibRaw takes 0x3E00 as the white level of such files

  // The camera's EXIF data travel in the preview's APP1 segment, as a TIFF of their own.
  TTiffIfd ifd0(big);
  ifd0.Ascii(271, "FUJIFILM");
  ifd0.Ascii(272, "Kelvo RAF");
  ifd0.Shorts(274, {f.Orientation});
  ifd0.Ascii(305, "Kelvo fixture builder");
  const TTiffIfd exif = ShotData(big);
  // Size is taken before this entry exists, hence the 12 added for it; the 8 is the TIFF header.
  // The offset counts from the start of the TIFF, not of the RAF.
  ifd0.Longs(34665, {8 + ifd0.Size() + 12});
  QByteArray tiff("MM\0*", 4);
  PutU32(tiff, 8, big);
  ifd0.WriteTo(tiff);
  exif.WriteTo(tiff);
  QByteArray preview = QByteArray::fromHex("FFD8FFE1");
  // The segment length counts its own two bytes and the six of the Exif mark. Being 16 bits wide,
  // it limits the TIFF to 65527 bytes.
  PutU16(preview, quint16(2 + 6 + tiff.size()), big);
  // The start marker is already written, so the encoded preview's own two bytes are dropped.
  preview += QByteArray("Exif\0\0", 6) + tiff + Preview(f).mid(2);

  // The RAF directory: raw size, output size and the as-shot levels in the order G, R, G, B.
  QByteArray directory;
  PutU32(directory, f.WithWhiteBalance ? 3 : 2, big);
  // Each record is a tag, the length of its data and the data; height comes before width.
  for (int tag : {0x100, 0x121}) {
    PutU16(directory, quint16(tag), big);
    PutU16(directory, 4, big);
    PutU16(directory, quint16(f.Height), big);
    PutU16(directory, quint16(f.Width), big);
  }
  if (f.WithWhiteBalance) {
    PutU16(directory, 0x2FF0, big);
    PutU16(directory, 8, big);
    const float levels[4] = {1, 1 / f.AsShotNeutral[0], 1, 1 / f.AsShotNeutral[2]};
    for (float level : levels)
      PutU16(directory, quint16(256 * level + 0.5f), big);
  }

  const QByteArray mosaic = Mosaic(f, big, scale);
  constexpr quint32 previewAt = 256;  // past the fixed header
  // The three blocks follow one another without padding, in the order in which they are joined at
  // the end.
  const quint32 directoryAt = previewAt + quint32(preview.size());
  const quint32 mosaicAt = directoryAt + quint32(directory.size());

  QByteArray out("FUJIFILMCCD-RAW 0201FF000000");
  out += QByteArray("Kelvo RAF").leftJustified(32, '\0');
  out += "0100";
  // The text so far is 28 + 32 + 4 = 64 bytes long; zeros fill the gap up to the table of offsets
  // at 84.
  out = out.leftJustified(84, '\0');
  // Three pairs of offset and length, 24 bytes ending at 108, well before the preview at 256.
  for (quint32 v : {previewAt, quint32(preview.size()), directoryAt, quint32(directory.size()),
                    mosaicAt, quint32(mosaic.size())})
    PutU32(out, v, big);
  out = out.leftJustified(previewAt, '\0');
  return out + preview + directory + mosaic;
}

}  // namespace

QByteArray TRawFixture::Build() const {
  return Format == rfRaf ? BuildRaf(*this) : BuildDng(*this);
}

void TRawFixture::Write(const QString& fileName) const {
  QFile file(fileName);
  const QByteArray bytes = Build();
  // A short write counts as a failure too, so no test goes on with part of a file.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write " + fileName.toStdString());
}

QByteArray JpegDeclaring(int width, int height) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  // The search below looks for the progressive frame marker FFC2; a baseline file would have FFC0
  // instead.
  writer.setProgressiveScanWrite(true);
  if (!writer.write(SceneImage(16, 16))) throw std::runtime_error("cannot encode the crafted JPEG");
  // The frame header: marker, length, precision, then height and width.
  const qsizetype frame = data.indexOf(QByteArray("\xFF\xC2", 2));
  if (frame < 0) throw std::logic_error("the crafted JPEG has no progressive frame header");
  // Counted from the marker, height is at bytes 5 and 6 and width at 7 and 8, high byte first:
  // 64776 becomes FD 08. Only 16 bits are kept, so 65535 is the largest side. The picture data
  // stay those of 16 x 16 pixels.
  data[frame + 5] = char(height >> 8);
  data[frame + 6] = char(height);
  data[frame + 7] = char(width >> 8);
  data[frame + 8] = char(width);
  return data;
}
