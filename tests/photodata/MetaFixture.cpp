/*
 * Builds small photo files and metadata blocks byte by byte, so that the readers can be tested
 * without sample photos. Directories are collected as lists of entries and turned into bytes only
 * when placed, because byte order and offsets are not known earlier. Smaller blocks are nested
 * into larger ones: a maker note into an Exif directory, that into a TIFF block, and this into a
 * JPEG inside a RAF file. Lengths and offsets are filled in once the parts they describe have been
 * laid out. Two ready-made files at the end combine most of the builders.
 */
#include "tests/photodata/MetaFixture.h"

#include <QBuffer>
#include <cstring>

#include "photodata/MetadataReader.h"

namespace {

// Overwrites bytes in place, so the array must already reach pos + size. For the value 0x0102 in
// two bytes, big-endian shifts by 8 and then 0 and writes 01 02; little-endian shifts by 0 and
// then 8 and writes 02 01.
void Put(QByteArray& out, qint64 pos, int size, quint64 bits, bool big) {
  for (int i = 0; i < size; ++i) {
    const int shift = 8 * (big ? size - 1 - i : i);
    out[pos + i] = char((bits >> shift) & 0xFF);
  }
}

QByteArray Number(int size, quint64 bits, bool big) {
  QByteArray out(size, '\0');
  Put(out, 0, size, bits, big);
  return out;
}

// Looks at the length of the whole array, so it pads a part correctly only if that part began at
// an even position.
void PadEven(QByteArray& out) {
  if (out.size() % 2) out.append('\0');
}

// Works on UTF-16 units, so a character outside the basic plane comes out as its two surrogates.
// No byte order mark is written.
QByteArray BigUtf16(const QString& text) {
  QByteArray out;
  for (QChar c : text)
    out += Number(2, c.unicode(), true);
  return out;
}

}  // namespace

// Lets a test damage one field of a finished block without moving anything behind it.
void PutBig32(QByteArray& bytes, qint64 pos, quint32 value) {
  Put(bytes, pos, 4, value, true);
}

// The data must be set before the buffer is opened, as QBuffer refuses them afterwards. The buffer
// ends with this call, so the returned metadata must not depend on the stream.
std::unique_ptr<TPhotoMetadata> ReadBytes(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return ReadMetadataFromStream(buffer);
}

// Entries keep the order of the calls and are not sorted by tag, so a test can also write a
// directory in an unusual order.
TFixtureIfd& TFixtureIfd::Add(TEntry entry) {
  fEntries.push_back(std::move(entry));
  return *this;
}

// The closing NUL is part of the count: "N" counts 2 and fits inside its entry, while "FINE"
// counts 5 and is stored outside it.
TFixtureIfd& TFixtureIfd::Ascii(quint16 tag, const QByteArray& text) {
  return Bytes(tag, text + QByteArray(1, '\0'), 2);
}

// Units of one byte are the same in both byte orders, so a finished block such as a maker note
// passes through unchanged.
TFixtureIfd& TFixtureIfd::Bytes(quint16 tag, const QByteArray& bytes, quint16 type) {
  TEntry e{tag, type, quint32(bytes.size()), {}, nullptr};
  for (char c : bytes)
    e.Units.push_back({1, quint8(c)});
  return Add(std::move(e));
}

// Masking keeps the two's complement form of negative values: -40 becomes 0xFFD8. Whether a reader
// sees it as signed depends on the type passed in.
TFixtureIfd& TFixtureIfd::Shorts(quint16 tag, std::initializer_list<qint64> values, quint16 type) {
  TEntry e{tag, type, quint32(values.size()), {}, nullptr};
  for (qint64 v : values)
    e.Units.push_back({2, quint64(v) & 0xFFFF});
  return Add(std::move(e));
}

TFixtureIfd& TFixtureIfd::Longs(quint16 tag, std::initializer_list<qint64> values, quint16 type) {
  TEntry e{tag, type, quint32(values.size()), {}, nullptr};
  for (qint64 v : values)
    e.Units.push_back({4, quint64(v) & 0xFFFFFFFF});
  return Add(std::move(e));
}

// The count is in fractions, but each gives two units, so that numerator and denominator are
// byte-swapped separately. With type 10, -1/3 is stored as 0xFFFFFFFF and 3.
TFixtureIfd& TFixtureIfd::Rationals(quint16 tag,
                                    std::initializer_list<std::pair<qint64, qint64>> values,
                                    quint16 type) {
  TEntry e{tag, type, quint32(values.size()), {}, nullptr};
  for (const auto& [n, d] : values) {
    e.Units.push_back({4, quint64(n) & 0xFFFFFFFF});
    e.Units.push_back({4, quint64(d) & 0xFFFFFFFF});
  }
  return Add(std::move(e));
}

