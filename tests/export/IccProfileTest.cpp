/*
 * Checks the exact bytes that BuildIccProfile produces for the four output spaces. The helpers
 * read big-endian fields at fixed offsets, and TagTable turns the directory after the 128 byte
 * header into entries whose offsets lead to the tag data. One test covers the header, one follows
 * the directory through the data, and the last compares two profiles tag by tag.
 */
#include "export/IccProfile.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include "export/ColorOut.h"

namespace {

quint32 U32(const QByteArray& p, qsizetype at) {
  return qFromBigEndian<quint32>(p.constData() + at);
}
quint16 U16(const QByteArray& p, qsizetype at) {
  return qFromBigEndian<quint16>(p.constData() + at);
}
// Signed 16.16 fixed point: the cast to qint32 comes before the division so that negative matrix
// entries keep their sign.
double S15(const QByteArray& p, qsizetype at) {
  return qint32(U32(p, at)) / 65536.0;
}

struct TTagEntry {
  QByteArray signature;
  quint32 offset, size;
};

// The count sits at byte 128 and 12 byte entries follow from 132, so p must hold at least the
// header and the count.
std::vector<TTagEntry> TagTable(const QByteArray& p) {
  std::vector<TTagEntry> tags;
  for (quint32 i = 0; i < U32(p, 128); ++i) {
    const qsizetype at = 132 + 12 * i;
    tags.push_back({p.mid(at, 4), U32(p, at + 4), U32(p, at + 8)});
  }
  return tags;
}

TEST(IccProfile, HeaderOfEverySpace) {
  const struct {
    TOutputSpace space;
    qsizetype size;
  } cases[] = {{osSrgb, 2512}, {osDisplayP3, 2520}, {osAdobeRgb, 480}, {osProPhoto, 476}};
  for (const auto& c : cases) {
    const QByteArray p = BuildIccProfile(c.space);
    SCOPED_TRACE(SpaceName(c.space).toStdString());
    // ASSERT rather than EXPECT, because the reads below use fixed offsets and need the full
    // header.
    ASSERT_EQ(p.size(), c.size);
    EXPECT_EQ(U32(p, 0), quint32(c.size));
    EXPECT_EQ(U32(p, 4), 0u);
    EXPECT_EQ(U32(p, 8), 0x02100000u);
    EXPECT_EQ(p.mid(12, 12), "mntrRGB XYZ ");
    const quint16 date[] = {2026, 11, 10, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(U16(p, 24 + 2 * i), date[i]);
    EXPECT_EQ(p.mid(36, 4), "acsp");
    EXPECT_EQ(p.mid(40, 28), QByteArray(28, '\0'));
    EXPECT_EQ(U32(p, 68), 63190u);  // 0.9642
    EXPECT_EQ(U32(p, 72), 65536u);
    EXPECT_EQ(U32(p, 76), 54061u);  // 0.8249
    EXPECT_EQ(p.mid(80, 4), "Klvo");
    EXPECT_EQ(p.mid(84, 44), QByteArray(44, '\0'));
  }
}

TEST(IccProfile, TagTableAndData) {
  for (TOutputSpace space : {osSrgb, osDisplayP3, osAdobeRgb, osProPhoto}) {
    const QByteArray p = BuildIccProfile(space);
    const QString name = SpaceName(space);
    SCOPED_TRACE(name.toStdString());
    const auto tags = TagTable(p);
    ASSERT_EQ(tags.size(), 9u);
    const char* order[] = {"desc", "cprt", "wtpt", "rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"};
    // Tag data starts right after the directory: 128 + 4 + 9 * 12 = 240.
    quint32 next = 240;
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(tags[i].signature, order[i]);
      // The green and blue curves reuse the red curve's data, so they take no room and must not
      // advance next.
      if (i >= 7) continue;
      EXPECT_EQ(tags[i].offset, next);
      // Sizes are stored unpadded, but data starts on 4 byte bounds: a size of 35 moves next by
      // 36.
      next += (tags[i].size + 3) & ~3u;
    }
    EXPECT_EQ(next, quint32(p.size()));
    for (int i : {7, 8}) {
      EXPECT_EQ(tags[i].offset, tags[6].offset);
      EXPECT_EQ(tags[i].size, tags[6].size);
    }

    const quint32 desc = tags[0].offset;
    // 8 bytes of type, 4 of length, the name with its NUL and 78 zero bytes: 91 plus the name.
    EXPECT_EQ(tags[0].size, quint32(name.size() + 91));
    EXPECT_EQ(p.mid(desc, 8), QByteArray("desc\0\0\0\0", 8));
    EXPECT_EQ(U32(p, desc + 8), quint32(name.size() + 1));  // with the NUL
    EXPECT_EQ(p.mid(desc + 12, name.size() + 1), name.toLatin1() + '\0');
    EXPECT_EQ(p.mid(desc + 13 + name.size(), 78), QByteArray(78, '\0'));

    EXPECT_EQ(tags[1].size, 35u);
    EXPECT_EQ(p.mid(tags[1].offset, 35),
              QByteArray("text\0\0\0\0Made by Kelvo, free to use", 34) + '\0');

    const TMatrix3 m = SpaceToXyzMatrix(space);
    for (int t = 2; t < 6; ++t) {
      EXPECT_EQ(tags[t].size, 20u);
      EXPECT_EQ(p.mid(tags[t].offset, 8), QByteArray("XYZ \0\0\0\0", 8));
      for (int k = 0; k < 3; ++k) {
        // Tag t holds matrix column t - 3, so gXYZ (t = 4) reads m[k][1]. The tolerance of half a
        // unit demands rounding to nearest.
        const double expected = t == 2 ? PcsIlluminant[k] : m[k][t - 3];
        EXPECT_NEAR(S15(p, tags[t].offset + 8 + 4 * k), expected, 0.5 / 65536) << t << k;
      }
    }

    const quint32 curve = tags[6].offset;
    EXPECT_EQ(p.mid(curve, 8), QByteArray("curv\0\0\0\0", 8));
    if (space == osAdobeRgb || space == osProPhoto) {
      EXPECT_EQ(tags[6].size, 14u);
      EXPECT_EQ(U32(p, curve + 8), 1u);
      // A single entry is a gamma in 1/256 steps: 563 / 256 is about 2.199, 461 / 256 about 1.801.
      EXPECT_EQ(U16(p, curve + 12), space == osAdobeRgb ? 563 : 461);
    } else {
      EXPECT_EQ(tags[6].size, 2060u);
      EXPECT_EQ(U32(p, curve + 8), 1024u);
      EXPECT_EQ(U16(p, curve + 12), 0);
      EXPECT_EQ(U16(p, curve + 12 + 2 * 1023), 65535);
      EXPECT_EQ(U16(p, curve + 12 + 2 * 512),
                quint16(std::nearbyint(SpaceDecode(space, 512.0 / 1023) * 65535)));
    }
  }
}

TEST(IccProfile, SrgbAndDisplayP3ShareTheCurveOnly) {
  const QByteArray srgb = BuildIccProfile(osSrgb), p3 = BuildIccProfile(osDisplayP3);
  const auto a = TagTable(srgb), b = TagTable(p3);
  for (int t = 0; t < 7; ++t) {
    const bool same = srgb.mid(a[t].offset, a[t].size) == p3.mid(b[t].offset, b[t].size);
    EXPECT_EQ(same, t == 1 || t == 2 || t == 6) << a[t].signature.toStdString();
  }
  EXPECT_EQ(BuildIccProfile(osSrgb), srgb);
}

}  // namespace
