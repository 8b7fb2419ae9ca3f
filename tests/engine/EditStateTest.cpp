/*
 * Pins down the edit state as an immutable set of keyed values, each a number, a text or a JSON
 * text. The tests build states by applying change lists to the empty state, then read them back
 * through typed getters, the key list, comparison and JSON. Two kinds of equality run through
 * them: EXPECT_EQ on two handles asks for the same object, while SameAs compares contents.
 */
#include "engine/EditState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

IEditState State(const TEditChanges& changes) { return EmptyEditState()->Apply(changes); }

const QString Tint = QStringLiteral("g.tint");
const QString Exposure = QStringLiteral("g.exposure");

// Callers can detect "nothing changed" by comparing handles. A number 5e-10 away from the stored
// one counts as equal, one 2e-9 away does not, so the tolerance lies between the two.
TEST(EditState, ApplyReturnsTheSameObjectWhenNothingDiffers) {
  const IEditState s = State({TEditChange::Number(Exposure, 1)});
  EXPECT_EQ(s->Apply({}), s);
  EXPECT_EQ(s->Apply({TEditChange::Delete(Tint)}), s);
  EXPECT_EQ(s->Apply({TEditChange::Number(Exposure, 1 + 5e-10)}), s);
  EXPECT_NE(s->Apply({TEditChange::Number(Exposure, 1 + 2e-9)}), s);
  EXPECT_NE(s->Apply({TEditChange::Json(Exposure, "1")}), s);  // the kind differs
}

// Changes take effect in list order, so 4 then 7 leaves 7. Setting and then deleting a key still
// yields a new object, although its contents match the start: a different handle does not prove
// different contents.
TEST(EditState, ApplySeesEarlierChangesOfTheList) {
  const IEditState s = State({TEditChange::Number(Exposure, 1)});
  const IEditState setAndDelete = s->Apply({TEditChange::Number(Tint, 4), TEditChange::Delete(Tint)});
  EXPECT_NE(setAndDelete, s);
  EXPECT_FALSE(setAndDelete->Has(Tint));
  EXPECT_TRUE(setAndDelete->SameAs(s));
  const IEditState twice = s->Apply({TEditChange::Number(Tint, 4), TEditChange::Number(Tint, 7)});
  EXPECT_EQ(twice->Num(Tint, 0), 7);
  EXPECT_EQ(s->Num(Tint, -1), -1);  // the original is never changed
}

// A NaN or infinite number acts as a delete: the stored 2 disappears and the read gives the
// caller's default 0.5, not the old value.
TEST(EditState, NonFiniteNumbersNeverEnter) {
  const IEditState s = State({TEditChange::Number(Exposure, 2)});
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    const IEditState t = s->Apply({TEditChange::Number(Exposure, bad)});
    EXPECT_FALSE(t->Has(Exposure));
    EXPECT_EQ(t->Num(Exposure, 0.5), 0.5);
  }
  // The constructor takes its values directly, without going through Apply, so it has to drop
  // non-finite numbers as well.
  EXPECT_TRUE(TEditState({{Tint, {evNumber, std::nan(""), {}}}}).IsEmpty());
}

// Reads do not convert between numbers and text: either one asked for as the other gives the
// default. JSON is readable as text, in its raw form.
TEST(EditState, TypedReadsFallBackToTheDefault) {
  const IEditState s = State({TEditChange::Text(Tint, "warm"), TEditChange::Number(Exposure, 1.5),
                              TEditChange::Json("masks", "[]")});
  EXPECT_EQ(s->Num(Tint, 3), 3);
  EXPECT_EQ(s->Text(Exposure, "d"), "d");
  EXPECT_EQ(s->Text("masks", "d"), "[]");
  EXPECT_EQ(s->Text("absent", "d"), "d");
  TEditValue value;
  EXPECT_FALSE(s->ValueOf("absent", value));
  EXPECT_EQ(value.Kind, evNumber);
  EXPECT_EQ(value.Num, 0);
  EXPECT_TRUE(s->ValueOf(Exposure, value));
  EXPECT_EQ(value.Num, 1.5);
}

// Ordinal order compares character codes, so capital T sorts before e, and e before t.
TEST(EditState, KeysInOrdinalOrder) {
  const IEditState s = State({TEditChange::Number("g.tint", 1), TEditChange::Number("g.Tint", 1),
                              TEditChange::Number("g.exposure", 1), TEditChange::Json("masks", "[]")});
  EXPECT_EQ(s->Keys(), QStringList({"g.Tint", "g.exposure", "g.tint", "masks"}));
}