TFixtureIfd& TFixtureIfd::Floats(quint16 tag, std::initializer_list<double> values) {
  TEntry e{tag, 11, quint32(values.size()), {}, nullptr};
  for (double v : values) {
    const float f = float(v);
    quint32 bits;
    // Copies the bit pattern, not the number, so that the unit can later be written in either byte
    // order like an integer.
    std::memcpy(&bits, &f, 4);
    e.Units.push_back({4, bits});
  }
  return Add(std::move(e));
}

TFixtureIfd& TFixtureIfd::Doubles(quint16 tag, std::initializer_list<double> values) {
  TEntry e{tag, 12, quint32(values.size()), {}, nullptr};
  for (double v : values) {
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    // One unit of eight bytes, not two of four: in little-endian the whole number is reversed.
    e.Units.push_back({8, bits});
  }
  return Add(std::move(e));
}

// Count and field are written exactly as given, with no data behind them, so an entry can claim a
// size or an offset that the file does not hold.
TFixtureIfd& TFixtureIfd::Raw(quint16 tag, quint16 type, quint32 count, quint32 field) {
  TEntry e{tag, type, count, {}, nullptr};
  e.RawField = true;
  e.Field = field;
  return Add(std::move(e));
}

// The offset stays open here, as it is known only when the child directory has been placed. Shared
// ownership lets several entries point at the same directory.
TFixtureIfd& TFixtureIfd::Sub(quint16 tag, std::shared_ptr<TFixtureIfd> ifd) {
  return Add(TEntry{tag, 4, 1, {}, std::move(ifd)});
}

TFixtureIfd& TFixtureIfd::Next(std::shared_ptr<TFixtureIfd> ifd) {
  fNext = std::move(ifd);
  return *this;
}

// Offsets are counted from base, the position in out where the enclosing TIFF block or maker note
// begins. The record of placed directories lasts for one call only.
quint32 TFixtureIfd::Place(QByteArray& out, qint64 base, bool bigEndian) const {
  std::map<const TFixtureIfd*, quint32> placed;
  return PlaceOnce(out, base, bigEndian, placed);
}

quint32 TFixtureIfd::PlaceOnce(QByteArray& out, qint64 base, bool big,
                               std::map<const TFixtureIfd*, quint32>& placed) const {
  // A directory reached a second time is not written again; both references get the same offset.
  if (auto it = placed.find(this); it != placed.end()) return it->second;
  PadEven(out);
  const qint64 at = out.size();
  const quint32 offset = quint32(at - base);
  // Must be recorded before the children are placed. A child that points back to this directory
  // then finds its offset, where it would otherwise recurse without end.
  placed[this] = offset;
  const qint64 n = qint64(fEntries.size());
  // The whole table is reserved at once: a two byte count, 12 bytes for each entry and a four byte
  // link. Values and children are appended behind it and cannot split it. The link stays zero,
  // which means no further directory, unless one was set.
  out.append(QByteArray(2 + 12 * n + 4, '\0'));
  Put(out, at, 2, quint64(n), big);
  for (qint64 i = 0; i < n; ++i) {
    const TEntry& e = fEntries[i];
    const qint64 pos = at + 2 + 12 * i;
    Put(out, pos, 2, e.Tag, big);
    Put(out, pos + 2, 2, e.Type, big);
    Put(out, pos + 4, 4, e.Count, big);
    if (e.RawField || e.Sub) {
      Put(out, pos + 8, 4, e.Field, big);
      continue;
    }
    QByteArray value;
    for (const TUnit& u : e.Units)
      value += Number(u.Size, u.Bits, big);
    // Values of up to four bytes sit at the start of the field in both byte orders: a big-endian
    // short of 1 gives 00 01 00 00. Anything longer goes to an even position at the end, and the
    // field takes its offset.
    if (value.size() <= 4) {
      out.replace(pos + 8, value.size(), value);
    } else {
      PadEven(out);
      Put(out, pos + 8, 4, quint64(out.size() - base), big);
      out += value;
    }
  }
  // Children come after all values of this directory. Placing one makes the array longer while the
  // arguments are worked out, which does no harm because the field is addressed by index and
  // written only afterwards.
  for (qint64 i = 0; i < n; ++i)
    if (fEntries[i].Sub)
      Put(out, at + 2 + 12 * i + 8, 4, fEntries[i].Sub->PlaceOnce(out, base, big, placed), big);
  if (fNext) Put(out, at + 2 + 12 * n, 4, fNext->PlaceOnce(out, base, big, placed), big);
  return offset;
}

