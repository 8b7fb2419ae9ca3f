/*
 * Checks the text form of mask lists: how numbers and masks are written, what the reader accepts,
 * corrects or drops, and how a stroke's text grows point by point. Most checks compare whole
 * texts, so key order, omitted defaults and rounding are all part of the contract. Reading and
 * writing again must give the same text, because a list is stored as text and later compared or
 * extended in that form. The growing text has to match a full write after every point.
 */
#include "engine/MasksJson.h"

#include <gtest/gtest.h>
#include <QStringList>

#include <cmath>
#include <limits>

namespace {

// Reads a text and writes the list again: the canonical form of what the reader kept.
QString Reread(const QString& text) {
  return MasksToJson(MasksFromJson(text));
}

// A mask list text of n copies of an element, or of the elements made by a function.
template <class TMake>
QString ListOf(int n, TMake make) {
  // The pieces are joined as they are, so make must return valid JSON for its index. Different
  // indices let a test see which elements survived a limit.
  QStringList items;
  for (int i = 0; i < n; ++i)
    items << make(i);
  return "[" + items.join(",") + "]";
}

// Numbers get at most five decimals, halves are rounded away from zero, trailing zeros are cut and
// a negative zero loses its sign. So 0.000004 becomes 0 while 0.000005 becomes 0.00001. Large
// values keep 15 significant digits, and 1e20 is written with a capital E and no plus sign.
TEST(MasksJson, NumberText) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.5, "0.5"},
      {1, "1"},
      {120, "120"},
      {2, "2"},
      {0.123456, "0.12346"},
      {0.000004, "0"},
      {-0.000001, "0"},
      {-0.0, "0"},
      {0, "0"},
      {-0.25, "-0.25"},
      {0.000005, "0.00001"},
      {-0.000005, "-0.00001"},
      {1.234565, "1.23457"},  // rounded on the 15-digit text, not on the binary value
      {99999.999996, "100000"},
      {123456789012345.6, "123456789012346"},
      {1e20, "1E20"},
      {-1.5e20, "-1.5E20"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MaskNumberText(c.value), c.text) << c.value;
}

TEST(MasksJson, WritesEveryKind) {
  TMask sky = NewMask(1, NewLinearComponent(0.5, 0.3, 0.5, 0.7, moAdd));
  sky.Name = "Sky";
  EXPECT_EQ(
      MasksToJson({sky}),
      R"([{"id":1,"name":"Sky","c":[{"k":"linear","op":"add","x1":0.5,"y1":0.3,"x2":0.5,"y2":0.7}]}])");

  // Erase adds "e":1 to the stroke; a stroke that paints has no such key.
  TBrushStroke erase = NewBrushStroke(bsTriangle, 0.02, 0.25, true, 0.1, 0.2);
  erase.Points.insert(erase.Points.end(), {0.3, 0.4});
  TMask all = NewMask(12, NewRadialComponent(0.4, 0.6, 0.1, 0.2, moSubtract));
  all.Name = QStringLiteral("a\"\\/\t\n\b\f\r\x01\u00e9\u20ac");
  all.Invert = true;
  all.Density = 0.25;
  all.Components[0].Angle = -30;
  all.Components.push_back(NewBrushComponent(erase, moIntersect));
  all.Components.push_back(NewLuminosityComponent(0.1, 0.9, 0.4, moAdd));
  all.Components.push_back(NewColorComponent(200, 30, 0.12, 0.5, moAdd));
  // The bytes are packed on creation, and the component keeps the packed text: after reading, Data
  // is still that text and not three bytes.
  all.Components.push_back(NewSubjectComponent(3, 1, QByteArray(3, '\xff'), moAdd));
  EXPECT_EQ(
      MasksToJson({all}),
      R"([{"id":12,"name":"a\"\\/\t\n\b\f\r\u0001\u00E9\u20AC","inv":1,"d":0.25,"c":[)"
      R"({"k":"radial","op":"sub","cx":0.4,"cy":0.6,"rx":0.1,"ry":0.2,"a":-30,"f":0.5},)"
      R"({"k":"brush","op":"int","s":[{"sh":2,"r":0.02,"f":0.25,"e":1,"p":[0.1,0.2,0.3,0.4]}]},)"
      R"({"k":"lum","op":"add","lo":0.1,"hi":0.9,"f":0.4},)"
      R"({"k":"col","op":"add","hue":200,"r":30,"s":0.12,"f":0.5},)"
      R"({"k":"subj","op":"add","w":3,"h":1,"d":"/wM="}]}])");
  // Written text must be a fixed point: reading it and writing it again changes nothing.
  EXPECT_EQ(Reread(MasksToJson({all})), MasksToJson({all}));
  const TMasks back = MasksFromJson(MasksToJson({all}));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].Name, all.Name);
  EXPECT_TRUE(back[0].Invert);
  EXPECT_EQ(back[0].Components[1].Strokes[0].Points, erase.Points);
  EXPECT_EQ(back[0].Components[4].Data, "/wM=");
}

