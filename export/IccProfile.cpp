/*
 * Builds an ICC profile in memory as a header, a tag table and the tag data. The tag helpers each
 * fill a TBlock and hand over its bytes; BuildIccProfile then walks the tags once, writing table
 * entries and appending data in step so that the offsets match. The total size goes in last, when
 * it is known.
 */
#include "export/IccProfile.h"

#include <QString>
#include <QtEndian>
#include <cmath>
#include <vector>

#include "export/ColorOut.h"

namespace {

constexpr int HeaderSize = 128;
constexpr int TagEntrySize = 12;
constexpr int CurveEntries = 1024;

// Appends big-endian numbers and signatures to a block.
class TBlock {
 public:
  void U8(quint8 v) { fBytes.append(char(v)); }
  void U16(quint16 v) {
    U8(quint8(v >> 8));
    U8(quint8(v));
  }
  void U32(quint32 v) {
    U16(quint16(v >> 16));
    U16(quint16(v));
  }
  // 0.5 becomes 0x00008000 and -0.5 becomes 0xFFFF8000. The step through qint32 matters for
  // negative values, whose direct conversion from double to unsigned is undefined.
  void S15Fixed16(double v) { U32(quint32(qint32(std::nearbyint(v * 65536)))); }
  // Copies exactly four bytes, so text needs at least four; shorter names carry trailing spaces.
  void Signature(const char* text) { fBytes.append(text, 4); }
  void Zeros(int count) { fBytes.append(count, '\0'); }
  // The UTF-16 units reduced to 7 bits, then a NUL.
  void Ascii(const QString& text) {
    for (QChar c : text)
      U8(quint8(c.unicode() & 0x7F));
    U8(0);
  }
  QByteArray Take() { return std::move(fBytes); }

 private:
  QByteArray fBytes;
};

struct TTag {
  const char* Signature;
  QByteArray Data;
};

// textDescriptionType: the ASCII part, then an empty Unicode and an empty ScriptCode part.
QByteArray DescTag(const QString& text) {
  TBlock b;
  b.Signature("desc");
  b.Zeros(4);
  // The length includes the closing NUL that Ascii adds.
  b.U32(quint32(text.size() + 1));
  b.Ascii(text);
  b.U32(0);
  b.U32(0);
  b.U16(0);
  b.U8(0);
  // The ScriptCode text field has a fixed 67 bytes, present even when its count is 0.
  b.Zeros(67);
  return b.Take();
}

QByteArray TextTag(const QString& text) {
  TBlock b;
  b.Signature("text");
  b.Zeros(4);
  b.Ascii(text);
  return b.Take();
}

QByteArray XyzTag(double x, double y, double z) {
  TBlock b;
  b.Signature("XYZ ");
  b.Zeros(4);
  b.S15Fixed16(x);
  b.S15Fixed16(y);
  b.S15Fixed16(z);
  return b.Take();
}

QByteArray CurveTag(TOutputSpace space) {
  TBlock b;
  b.Signature("curv");
  b.Zeros(4);
  if (space == osAdobeRgb || space == osProPhoto) {
    // A count of 1 makes the single number a gamma in 1/256 steps: 563 / 256 is about 2.199 and
    // 461 / 256 about 1.801.
    b.U32(1);
    b.U16(space == osAdobeRgb ? 563 : 461);
    return b.Take();
  }
  b.U32(CurveEntries);
  // Dividing by CurveEntries - 1 makes the first entry the curve at 0 and the last the curve at
  // exactly 1.
  for (int i = 0; i < CurveEntries; ++i)
    b.U16(quint16(std::clamp(
        std::nearbyint(SpaceDecode(space, double(i) / (CurveEntries - 1)) * 65535), 0.0, 65535.0)));
  return b.Take();
}

// Rounds up to a multiple of four: 13 becomes 16, and 16 stays 16.
qsizetype Padded(qsizetype size) {
  return (size + 3) & ~qsizetype(3);
}

}  // namespace

QByteArray BuildIccProfile(TOutputSpace space) {
  const TMatrix3 m = SpaceToXyzMatrix(space);
  // The colourants are the columns of the matrix, hence the varying first index. rTRC must stay
  // directly ahead of the two empty curve tags, which take over the last data written.
  const std::vector<TTag> tags = {
      {"desc", DescTag(SpaceName(space))},
      {"cprt", TextTag(QStringLiteral("Made by Kelvo, free to use"))},
      {"wtpt", XyzTag(PcsIlluminant[0], PcsIlluminant[1], PcsIlluminant[2])},
      {"rXYZ", XyzTag(m[0][0], m[1][0], m[2][0])},
      {"gXYZ", XyzTag(m[0][1], m[1][1], m[2][1])},
      {"bXYZ", XyzTag(m[0][2], m[1][2], m[2][2])},
      {"rTRC", CurveTag(space)},
      // Without data of their own: the green and blue curves share the red one's.
      {"gTRC", {}},
      {"bTRC", {}},
  };

  TBlock header;
  header.U32(0);  // the size, set below
  header.U32(0);  // no preferred CMM
  header.U32(0x02100000);
  header.Signature("mntr");
  header.Signature("RGB ");
  header.Signature("XYZ ");
  for (quint16 part : {2026, 11, 10, 0, 0, 0})
    header.U16(part);
  header.Signature("acsp");
  header.Zeros(28);  // platform, flags, manufacturer, model, attributes, perceptual intent
  for (double v : PcsIlluminant)
    header.S15Fixed16(v);
  header.Signature("Klvo");
  // Fills the header to HeaderSize: 84 bytes precede these 44. The tag offsets rely on that total.
  header.Zeros(44);

  TBlock table;
  table.U32(quint32(tags.size()));
  QByteArray data;
  // Offsets count from the start of the profile; nine tags put the first data at 128 + 4 + 108 =
  // 240.
  qsizetype offset = HeaderSize + 4 + TagEntrySize * qsizetype(tags.size());
  qsizetype lastOffset = 0, lastSize = 0;
  for (const TTag& tag : tags) {
    table.Signature(tag.Signature);
    if (!tag.Data.isEmpty()) {
      lastOffset = offset;
      lastSize = tag.Data.size();
    }
    table.U32(quint32(lastOffset));
    table.U32(quint32(lastSize));
    if (tag.Data.isEmpty()) continue;
    data += tag.Data;
    // Padding keeps the next tag on a four-byte boundary. It advances offset but is left out of
    // the size in the table.
    data.append(Padded(tag.Data.size()) - tag.Data.size(), '\0');
    offset += Padded(tag.Data.size());
  }

  QByteArray profile = header.Take() + table.Take() + data;
  // Overwrites the zero placeholder in the first four bytes.
  qToBigEndian(quint32(profile.size()), profile.data());
  return profile;
}