// The header is 8 bytes long and already names offset 8, so the first directory must follow it
// directly. Another magic number can be passed to test other variants.
QByteArray BuildTiff(const TFixtureIfd& ifd0, bool bigEndian, quint16 magic) {
  QByteArray out(bigEndian ? "MM" : "II");
  out += Number(2, magic, bigEndian) + Number(4, 8, bigEndian);
  ifd0.Place(out, 0, bigEndian);
  return out;
}

// The note carries a TIFF header of its own after 10 bytes, and its offsets count from there: the
// directory stands at byte 18 and is given as 8. That is why the finished note can be put anywhere
// in a file.
QByteArray NikonMakerNote(const TFixtureIfd& ifd, bool bigEndian) {
  QByteArray out("Nikon\0\x02\x10\0\0", 10);
  out += bigEndian ? "MM" : "II";
  out += Number(2, 42, bigEndian) + Number(4, 8, bigEndian);
  ifd.Place(out, 10, bigEndian);
  return out;
}

// Eight signature bytes and a four byte offset put the directory at 12, counted from the start of
// the note. It is little-endian whatever the file around it uses.
QByteArray FujiMakerNote(const TFixtureIfd& ifd) {
  QByteArray out = QByteArray("FUJIFILM") + Number(4, 12, false);
  ifd.Place(out, 0, false);
  return out;
}

QByteArray BuildIptc(std::initializer_list<TIptcDataset> datasets) {
  QByteArray out;
  for (const TIptcDataset& d : datasets) {
    out += char(0x1C);
    out += char(d.Record);
    out += char(d.Dataset);
    // Writes the plain two byte length, which allows up to 32767 data bytes; a set high bit would
    // announce an extended length instead.
    out += Number(2, quint64(d.Data.size()), true) + d.Data;
  }
  return out;
}

QByteArray PhotoshopResource(quint16 id, const QByteArray& name, const QByteArray& data) {
  QByteArray out = QByteArray("8BIM") + Number(2, id, true);
  out += char(name.size());
  out += name;
  // Signature and id take six bytes, so evening out the whole array also evens out the length byte
  // plus name. An empty name thus takes two bytes, "a" two and "ab" four.
  PadEven(out);
  // The size states the data without the pad byte that may follow them.
  out += Number(4, quint64(data.size()), true) + data;
  PadEven(out);
  return out;
}

QByteArray TIccFixture::Build() const {
  // Tag data first, so that the table can point at it.
  auto textTag = [this](const QString& text) {
    if (Major >= 4) {
      // One record of 12 bytes: language and country, the text length in bytes, and the offset 28,
      // where the text starts straight after the record.
      QByteArray tag = QByteArray("mluc") + QByteArray(4, '\0') + Number(4, 1, true) +
                       Number(4, 12, true) + "enUS" + Number(4, quint64(2 * text.size()), true) +
                       Number(4, 28, true) + BigUtf16(text);
      return tag;
    }
    const QByteArray ascii = text.toLatin1() + QByteArray(1, '\0');
    // The Unicode and ScriptCode parts of a "desc" tag stay empty.
    return QByteArray("desc") + QByteArray(4, '\0') + Number(4, quint64(ascii.size()), true) +
           ascii + QByteArray(4 + 4 + 2 + 1 + 67, '\0');
  };
  const QByteArray copyright = Major >= 4 ? textTag(Copyright)
                                          : QByteArray("text") + QByteArray(4, '\0') +
                                                Copyright.toLatin1() + QByteArray(1, '\0');
  const QByteArray tags[2] = {textTag(Description), copyright};
  const char* sigs[2] = {"desc", "cprt"};
  QByteArray out(128, '\0');
  // Fills short signatures with blanks, so "RGB" takes all four bytes. A value longer than four
  // would push the rest of the header back.
  auto sig = [&out](int at, const QByteArray& s) { out.replace(at, 4, s.leftJustified(4, ' ')); };
  sig(4, Cmm);
  out[8] = char(Major);
  // The minor version belongs in the upper four bits: 3 becomes 0x30, which reads as 4.3.0 behind
  // a major version of 4.
  out[9] = char(Minor << 4);
  sig(12, Class);
  sig(16, Space);
  sig(20, Pcs);
  const int date[6] = {Year, Month, Day, Hour, Minute, Second};
  for (int i = 0; i < 6; ++i)
    Put(out, 24 + 2 * i, 2, quint64(date[i]), true);
  sig(36, "acsp");
  // An unset platform has to stay four zero bytes; going through the helper would write four
  // blanks instead.
  if (!Platform.isEmpty()) sig(40, Platform);
  Put(out, 64, 4, quint64(Intent), true);
  // The D50 illuminant of the connection space.
  Put(out, 68, 4, 0x0000F6D6, true);
  Put(out, 72, 4, 0x00010000, true);
  Put(out, 76, 4, 0x0000D32D, true);
  sig(80, Creator);
  out += Number(4, 2, true);
  // Data start at 156, behind the 128 byte header, the tag count and two table entries of 12
  // bytes.
  qint64 dataAt = 128 + 4 + 12 * 2;
  QByteArray data;
  for (int i = 0; i < 2; ++i) {
    out += QByteArray(sigs[i]) + Number(4, quint64(dataAt + data.size()), true) +
           Number(4, quint64(tags[i].size()), true);
    data += tags[i];
    while (data.size() % 4)
      data += '\0';
  }
  out += data;
  // Comes last because the total length, padding included, is known only now.
  Put(out, 0, 4, quint64(out.size()), true);
  return out;
}

