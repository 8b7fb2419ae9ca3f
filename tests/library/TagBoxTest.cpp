/*
 * Drives a tag box by typing, key presses, clicks and focus changes, and checks its tags, its edit
 * text and how often OnChange fires. Text becomes tags at a separator, on Enter or when the focus
 * leaves, and known tags are suggested while the edit box has the focus. Accepted tags appear
 * above it as chips, each with a cross that removes it. Leaving commits what is still typed, so
 * tests with several cases reset the tags or clear the text in between. The chips and the
 * suggestion list are also tested alone, for layout and painting.
 */
#include "library/TagBox.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>

#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "tests/support/WidgetKit.h"

namespace {

constexpr int BoxWidth = 240;

// A tag box in the test window beside another edit box that takes the focus when the box is left.
class TagBox : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    fForm = std::make_unique<TTestForm>();
    fBox = new TTagBox(fForm.get());
    fBox->setGeometry(10, 10, BoxWidth, 26);
    fBox->show();
    fOther = new QLineEdit(fForm.get());
    // Placed at y = 500 to stay clear of the tag box, which starts at y = 10 and grows downwards
    // with chips and suggestions.
    fOther->setGeometry(10, 500, 100, 26);
    fOther->show();
    fBox->OnChange = [this] { ++fChanges; };
  }

  QLineEdit* Edit() const { return fBox->Edit(); }
  void Focus() { Edit()->setFocus(); }
  void LeaveBox() { fOther->setFocus(); }
  // Sends one key at a time, so a separator takes effect before the next character arrives;
  // setText and insert deliver a whole text at once.
  void Type(const QString& text) { QTest::keyClicks(Edit(), text); }
  void Press(int key) { QTest::keyClick(Edit(), Qt::Key(key)); }
  QStringList Shown() const { return fBox->Suggestions()->Items(); }

  // Owns the two widgets below as its children, so they are held as plain pointers.
  std::unique_ptr<TTestForm> fForm;
  TTagBox* fBox = nullptr;
  QLineEdit* fOther = nullptr;
  int fChanges = 0;
};

// The expected width of a chip that is not cut: the text plus 8 before it, 19 on the cross's side
// and 1 to spare.
float ChipWidth(const QString& tag) {
  return LayoutTextWidth(tag, 11.5f) + 28;
}

}  // namespace