TEST(MasksJson, LeavesOutDefaultsAndNeverWritesNonFiniteNumbers) {
  // An empty list is the empty text and not "[]", whereas a mask without components still writes
  // "c":[].
  EXPECT_EQ(MasksToJson({}), "");
  TMask mask = NewMask(2, NewLinearComponent(NAN, HUGE_VAL, -HUGE_VAL, 0.1, moAdd));
  // The default is tested after rounding: 0.9999995 becomes 1 at five decimals, so "d" is left
  // out. NaN and infinity are replaced by the field's default, here x1 0.5, y1 0.3 and x2 0.5.
  mask.Density = 0.9999995;
  EXPECT_EQ(MasksToJson({mask}),
            R"([{"id":2,"c":[{"k":"linear","op":"add","x1":0.5,"y1":0.3,"x2":0.5,"y2":0.1}]}])");
  mask.Density = NAN;
  // A bad radius or feather falls back to 0.03 and 0.5, while a bad point coordinate becomes 0, so
  // the pairs of the point list stay aligned.
  mask.Components = {NewBrushComponent(NewBrushStroke(bsCircle, NAN, NAN, false, NAN, 0.5), moAdd)};
  EXPECT_EQ(
      MasksToJson({mask}),
      R"([{"id":2,"c":[{"k":"brush","op":"add","s":[{"sh":0,"r":0.03,"f":0.5,"p":[0,0.5]}]}]}])");
  mask.Components = {};
  EXPECT_EQ(MasksToJson({mask}), R"([{"id":2,"c":[]}])");
}

// One bad element never spoils the rest of a list: it is dropped or corrected and its neighbours
// are kept. Only a text that does not parse, or whose top level is not an array, gives an empty
// list.
TEST(MasksJson, ReaderTakesWhatItCanUse) {
  // Integers round halves to the even number: id 2.5 gives 2, id 3.5 gives 4, shape 1.5 gives 2.
  // Sizes are clamped (rx 9 to 4, ry 0 to 0.001) but positions are not, so x1 stays -5. Hue wraps,
  // -30 to 330 and 725 to 5, and hi is raised to lo when below it. Flags need a number: true is
  // ignored, -1 counts as set. Point lists skip entries that are not numbers and lose an odd last
  // one. A subject map is kept only if its data fits its width and height.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"not json", ""},
      {"[1,", ""},
      {R"({"id":1})", ""},
      {"[]", ""},
      {R"([1,"x",null,[],{"id":0},{"id":-3},{},{"id":"4"},{"id":1e10},{"id":2.5}])",
       R"([{"id":2,"c":[]}])"},
      {R"([{"id":3.5,"name":12,"inv":true,"d":2,"c":{}},{"id":1,"inv":-1,"d":-0.5}])",
       R"([{"id":4,"name":"12","c":[]},{"id":1,"inv":1,"d":0,"c":[]}])"},
      {R"([{"id":1,"c":[{"k":"linear","op":"ADD","x1":-5},{"k":"LINEAR"},{"k":"radial","op":"sub","rx":9,"ry":0,"f":2}]}])",
       R"([{"id":1,"c":[{"k":"linear","op":"add","x1":-5,"y1":0.3,"x2":0.5,"y2":0.7},)"
       R"({"k":"radial","op":"sub","cx":0.5,"cy":0.5,"rx":4,"ry":0.001,"a":0,"f":1}]}])"},
      {R"([{"id":1,"c":[{"k":"lum","lo":0.6,"hi":0.2},{"k":"lum","lo":"x","f":1e999}]}])",
       R"([{"id":1,"c":[{"k":"lum","op":"add","lo":0.6,"hi":0.6,"f":0.4},)"
       R"({"k":"lum","op":"add","lo":0,"hi":0.35,"f":0.4}]}])"},
      {R"([{"id":1,"c":[{"k":"col","hue":-30,"r":0},{"k":"col","hue":360,"r":500,"s":-1},{"k":"col","hue":725}]}])",
       R"([{"id":1,"c":[{"k":"col","op":"add","hue":330,"r":1,"s":0.12,"f":0.5},)"
       R"({"k":"col","op":"add","hue":0,"r":120,"s":0,"f":0.5},)"
       R"({"k":"col","op":"add","hue":5,"r":20,"s":0.12,"f":0.5}]}])"},
      {R"([{"id":1,"c":[{"k":"brush","s":[{"p":[0.1,0.2,0.3]},{"p":[0.1]},{"p":"x"},7,)"
       R"({"sh":3,"r":5,"f":-1,"e":true,"p":["a",0.4,null,0.5,1e999]},{"sh":1.5,"r":0,"e":2,"p":[1,2]}]},)"
       R"({"k":"brush"}]}])",
       R"([{"id":1,"c":[{"k":"brush","op":"add","s":[{"sh":0,"r":0.03,"f":0.5,"p":[0.1,0.2]},)"
       R"({"sh":0,"r":1,"f":0,"p":[0.4,0.5]},{"sh":2,"r":0.0005,"f":0.5,"e":1,"p":[1,2]}]},)"
       R"({"k":"brush","op":"add","s":[]}]}])"},
      {R"([{"id":1,"c":[{"k":"subj","w":3,"h":1,"d":"/wM="},{"k":"subj","w":600,"h":1,"d":"/wM="},)"
       R"({"k":"subj","w":2,"h":1,"d":"/wM="},{"k":"subj","w":4,"h":1,"d":"/wM="},)"
       R"({"k":"subj","w":3,"h":1,"d":"/w"},{"k":"subj","w":3,"d":"/wM="},{"k":"subj","w":3,"h":1}]}])",
       R"([{"id":1,"c":[{"k":"subj","op":"add","w":3,"h":1,"d":"/wM="}]}])"},
  };
  // The result is seen through the writer, so a value corrected to its default simply disappears:
  // density 2 is clamped to 1 and leaves no "d".
  for (const auto& c : cases)
    EXPECT_EQ(Reread(c.in), c.out) << c.in;
}

