/*
 * Checks that the mask makers store their arguments unchanged, that masks are found and numbered
 * by id, and that coverage bytes survive the trip through text. Coverage is packed as pairs of a
 * value byte and a run length, then written as base64. The decoder takes the expected byte count
 * from its caller and refuses text that doesn't fill it exactly.
 */
#include "engine/Masks.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(Masks, MakersFillOnlyTheirFields) {
  const TMaskComponent radial = NewRadialComponent(0.4, 0.6, 0.1, 0.2, moSubtract);
  EXPECT_EQ(radial.Kind, mkRadial);
  EXPECT_EQ(radial.Op, moSubtract);
  EXPECT_EQ(radial.X1, 0.4);
  EXPECT_EQ(radial.Y1, 0.6);
  EXPECT_EQ(radial.RX, 0.1);
  EXPECT_EQ(radial.RY, 0.2);
  EXPECT_EQ(radial.Angle, 0);
  EXPECT_EQ(radial.Feather, DefaultFeather);
  EXPECT_EQ(radial.X2, 0);

  const TMaskComponent color = NewColorComponent(400, 200, 0.3, 0.6, moIntersect);
  EXPECT_EQ(color.X1, 400);  // makers never clamp
  EXPECT_EQ(color.X2, 200);
  EXPECT_EQ(color.Y1, 0.3);
  EXPECT_EQ(color.Feather, 0.6);

  const TMaskComponent lum = NewLuminosityComponent(0.2, 0.8, 0.1, moAdd);
  EXPECT_EQ(lum.X1, 0.2);
  EXPECT_EQ(lum.X2, 0.8);
  EXPECT_EQ(lum.Feather, 0.1);

  const TBrushStroke stroke = NewBrushStroke(bsSquare, 0.05, 0.3, true, 0.1, 0.9);
  EXPECT_EQ(stroke.Points, (std::vector<double>{0.1, 0.9}));
  const TMaskComponent brush = NewBrushComponent(stroke, moAdd);
  ASSERT_EQ(brush.Strokes.size(), 1u);
  EXPECT_EQ(brush.Strokes[0].Shape, bsSquare);
  EXPECT_TRUE(brush.Strokes[0].Erase);

  // The four bytes form two runs, 00 twice and FF twice, so the pairs are 00 02 FF 02, which is
  // AAL/Ag== in base64.
  const TMaskComponent subject = NewSubjectComponent(2, 2, QByteArray("\0\0\xff\xff", 4), moAdd);
  EXPECT_EQ(subject.DataW, 2);
  EXPECT_EQ(subject.DataH, 2);
  EXPECT_EQ(subject.Data, "AAL/Ag==");

  const TMask mask = NewMask(7, NewLinearComponent(0.5, 0.3, 0.5, 0.7, moAdd));
  EXPECT_EQ(mask.Id, 7);
  EXPECT_TRUE(mask.Name.isEmpty());
  EXPECT_FALSE(mask.Invert);
  EXPECT_EQ(mask.Density, 1);
  ASSERT_EQ(mask.Components.size(), 1u);
  EXPECT_EQ(mask.Components[0].Y2, 0.7);
}

TEST(Masks, FindMaskAndNextMaskId) {
  TMasks masks;
  EXPECT_EQ(NextMaskId(masks), 1);
  EXPECT_EQ(FindMask(masks, 1), -1);
  // Id 3 occurs twice, and the search must return the first index. The next id is the largest plus
  // one, 10, although 1 is free.
  masks = {NewMask(3, {}), NewMask(9, {}), NewMask(3, {})};
  EXPECT_EQ(FindMask(masks, 3), 0);
  EXPECT_EQ(FindMask(masks, 9), 1);
  EXPECT_EQ(NextMaskId(masks), 10);
  // The largest id there is does not overflow: the smallest free one is taken.
  masks = {NewMask(1, {}), NewMask(INT_MAX, {}), NewMask(2, {})};
  EXPECT_EQ(NextMaskId(masks), 3);
}

TEST(Masks, CoverageRuns) {
  // A run length has to fit one byte, so 300 zeros split into runs of 255 and 45. With the two FF
  // bytes the pairs are 00 FF 00 2D FF 02.
  const QByteArray example = QByteArray(300, '\0') + QByteArray(2, '\xff');
  EXPECT_EQ(EncodeCoverage(example), "AP8ALf8C");
  EXPECT_EQ(QByteArray::fromBase64(EncodeCoverage(QByteArray(255, 'x')).toLatin1()),
            QByteArray("x\xff", 2));
  EXPECT_EQ(QByteArray::fromBase64(EncodeCoverage(QByteArray(256, 'x')).toLatin1()),
            QByteArray("x\xffx\x01", 4));
  EXPECT_EQ(EncodeCoverage({}), "");

  QByteArray decoded;
  ASSERT_TRUE(DecodeCoverage("AP8ALf8C", 302, decoded));
  EXPECT_EQ(decoded, example);

  // Stretches of seven 255s alternate with quickly changing values up to 200, so long and short
  // runs and bytes above 127 all make the round trip.
  QByteArray grid(512 * 512, '\0');
  for (int i = 0; i < grid.size(); ++i)
    grid[i] = char((i / 7) % 3 == 0 ? 255 : (i % 11) * 20);
  ASSERT_TRUE(DecodeCoverage(EncodeCoverage(grid), int(grid.size()), decoded));
  EXPECT_EQ(decoded, grid);
}

TEST(Masks, DamagedCoverageDecodesToNothing) {
  const auto b64 = [](const QByteArray& pairs) { return QString::fromLatin1(pairs.toBase64()); };
  // The runs of AP8ALf8C add up to 255 + 45 + 2 = 302, so counts of 301 and 303 must both fail.
  // Four bytes need at most four pairs, which is 12 characters of base64.
  const struct {
    QString text;
    int count;
  } cases[] = {
      {"", 1},
      {"AP8ALf8C", 0},
      {"AP8ALf8C", -1},
      {"AP8ALf8C", 301},  // the runs exceed the count
      {"AP8ALf8C", 303},  // the runs fall short
      {"AP8ALf8", 302},   // not padded
      {"AP8A-f8C", 302},  // not in the alphabet
      {"AP8A Lf8C", 302},
      {"AP8=ALf8", 302},                            // padding inside
      {b64(QByteArray("\x05\x02\x07", 3)), 2},      // odd byte count
      {b64(QByteArray("\x05\x00\x07\x02", 4)), 2},  // a run of 0
      {QString(1000, u'A'), 4},                     // longer than any valid text of 4 bytes
  };
  for (const auto& c : cases) {
    // Starts with old content, so the check below proves that a failed decode empties the output.
    QByteArray bytes("stale");
    EXPECT_FALSE(DecodeCoverage(c.text, c.count, bytes)) << c.text.toStdString() << " " << c.count;
    EXPECT_TRUE(bytes.isEmpty());
  }
}

}  // namespace