// Text and JSON with the same characters are the same, but the number 0 equals neither "0" nor an
// absent key. Each pair is compared both ways, since the result must not depend on the side.
TEST(EditState, SameAs) {
  const struct {
    TEditChanges a, b;
    bool same;
  } cases[] = {
      {{TEditChange::Number(Tint, 1)}, {TEditChange::Number(Tint, 1 + 5e-10)}, true},
      {{TEditChange::Number(Tint, 1)}, {TEditChange::Number(Tint, 1 + 2e-9)}, false},
      {{TEditChange::Text(Tint, "[1]")}, {TEditChange::Json(Tint, "[1]")}, true},
      {{TEditChange::Number(Tint, 0)}, {TEditChange::Text(Tint, "0")}, false},
      {{TEditChange::Text(Tint, "")}, {TEditChange::Number(Tint, 0)}, false},
      {{TEditChange::Number(Tint, 1)}, {TEditChange::Number(Tint, 1), TEditChange::Number(Exposure, 0)}, false},
      {{TEditChange::Number(Tint, 1)}, {TEditChange::Number(Exposure, 1)}, false},
      {{}, {}, true},
  };
  for (const auto& c : cases) {
    const IEditState a = State(c.a), b = State(c.b);
    EXPECT_EQ(a->SameAs(b), c.same);
    EXPECT_EQ(b->SameAs(a), c.same);
  }
  EXPECT_FALSE(EmptyEditState()->SameAs(nullptr));
}

// Valid JSON is embedded with its digits intact, so 0.0000 stays 0.0000. Text that does not parse,
// the empty string included, is written as a quoted string, which keeps the whole document valid.
// Whole numbers gain ".0".
TEST(EditState, ToJsonText) {
  const IEditState s = State({TEditChange::Number("g.exposure", 25), TEditChange::Number("g.tiny", 0.00001),
                              TEditChange::Text("g.name", "x"),
                              TEditChange::Json("g.curveLuma", "[[0.0000,0.0000],[1.0000,1.0000]]"),
                              TEditChange::Json("g.bad", "[1,"), TEditChange::Json("g.empty", "")});
  EXPECT_EQ(JsonToUtf8(s->ToJson(), JsonCompact),
            "{\"g.bad\":\"[1,\",\"g.curveLuma\":[[0.0000,0.0000],[1.0000,1.0000]],\"g.empty\":\"\","
            "\"g.exposure\":25.0,\"g.name\":\"x\",\"g.tiny\":1E-5}");
}

// The unparsable value returns as text instead of JSON; the round trip still holds because SameAs
// treats those two kinds alike.
TEST(EditState, JsonRoundTripIsSameAs) {
  const IEditState s = State({TEditChange::Number("g.exposure", 0.1 + 0.2), TEditChange::Number("g.big", 1e20),
                              TEditChange::Text("g.t", QStringLiteral("\u00e9\n\"")),
                              TEditChange::Json("masks", "[{\"id\":1,\"name\":\"\\u00E9\",\"d\":0.50000}]"),
                              TEditChange::Json("g.curveR", "[[0.0000,0.1000],[1.0000,1.0000]]"),
                              TEditChange::Json("g.notJson", "{oops")});
  const TJson read = ParseJson(JsonToUtf8(s->ToJson(), JsonIndentedCrLf));
  const IEditState back = EditStateFromJson(&read);
  EXPECT_TRUE(back->SameAs(s));
  TEditValue v;
  ASSERT_TRUE(back->ValueOf("g.notJson", v));
  EXPECT_EQ(v.Kind, evText);
}

// Booleans, null and the overflowing 1e999 are skipped, and the later of two equal keys wins, so
// "a" reads 2. Arrays and objects are stored in compact form with upper-case hex escapes.
TEST(EditState, FromJsonMemberTypes) {
  const TJson object = ParseJson(std::string_view(
      "{\"a\":1,\"b\":\"s\",\"c\":[1, 2],\"d\":{\"x\": \"\\u00e9\"},\"e\":true,\"f\":null,\"a\":2,"
      "\"g\":1e999,\"h\":1.50}"));
  const IEditState s = EditStateFromJson(&object);
  EXPECT_EQ(s->Keys(), QStringList({"a", "b", "c", "d", "h"}));
  EXPECT_EQ(s->Num("a", 0), 2);
  EXPECT_EQ(s->Text("c", ""), "[1,2]");
  EXPECT_EQ(s->Text("d", ""), "{\"x\":\"\\u00E9\"}");
  EXPECT_EQ(s->Num("h", 0), 1.5);

  const TJson onlySkipped = ParseJson(std::string_view("{\"a\":true,\"b\":false,\"c\":null}"));
  // With nothing to keep, the reader returns the shared empty state itself, so these comparisons
  // are by handle.
  EXPECT_EQ(EditStateFromJson(&onlySkipped), EmptyEditState());
  EXPECT_EQ(EditStateFromJson(nullptr), EmptyEditState());
  const TJson notObject = TJson::array();
  EXPECT_EQ(EditStateFromJson(&notObject), EmptyEditState());
}

}  // namespace