TEST(MasksJson, ReaderLimits) {
  const QString linear = R"({"k":"linear"})";
  const TMasks masks =
      MasksFromJson(ListOf(40, [](int i) { return QString(R"({"id":%1})").arg(i); }));
  ASSERT_EQ(masks.size(), 32u);  // the mask with id 0 was dropped without taking a place
  EXPECT_EQ(masks.front().Id, 1);
  EXPECT_EQ(masks.back().Id, 32);

  // Indices 0, 3, 6 and 9 have an unknown kind. The eight linear components left must all be kept,
  // so unknown ones take no place.
  const QString components =
      ListOf(12, [&](int i) { return i % 3 == 0 ? QString(R"({"k":"x"})") : linear; });
  const TMasks one = MasksFromJson(QString(R"([{"id":1,"c":%1}])").arg(components));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].Components.size(), 8u);

  // Stroke 0 has only half a point and is dropped without taking a place, so the 400 strokes kept
  // are numbers 1 to 400.
  const QString strokes = ListOf(450, [](int i) {
    return i == 0 ? QString(R"({"p":[1]})") : QString(R"({"p":[%1,0.5]})").arg(i);
  });
  const TMasks brush =
      MasksFromJson(QString(R"([{"id":1,"c":[{"k":"brush","s":%1}]}])").arg(strokes));
  const auto& kept = brush[0].Components[0].Strokes;
  ASSERT_EQ(kept.size(), 400u);
  EXPECT_EQ(kept.front().Points[0], 1);
  EXPECT_EQ(kept.back().Points[0], 400);

  // The limit counts numbers, not points: 6000 numbers are 3000 points, and since they start at 0
  // the last one kept is 5999.
  const QString points = ListOf(7001, [](int i) { return QString::number(i); });
  const TMasks long_ =
      MasksFromJson(QString(R"([{"id":1,"c":[{"k":"brush","s":[{"p":%1}]}]}])").arg(points));
  const auto& stroke = long_[0].Components[0].Strokes[0].Points;
  ASSERT_EQ(stroke.size(), 6000u);
  EXPECT_EQ(stroke.back(), 5999);
}

