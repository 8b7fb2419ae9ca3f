#pragma once

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "photodata/Metadata.h"

// Photo-file structures made in code for the metadata readers' tests, the oracle comparison with
// exiftool, the benchmarks and the fuzzer's seeds: TIFF directories in either byte order, Nikon and
// Fujifilm maker notes, IPTC and Photoshop blocks, ICC profiles, JPEG segments and RAF containers.

// One directory. Values are kept as numbers and written in the byte order chosen at build time;
// a sub-directory pointer (Exif, GPS, interoperability) is a LONG entry whose value is the offset
// of a directory placed after this one. A directory shared by two pointers is placed once.
class TFixtureIfd {
 public:
  TFixtureIfd& Ascii(quint16 tag, const QByteArray& text);  // a NUL is appended
  TFixtureIfd& Bytes(quint16 tag, const QByteArray& bytes, quint16 type = 7);
  TFixtureIfd& Shorts(quint16 tag, std::initializer_list<qint64> values, quint16 type = 3);
  TFixtureIfd& Longs(quint16 tag, std::initializer_list<qint64> values, quint16 type = 4);
  TFixtureIfd& Rationals(quint16 tag, std::initializer_list<std::pair<qint64, qint64>> values,
                         quint16 type = 5);
  TFixtureIfd& Floats(quint16 tag, std::initializer_list<double> values);
  TFixtureIfd& Doubles(quint16 tag, std::initializer_list<double> values);
  // An entry written as given: any type and count, the 4-byte field holding `field`.
  TFixtureIfd& Raw(quint16 tag, quint16 type, quint32 count, quint32 field);
  TFixtureIfd& Sub(quint16 tag, std::shared_ptr<TFixtureIfd> ifd);
  // The directory the next-IFD pointer leads to (the readers never follow it).
  TFixtureIfd& Next(std::shared_ptr<TFixtureIfd> ifd);

  // Appends the directory, its values and its sub-directories at the end of `out`, offsets
  // counting from `base`; returns the directory's offset.
  quint32 Place(QByteArray& out, qint64 base, bool bigEndian) const;

 private:
  struct TUnit {
    int Size;  // 1, 2, 4 or 8 bytes
    quint64 Bits;
  };
  struct TEntry {
    quint16 Tag, Type;
    quint32 Count;
    std::vector<TUnit> Units;
    std::shared_ptr<TFixtureIfd> Sub;
    bool RawField = false;
    quint32 Field = 0;
  };
  TFixtureIfd& Add(TEntry entry);
  quint32 PlaceOnce(QByteArray& out, qint64 base, bool bigEndian,
                    std::map<const TFixtureIfd*, quint32>& placed) const;

  std::vector<TEntry> fEntries;
  std::shared_ptr<TFixtureIfd> fNext;
};

using PFixtureIfd = std::shared_ptr<TFixtureIfd>;
inline PFixtureIfd NewIfd() {
  return std::make_shared<TFixtureIfd>();
}

// A TIFF file: header ("II" or "MM", the magic number, IFD0's offset) and IFD0 at byte 8.
QByteArray BuildTiff(const TFixtureIfd& ifd0, bool bigEndian, quint16 magic = 42);
// "Nikon", NUL, version 2.10 and a TIFF of its own at byte 10.
QByteArray NikonMakerNote(const TFixtureIfd& ifd, bool bigEndian);
// "FUJIFILM", the little-endian directory offset 12, the little-endian directory.
QByteArray FujiMakerNote(const TFixtureIfd& ifd);

// IPTC-IIM datasets and the Photoshop resource block holding them.
struct TIptcDataset {
  int Record, Dataset;
  QByteArray Data;
};
QByteArray BuildIptc(std::initializer_list<TIptcDataset> datasets);
QByteArray PhotoshopResource(quint16 id, const QByteArray& name, const QByteArray& data);

// An ICC profile with the header fields the reader shows and "desc" and "cprt" tags.
struct TIccFixture {
  int Major = 2, Minor = 1;  // the description is "desc" before version 4, "mluc" from it on
  QByteArray Class = "mntr", Space = "RGB ", Pcs = "XYZ ", Platform = "APPL", Cmm = "lcms";
  QByteArray Creator = "kvlo";
  int Intent = 0;
  int Year = 2024, Month = 5, Day = 6, Hour = 7, Minute = 8, Second = 9;
  QString Description = QStringLiteral("Kelvo Test RGB");
  QString Copyright = QStringLiteral("No copyright");
  QByteArray Build() const;
};

// A JPEG: SOI, the segments in order, a tiny scan and EOI.
class TJpegFixture {
 public:
  TJpegFixture& Segment(quint8 marker, const QByteArray& payload);
  TJpegFixture& Exif(const QByteArray& tiff);
  TJpegFixture& Photoshop(const QByteArray& resources);
  TJpegFixture& IccChunk(int sequence, int count, const QByteArray& data);
  QByteArray Build() const;

 private:
  QByteArray fSegments;
};

// A Fujifilm RAF: header with the camera name, the embedded JPEG, the RAF directory with the raw
// size, and a few bytes standing for the mosaic.
QByteArray BuildRaf(const QByteArray& jpeg, const QByteArray& model = "X-T4");

// Writes a big-endian 32-bit number over the bytes at pos (for damaging built files).
void PutBig32(QByteArray& bytes, qint64 pos, quint32 value);

// What the readers make of the bytes, read as a photo file.
std::unique_ptr<TPhotoMetadata> ReadBytes(const QByteArray& bytes);

// Complete files as cameras write them, with the values the tests check.
// NEF-like: IFD0 (make, model, software, date, artist, orientation, IPTC and ICC blocks), Exif
// with a Nikon maker note and an interoperability directory, GPS.
QByteArray NefLikeFile(bool bigEndian);
// RAF-like: the JPEG preview carries EXIF with a Fujifilm maker note, IPTC and a chunked ICC.
QByteArray RafLikeFile();