TJpegFixture& TJpegFixture::Segment(quint8 marker, const QByteArray& payload) {
  fSegments += char(0xFF);
  fSegments += char(marker);
  // The stored length counts its own two bytes but not the marker, so a payload of 10 bytes is
  // written as 12 and the limit is 65533.
  fSegments += Number(2, quint64(payload.size() + 2), true) + payload;
  return *this;
}

// The TIFF block begins after these six bytes, and its offsets count from there, not from the
// start of the JPEG.
TJpegFixture& TJpegFixture::Exif(const QByteArray& tiff) {
  return Segment(0xE1, QByteArray("Exif\0\0", 6) + tiff);
}

TJpegFixture& TJpegFixture::Photoshop(const QByteArray& resources) {
  return Segment(0xED, QByteArray("Photoshop 3.0\0", 14) + resources);
}

// Chunks are stored in the order of the calls, whatever their sequence number, so a test can write
// them out of order.
TJpegFixture& TJpegFixture::IccChunk(int sequence, int count, const QByteArray& data) {
  QByteArray payload("ICC_PROFILE\0", 12);
  payload += char(sequence);
  payload += char(count);
  return Segment(0xE2, payload + data);
}

QByteArray TJpegFixture::Build() const {
  // The scan is never decoded by the readers; a frame header keeps other tools content.
  QByteArray sof = Number(1, 8, true) + Number(2, 8, true) + Number(2, 8, true) +
                   Number(1, 1, true) + QByteArray("\x01\x11\x00", 3);
  QByteArray out("\xFF\xD8", 2);
  out += fSegments;
  out += QByteArray("\xFF\xC0", 2) + Number(2, quint64(sof.size() + 2), true) + sof;
  // The scan header gives its length as 8, and two bytes of scan data and the end marker follow
  // it. Metadata segments have to stand before this point.
  out += QByteArray("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
  out += QByteArray("\x00\x00\xFF\xD9", 4);
  return out;
}

QByteArray BuildRaf(const QByteArray& jpeg, const QByteArray& model) {
  QByteArray out("FUJIFILMCCD-RAW 0201FF383501");
  // The model is padded or cut to exactly 32 bytes. With 28 bytes before it and 4 + 20 after it,
  // the table of offsets then starts at 84, where the fields below are written.
  out += model.leftJustified(32, '\0', true);
  out += "0100";
  out += QByteArray(20, '\0');
  const qint64 jpegAt = 148;
  // Zero bytes up to 148 make room for the six fields, which take 84 to 107, and keep the JPEG at
  // a fixed place.
  out = out.leftJustified(jpegAt, '\0');
  QByteArray directory = Number(4, 1, true);  // one entry: raw image size, height then width
  directory +=
      Number(2, 0x0100, true) + Number(2, 4, true) + Number(2, 16, true) + Number(2, 24, true);
  const QByteArray mosaic(64, '\x10');
  const qint64 directoryAt = jpegAt + jpeg.size();
  const qint64 mosaicAt = directoryAt + directory.size();
  // Three pairs of offset and length for the JPEG, the directory and the raw data. The parts
  // follow each other without gaps, so each start is the previous start plus its length.
  const quint64 fields[6] = {quint64(jpegAt),      quint64(jpeg.size()),
                             quint64(directoryAt), quint64(directory.size()),
                             quint64(mosaicAt),    quint64(mosaic.size())};
  for (int i = 0; i < 6; ++i)
    Put(out, 84 + 4 * i, 4, fields[i], true);
  return out + jpeg + directory + mosaic;
}

namespace {

// Declares UTF-8 in record 1, repeats the keyword dataset and includes non-ASCII texts, so both
// sample files cover joining and decoding.
QByteArray SampleIptc() {
  return BuildIptc({{1, 90, "\x1B%G"},
                    {2, 5, "Sunset"},
                    {2, 25, "sea"},
                    {2, 25, "sun"},
                    {2, 25, "K\xC3\xB6ln"},
                    {2, 55, "20240506"},
                    {2, 60, "123456+0200"},
                    {2, 80, "Jane Doe"},
                    {2, 116, "\xC2\xA9 Jane Doe"}});
}

}  // namespace

// Directories are filled from the inside out. The maker note is turned into bytes first because it
// is a self-contained block, while the Exif, GPS and interoperability directories stay linked and
// get their offsets only in the final build. One flag sets the byte order of the file and the
// note; the IPTC and ICC blocks are big-endian in either case.
QByteArray NefLikeFile(bool bigEndian) {
  auto nikon = NewIfd();
  nikon->Bytes(0x0001, "0210")
      .Shorts(0x0002, {0, 200})
      .Ascii(0x0004, "FINE")
      .Ascii(0x0005, "AUTO")
      .Longs(0x0011, {4096})
      .Ascii(0x001D, "6012345");
  auto interop = NewIfd();
  interop->Ascii(0x0001, "R98");
  auto exif = NewIfd();
  exif->Rationals(0x829A, {{1, 250}})
      .Rationals(0x829D, {{28, 10}})
      .Shorts(0x8827, {200})
      .Ascii(0x9003, "2024:05:06 12:34:56")
      .Rationals(0x9204, {{-1, 3}}, 10)
      .Rationals(0x920A, {{50, 1}})
      .Bytes(0x927C, NikonMakerNote(*nikon, bigEndian))
      .Sub(0xA005, interop);
  auto gps = NewIfd();
  // The size is given because the version bytes contain NULs, at which a plain literal would end.
  // The latitude seconds are stored as 2400/100, so a reader has to divide to get 24.
  gps->Bytes(0x0000, QByteArray("\x02\x03\x00\x00", 4), 1)
      .Ascii(0x0001, "N")
      .Rationals(0x0002, {{48, 1}, {51, 1}, {2400, 100}})
      .Ascii(0x0003, "E")
      .Rationals(0x0004, {{2, 1}, {21, 1}, {0, 1}})
      .Rationals(0x0006, {{35, 1}});
  TFixtureIfd ifd0;
  ifd0.Ascii(0x010F, "NIKON CORPORATION")
      .Ascii(0x0110, "NIKON Z 6_2")
      .Shorts(0x0112, {1})
      .Rationals(0x011A, {{300, 1}})
      .Ascii(0x0131, "Ver.01.00")
      .Ascii(0x0132, "2024:05:06 12:34:56")
      .Ascii(0x013B, "Jane Doe")
      .Sub(0x8769, exif)
      .Bytes(0x83BB, SampleIptc())
      .Bytes(0x8773, TIccFixture().Build())
      .Sub(0x8825, gps);
  return BuildTiff(ifd0, bigEndian);
}

QByteArray RafLikeFile() {
  auto fuji = NewIfd();
  fuji->Bytes(0x0000, "0130").Ascii(0x1000, "NORMAL ").Shorts(0x1001, {3}).Shorts(0x1002, {0});
  auto exif = NewIfd();
  exif->Rationals(0x829A, {{1, 125}})
      .Rationals(0x829D, {{56, 10}})
      .Shorts(0x8827, {400})
      .Ascii(0x9003, "2024:05:07 08:09:10")
      .Bytes(0x927C, FujiMakerNote(*fuji));
  TFixtureIfd ifd0;
  ifd0.Ascii(0x010F, "FUJIFILM").Ascii(0x0110, "X-T4").Shorts(0x0112, {1}).Sub(0x8769, exif);
  TIccFixture icc;
  icc.Major = 4;
  icc.Description = QStringLiteral("Kelvo Test RGB v4");
  const QByteArray profile = icc.Build();
  // The profile is cut in three and stored as chunks 2, 1, 3, so it is whole again only if the
  // reader sorts by sequence number. The last chunk takes the remainder: 272 bytes give 90, 90 and
  // 92.
  const qint64 third = profile.size() / 3;
  TJpegFixture jpeg;
  jpeg.Exif(BuildTiff(ifd0, false))
      .IccChunk(2, 3, profile.mid(third, third))
      .IccChunk(1, 3, profile.left(third))
      .IccChunk(3, 3, profile.mid(2 * third))
      .Photoshop(PhotoshopResource(0x0404, "", SampleIptc()));
  return BuildRaf(jpeg.Build());
}