TEST(MasksJson, RoundTripKeepsEveryField) {
  TMasks masks;
  // The three ids run through all three shapes and all three operations, and only the second
  // stroke erases.
  for (int id = 1; id <= 3; ++id) {
    TBrushStroke stroke =
        NewBrushStroke(TBrushShape(id - 1), 0.01 * id, 0.2, id == 2, 0.12345, 0.5);
    for (int p = 0; p < 50; ++p)
      stroke.Points.insert(stroke.Points.end(), {p * 0.01, 1 - p * 0.02});
    TMask mask = NewMask(id * 10, NewBrushComponent(stroke, moAdd));
    mask.Components.push_back(NewColorComponent(12.5, 40, 0.3, 0.7, TMaskOp(id - 1)));
    mask.Name = QStringLiteral("Mask \u00fc%1").arg(id);
    mask.Density = 0.1 * id;
    masks.push_back(mask);
  }
  const QString text = MasksToJson(masks);
  const TMasks back = MasksFromJson(text);
  ASSERT_EQ(back.size(), masks.size());
  for (size_t i = 0; i < masks.size(); ++i) {
    EXPECT_EQ(back[i].Id, masks[i].Id);
    EXPECT_EQ(back[i].Name, masks[i].Name);
    EXPECT_NEAR(back[i].Density, masks[i].Density, 1e-12);
    ASSERT_EQ(back[i].Components.size(), 2u);
    const TBrushStroke& a = back[i].Components[0].Strokes[0];
    const TBrushStroke& b = masks[i].Components[0].Strokes[0];
    EXPECT_EQ(a.Shape, b.Shape);
    EXPECT_EQ(a.Erase, b.Erase);
    ASSERT_EQ(a.Points.size(), b.Points.size());
    // Rounding to five decimals moves a coordinate by at most half of the last place, which is
    // 5e-6.
    for (size_t p = 0; p < a.Points.size(); ++p)
      EXPECT_NEAR(a.Points[p], b.Points[p], 5e-6);
    EXPECT_EQ(back[i].Components[1].Op, masks[i].Components[1].Op);
    // The colour component keeps its hue in X1.
    EXPECT_EQ(back[i].Components[1].X1, 12.5);
  }
  EXPECT_EQ(MasksToJson(back), text);
}

// Points appended to a stroke of the kept text give the text and the numbers that writing the
// whole list and reading it back give, wherever the stroke stands and whatever the numbers.
TEST(MasksJson, AGrowingStrokesTextIsTheWholeListsText) {
  TBrushStroke stroke = NewBrushStroke(bsSquare, 0.02, 0.4, true, 0.25, 0.75);
  TMaskComponent brush = NewBrushComponent(stroke, moSubtract);
  brush.Strokes.push_back(stroke);
  brush.Strokes.back().Points.clear();  // a stroke without points yet
  TMask first = NewMask(1, brush);
  first.Name = QStringLiteral("\"Haut\" \u00e9\u0001");
  first.Components.push_back(NewLinearComponent(0.1, 0.2, 0.3, 0.4, moAdd));
  const TMasks list = {first, NewMask(2, brush)};
  // Values whose text differs from the number: 0.123456789 is shortened, 0.999995 rounds up to 1,
  // the tiny ones become 0, 1e16 is very large and infinity cannot be written at all.
  const double points[][2] = {{0.123456789, 0.000004},
                              {-0.5, 1e16},
                              {std::numeric_limits<double>::infinity(), 0.999995},
                              {2.5e-6, -0.0000049}};
  const struct {
    int mask, comp, stroke;
  } rows[] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}};
  // The positions differ in what surrounds the new text: a stroke with points and another stroke
  // after it, an empty stroke whose first number needs no comma before it, and the last stroke of
  // the last mask.
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.mask << row.comp << row.stroke);
    TMasks grown = list;
    // The reference stays valid while points are added, because only this innermost vector grows.
    std::vector<double>& kept =
        grown[size_t(row.mask)].Components[size_t(row.comp)].Strokes[size_t(row.stroke)].Points;
    TGrowingStrokeText text;
    ASSERT_TRUE(text.Start(list, row.mask, row.comp, row.stroke));
    EXPECT_EQ(text.Text(), MasksToJson(list));
    for (const auto& p : points) {
      // Append returns the coordinates as the reader will see them, so a caller can keep its own
      // stroke equal to the stored one without parsing the text.
      double x = 0, y = 0;
      ASSERT_TRUE(text.Append(p[0], p[1], x, y));
      kept.insert(kept.end(), {p[0], p[1]});
      ASSERT_EQ(text.Text(), MasksToJson(grown));
      // Read only after a point was added: the reader drops a stroke without a full point, and the
      // index would then miss it.
      const TMasks read = MasksFromJson(text.Text());
      const std::vector<double>& readPoints =
          read[size_t(row.mask)].Components[size_t(row.comp)].Strokes[size_t(row.stroke)].Points;
      ASSERT_EQ(readPoints.size(), kept.size());
      EXPECT_EQ(readPoints[kept.size() - 2], x);
      EXPECT_EQ(readPoints[kept.size() - 1], y);
    }
  }
  // Start refuses a component that is not a brush, a mask index past the end and a stroke index
  // past the end. After a refusal the object is not started, and Append fails as well.
  TGrowingStrokeText text;
  EXPECT_FALSE(text.Start(list, 0, 1, 0));  // a linear component
  EXPECT_FALSE(text.Start(list, 2, 0, 0));
  EXPECT_FALSE(text.Start(list, 1, 0, 2));
  EXPECT_FALSE(text.Started());
  double x = 0, y = 0;
  EXPECT_FALSE(text.Append(0.5, 0.5, x, y));
}

}  // namespace