TEST_F(TagBox, TypingAddsTagsAtSeparatorsEnterAndLeaving) {
  enum TFinish { None, Enter, Escape, Leaving };
  struct TCase {
    const char* name;
    QStringList known, tags;
    QString typed;
    TFinish finish;
    QStringList after;
    int changes;
    QString text;  // left in the edit box
  };
  // Comparison ignores case, and the spelling comes from the last equal known tag, so "beach"
  // becomes "Beach" and not "BEACH". A tag already present keeps its spelling and fires nothing,
  // yet the typed text is still removed. In "a; b ,, c" the blank between the two commas adds
  // nothing, so there are three changes: a, b, and c on Enter.
  const TCase cases[] = {
      {"word and comma", {}, {}, "beach,", None, {"beach"}, 1, ""},
      {"the last equal known spelling",
       {"BEACH", "Sea", "Beach"},
       {},
       "beach,",
       None,
       {"Beach"},
       1,
       ""},
      {"present in another case", {}, {"Beach"}, "beach,", None, {"Beach"}, 0, ""},
      {"semicolon keeps the rest", {}, {}, "x;y", None, {"x"}, 1, "y"},
      {"separators one by one", {}, {}, "a; b ,, c", Enter, {"a", "b", "c"}, 3, ""},
      {"blank enter", {}, {"t"}, "   ", Enter, {"t"}, 0, ""},
      {"enter normalises", {}, {}, "  sun    set ", Enter, {"sun set"}, 1, ""},
      {"cut to 80", {}, {}, QString(90, 'x'), Enter, {QString(80, 'x')}, 1, ""},
      {"escape drops the text", {}, {}, "sun", Escape, {}, 0, ""},
      {"leaving adds", {}, {}, "sun", Leaving, {"sun"}, 1, ""},
      {"leaving blank", {}, {}, "  ", Leaving, {}, 0, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    fBox->SetKnownTags(c.known);
    fBox->SetTags(c.tags);
    fChanges = 0;
    Focus();
    Type(c.typed);
    if (c.finish == Enter) Press(Qt::Key_Return);
    if (c.finish == Escape) Press(Qt::Key_Escape);
    if (c.finish == Leaving) LeaveBox();
    EXPECT_EQ(fBox->Tags(), c.after);
    EXPECT_EQ(fChanges, c.changes);
    EXPECT_EQ(Edit()->text(), c.text);
    // Gives the focus away so that the next case enters the box anew. Leftover text such as the
    // "y" above becomes a tag here, which the next case's SetTags replaces.
    LeaveBox();
  }
}

TEST_F(TagBox, OneTextWithSeveralSeparatorsIsOneChange) {
  Focus();
  Edit()->setText("a; b ,, c");  // no typing: taken when the box is left
  LeaveBox();
  EXPECT_EQ(fBox->Tags(), QStringList({"a", "b", "c"}));
  // Three tags from one text fire OnChange once, while the same text typed key by key in the test
  // above fires it three times.
  EXPECT_EQ(fChanges, 1);
  // A pasted text adds its finished tags at once and keeps the rest for typing.
  Focus();
  Edit()->insert("d;e, f");
  EXPECT_EQ(fBox->Tags(), QStringList({"a", "b", "c", "d", "e"}));
  EXPECT_EQ(Edit()->text(), " f");
  EXPECT_EQ(fChanges, 2);
}

TEST_F(TagBox, SwitchingWindowsOrOpeningTheEditMenuIsNotLeaving) {
  Focus();
  Type("hal");
  // The events are sent straight to the edit box without moving the focus, so only the reason
  // tells these cases from the mouse case below.
  for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(Edit(), &out);
  }
  EXPECT_EQ(Edit()->text(), "hal");
  EXPECT_TRUE(fBox->Tags().isEmpty());
  // The same event with a mouse reason does add the tag, so above it was the reason that kept the
  // text from being taken.
  QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
  QApplication::sendEvent(Edit(), &out);
  EXPECT_EQ(fBox->Tags(), QStringList({"hal"}));
}

TEST_F(TagBox, SetTagsTakesTagsUnchangedAndFiresNothing) {
  Focus();
  Type("draft");
  // Unlike typed text, these tags are neither trimmed nor compared with each other, so both stay.
  // The half-typed "draft" is dropped, not added.
  fBox->SetTags({" Sea ", "sea"});
  EXPECT_EQ(fBox->Tags(), QStringList({" Sea ", "sea"}));
  EXPECT_EQ(Edit()->text(), "");
  EXPECT_EQ(fChanges, 0);
}

TEST_F(TagBox, CrossRemovesEveryTagEqualToItsTagWhileActive) {
  fBox->SetTags({"Beach", "sea", "BEACH"});
  const auto chip = [&](int i) { return fBox->Chips()->Chips()[i]; };
  // One position serves both clicks on the cross, since the first of them hits an inactive box and
  // must leave the chips as they are.
  const QPoint cross = chip(0).Cross.center().toPoint();
  RoutedClick(fBox->Chips(), chip(0).Box.topLeft().toPoint() + QPoint(10, 11));  // not the cross
  EXPECT_EQ(fChanges, 0);
  fBox->SetActive(false);
  RoutedClick(fBox->Chips(), cross);
  EXPECT_EQ(fBox->Tags().size(), 3);
  fBox->SetActive(true);
  // Removes "Beach" and "BEACH", which differ only in case, in a single change.
  RoutedClick(fBox->Chips(), cross);
  EXPECT_EQ(fBox->Tags(), QStringList({"sea"}));
  EXPECT_EQ(fChanges, 1);
}

