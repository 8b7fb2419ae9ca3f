/*
 * Checks where LayoutDialogButtons puts a row of buttons and the bar it moves them into. Each test
 * calls it on a fresh form, then finds the bar as the buttons' new parent or by its BarTag object
 * name. The second argument is the x of the row's right edge, and the third adds to the bar height
 * that the call returns.
 */
#include "controls/DialogButtons.h"

#include <QPushButton>

#include "core/TextMeasure.h"
#include "tests/support/WidgetKit.h"

namespace {

class DialogButtons : public TWidgetTest {};

int ExpectedWidth(const QString& text) {
  return std::max(ButtonMinWidth, int(MeasureTextWidth(text, ButtonFontSize)) + 32);
}

}  // namespace

TEST_F(DialogButtons, LaysOutRightToLeftFromTheRightEdge) {
  TTestForm form;
  auto* a = new QPushButton("OK", &form);
  auto* b = new QPushButton("Export all the selected photos", &form);
  auto* c = new QPushButton("Cancel", &form);
  const float height = LayoutDialogButtons(&form, 500, 12, {a, b, c});
  // 8 above the buttons, 30 for the buttons and the 12 passed in give 50.
  EXPECT_FLOAT_EQ(height, 50);
  QWidget* bar = c->parentWidget();
  ASSERT_NE(bar, &form);
  EXPECT_EQ(bar->objectName(), BarTag);
  EXPECT_EQ(bar->geometry(), QRect(0, 600 - 50, 800, 50));
  EXPECT_EQ(c->geometry(), QRect(500 - ExpectedWidth("Cancel"), 8, ExpectedWidth("Cancel"), 30));
  // QRect::right() is left + width - 1, so 1 is added before comparing across the 8 px gap.
  EXPECT_EQ(b->geometry().right() + 1, c->geometry().left() - 8);
  EXPECT_EQ(a->geometry().right() + 1, b->geometry().left() - 8);
  EXPECT_EQ(a->width(), ButtonMinWidth);
  EXPECT_EQ(b->width(), int(MeasureTextWidth(b->text(), ButtonFontSize)) + 32);
  EXPECT_GT(b->width(), ButtonMinWidth);
  EXPECT_TRUE(a->isVisible());
}

TEST_F(DialogButtons, SecondLayoutReusesTheBarAndItStaysAtTheBottom) {
  TTestForm form;
  auto* ok = new QPushButton("OK", &form);
  LayoutDialogButtons(&form, 300, 0, {ok});
  QWidget* bar = ok->parentWidget();
  ok->setText("Close the window now please");
  EXPECT_FLOAT_EQ(LayoutDialogButtons(&form, 300, 4, {ok}), 42);
  EXPECT_EQ(ok->parentWidget(), bar);
  EXPECT_EQ(form.findChildren<QWidget*>(BarTag).size(), 1);
  EXPECT_EQ(ok->geometry().right() + 1, 300);
  // No layout call follows this, so the bar must follow the form by itself: its top moves to 480 -
  // 42 = 438.
  form.resize(640, 480);
  EXPECT_EQ(bar->geometry(), QRect(0, 480 - 42, 640, 42));
}

TEST_F(DialogButtons, EmptyArrayMakesABarAndPlacesNothing) {
  TTestForm form;
  EXPECT_FLOAT_EQ(LayoutDialogButtons(&form, 300, 10, {}), 48);
  EXPECT_EQ(form.findChildren<QWidget*>(BarTag).size(), 1);
  // The bar itself is invisible: only its buttons paint.
  EXPECT_TRUE(InkBounds(RenderWidget(form.findChild<QWidget*>(BarTag))).isNull());
}