TEST_F(TagBox, BackspaceRemovesTheLastTagOnlyFromAnEmptyBox) {
  Focus();
  Press(Qt::Key_Backspace);
  EXPECT_EQ(fChanges, 0);
  fBox->SetTags({"a", "b"});
  Type("xy");
  Press(Qt::Key_Backspace);
  EXPECT_EQ(Edit()->text(), "x");
  // This press deletes the last character and must stop there; only the next one, which finds the
  // box already empty, takes the tag "b".
  Press(Qt::Key_Backspace);
  EXPECT_EQ(fBox->Tags(), QStringList({"a", "b"}));
  Press(Qt::Key_Backspace);
  EXPECT_EQ(fBox->Tags(), QStringList({"a"}));
  EXPECT_EQ(fChanges, 1);
}

TEST_F(TagBox, SuggestionsPutPrefixMatchesBeforeContainedOnes) {
  const QStringList eight = {"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8"};
  struct TCase {
    const char* name;
    QStringList known, tags;
    QString typed;
    QStringList shown;
  };
  // Matches that begin with the text come before those that contain it. Tags already in the box
  // are left out whatever their case. A sole match that equals the text is not offered, though
  // "sea" still lists "Sea" beside others. Empty text offers six at most: without "k2", "k8" is
  // the one that drops off.
  const TCase cases[] = {
      {"prefix then contained", {"Chelsea", "Sea", "Seal"}, {}, "sea", {"Sea", "Seal", "Chelsea"}},
      {"only match equals the text", {"Sea", "Seal", "Chelsea"}, {}, "seal", {}},
      {"present tags left out", {"Sea", "Seal", "Chelsea"}, {"SEA"}, "sea", {"Seal", "Chelsea"}},
      {"empty text, first six", eight, {"k2"}, "", {"k1", "k3", "k4", "k5", "k6", "k7"}},
      {"no match", {"Sea"}, {}, "x", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    fBox->SetTags(c.tags);
    fBox->SetKnownTags(c.known);
    Focus();
    Type(c.typed);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(fBox->Suggestions()->isVisible(), !c.shown.isEmpty());
    LeaveBox();
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_FALSE(fBox->Suggestions()->isVisible());
  }
}

TEST_F(TagBox, KeysMoveTheSelectionAndEnterTakesIt) {
  fBox->SetKnownTags({"sea", "seal", "sealion"});
  struct TCase {
    const char* name;
    std::vector<int> keys;
    int selected;
  };
  // Either arrow selects the first row when none is selected. After that the index is held within
  // 0 to 2 instead of wrapping round, so four presses of Down end at 2.
  const TCase cases[] = {
      {"up from none", {Qt::Key_Up}, 0},
      {"down from none", {Qt::Key_Down}, 0},
      {"down twice", {Qt::Key_Down, Qt::Key_Down}, 1},
      {"clamped at the end", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, 2},
      {"clamped at the start", {Qt::Key_Down, Qt::Key_Up, Qt::Key_Up}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Focus();
    Type("se");
    for (int key : c.keys)
      Press(key);
    EXPECT_EQ(fBox->Suggestions()->SelectedIndex(), c.selected);
    EXPECT_EQ(Edit()->text(), "se");  // the keys never reach the text
    // Without this, leaving would add "se" as a tag, and it would stay because the cases do not
    // reset the tags.
    Edit()->clear();
    LeaveBox();
  }
  Focus();
  Type("se");
  Press(Qt::Key_Down);
  Press(Qt::Key_Down);
  // With a row selected, Enter takes "seal" and not the typed "se". The edit box is then empty but
  // still focused, so the list offers the remaining known tags.
  Press(Qt::Key_Return);
  EXPECT_EQ(fBox->Tags(), QStringList({"seal"}));
  EXPECT_EQ(Edit()->text(), "");
  EXPECT_EQ(Shown(), QStringList({"sea", "sealion"}));
}

TEST_F(TagBox, PickingARowKeepsTheFocusInTheEditBox) {
  fBox->SetKnownTags({"sea", "sky"});
  Focus();
  ASSERT_EQ(Shown(), QStringList({"sea", "sky"}));
  // Outline 1, first row 22 and half a row 11 give y = 34, the middle of "sky". If the click took
  // the focus away, the box would count as left and the list would be hidden.
  RoutedClick(fBox->Suggestions(), QPoint(20, 1 + 22 + 11));
  EXPECT_EQ(fBox->Tags(), QStringList({"sky"}));
  EXPECT_TRUE(Edit()->hasFocus());
  EXPECT_EQ(Shown(), QStringList({"sea"}));
  // Known tags arriving while the box has the focus show at once.
  fBox->SetKnownTags({"sand", "sea"});
  EXPECT_EQ(Shown(), QStringList({"sand", "sea"}));
  fBox->SetActive(false);
  EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(TagBox, ChipsWrapInRowsOfMeasuredWidth) {
  const QString longTag(60, 'w');
  struct TCase {
    QStringList tags;
    float width;
    std::vector<QRectF> boxes;
    float height;
  };
  const float a = ChipWidth("alpha"), b = ChipWidth("beta"), g = ChipWidth("gamma");
  const float rowFits = a + 4 + b;  // alpha and beta fill the first row exactly
  // Rows are 22 high and 4 apart, so two make 48 and three make 74. At rowFits "beta" still fits
  // beside "alpha"; one less and it wraps. A chip wider than the row is limited to the row's 150.
  const TCase cases[] = {
      {{}, 200, {}, 0},
      {{"alpha", "beta", "gamma"},
       rowFits,
       {QRectF(0, 0, a, 22), QRectF(a + 4, 0, b, 22), QRectF(0, 26, g, 22)},
       48},
      {{"alpha", "beta", "gamma"},
       rowFits - 1,
       {QRectF(0, 0, a, 22), QRectF(0, 26, b, 22), QRectF(0, 52, g, 22)},
       74},
      {{"alpha", "beta", "a"},
       rowFits - 1,
       {QRectF(0, 0, a, 22), QRectF(0, 26, b, 22), QRectF(b + 4, 26, ChipWidth("a"), 22)},
       48},
      {{longTag, "beta"}, 150, {QRectF(0, 0, 150, 22), QRectF(0, 26, b, 22)}, 48},
  };
  for (const TCase& c : cases) {
    TTagChips chips;
    chips.SetTags(c.tags);
    EXPECT_FLOAT_EQ(chips.Arrange(c.width), c.height);
    ASSERT_EQ(chips.Chips().size(), c.boxes.size());
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
      const QRectF box = chips.Chips()[i].Box;
      EXPECT_RECTF(box, c.boxes[i].left(), c.boxes[i].top(), c.boxes[i].right(),
                   c.boxes[i].bottom());
      EXPECT_RECTF(chips.Chips()[i].Cross, box.right() - 19, box.top(), box.right() - 2,
                   box.bottom());
    }
  }
}

TEST_F(TagBox, ChipTextIsFittedBetweenItsInsetAndItsCross) {
  const QString longTag(60, 'w');
  TTagChips chips;
  chips.SetTags({"beta", longTag});
  chips.Arrange(150);
  EXPECT_EQ(chips.Chips()[0].Shown, "beta");
  const QString shown = chips.Chips()[1].Shown;
  // A chip as wide as the row leaves 123 for its text.
  const float room = 150 - 8 - 19;
  EXPECT_TRUE(shown.endsWith("…"));
  EXPECT_LE(LayoutTextWidth(shown, 11.5f), room);
  EXPECT_GT(LayoutTextWidth(longTag.left(shown.size()) + "…", 11.5f), room);
  // Here 20 - 8 - 19 gives -7.
  chips.Arrange(20);  // no room at all: the first character stays
  EXPECT_EQ(chips.Chips()[1].Shown, "w…");
}

TEST_F(TagBox, BoxStacksChipsEditAndSuggestions) {
  EXPECT_EQ(fBox->height(), 26);
  EXPECT_FALSE(fBox->Chips()->isVisible());
  // Without tags the chips take no room, not even the gap of 6, so the edit box sits at the top.
  EXPECT_EQ(Edit()->geometry(), QRect(0, 0, BoxWidth, 26));
  QStringList tags;
  for (int i = 0; i < 8; ++i)
    tags.append(QStringLiteral("tag number %1").arg(i));
  fBox->SetTags(tags);
  const int chipsHeight = fBox->Chips()->height();
  EXPECT_EQ(chipsHeight, int(fBox->Chips()->Arrange(BoxWidth)));
  EXPECT_GT(chipsHeight, 22);  // more than one row
  EXPECT_EQ(Edit()->geometry(), QRect(0, chipsHeight + 6, BoxWidth, 26));
  EXPECT_EQ(fBox->height(), chipsHeight + 6 + 26);
  fBox->SetKnownTags({"one", "two"});
  Focus();
  // The offset 34 is the gap of 6, the edit box's 26 and 2 more; two rows of 22 and an outline of
  // 1 above and below make 46.
  EXPECT_EQ(fBox->Suggestions()->geometry(), QRect(0, chipsHeight + 34, BoxWidth, 2 * 22 + 2));
  EXPECT_EQ(fBox->height(), chipsHeight + 34 + 46);
  LeaveBox();
  EXPECT_EQ(fBox->height(), chipsHeight + 6 + 26);
}

TEST_F(TagBox, ChipPaintsAPillWithACrossLitWhileHovered) {
  TTagChips chips;
  chips.resize(200, 22);
  chips.SetTags({"sun", "sea"});
  // No tag box surrounds these chips, so the test arranges them itself before reading positions.
  chips.Arrange(200);
  const QRectF first = chips.Chips()[0].Box;
  const QRectF second = chips.Chips()[1].Box;
  Move(&chips, chips.Chips()[1].Cross.center());
  EXPECT_EQ(chips.HoverCross(), 1);
  const QImage image = RenderWidget(&chips, 2);
  EXPECT_ARGB(image, first.left() + 4, 11, ColorControl);  // inside the pill
  EXPECT_ARGB(image, first.left() + 0.5, 1, Sentinel);     // rounded corner
  EXPECT_ARGB(image, first.right() + 2, 11, Sentinel);     // the gap between chips
  EXPECT_TRUE(InkNear(image, QPointF(first.left() + 12, 11), 3, ColorControl));  // the text
  EXPECT_TRUE(ColorNear(image, chips.Chips()[0].Cross.center(), 1, ColorTextDim, 24));
  EXPECT_FALSE(ColorNear(image, chips.Chips()[0].Cross.center(), 1, ColorText, 24));
  EXPECT_TRUE(ColorNear(image, chips.Chips()[1].Cross.center(), 1, ColorText, 24));
  EXPECT_ARGB(image, second.left() + 4, 11, ColorControl);
  Leave(&chips);
  EXPECT_EQ(chips.HoverCross(), -1);
}

TEST_F(TagBox, SuggestionRowsPaintSelectionAndHover) {
  TTagSuggestions list;
  list.SetItems({"one", "two", "three"});
  list.resize(120, int(list.RowsHeight()));
  list.MoveSelection(1);  // from none: the first row
  // y = 50 lies in the third row, which spans 45 to 67. With the selection on the first row, one
  // image shows that both states get the same fill while the row between stays plain.
  Move(&list, QPointF(60, 1 + 44 + 5));
  EXPECT_EQ(list.Hover(), 2);
  const QImage image = RenderWidget(&list, 2);
  EXPECT_ARGB(image, 100, 1 + 11, ColorControl);                         // selected
  EXPECT_ARGB(image, 100, 1 + 22 + 11, ColorPanel);                      // plain row
  EXPECT_ARGB(image, 100, 1 + 44 + 11, ColorControl);                    // hovered
  EXPECT_ARGB(image, 60, 0.25, ColorControl);                            // outline
  EXPECT_TRUE(InkNear(image, QPointF(14, 1 + 22 + 11), 4, ColorPanel));  // text from x = 9
  EXPECT_FALSE(InkNear(image, QPointF(5, 1 + 22 + 11), 2, ColorPanel));
  Leave(&list);
  EXPECT_EQ(list.Hover(), -1);
}
