/*
 * Clicks, keys and renders a toggle switch, then checks its state, its change callback and its
 * pixels. The first test follows one switch through a single running state, so its steps depend on
 * their order; the second renders it off, hovered, on and faded, comparing pixels with theme
 * colors.
 */
#include "controls/KelvoSwitch.h"

#include "core/ControlOpacity.h"
#include "core/ThemeTokens.h"
#include "tests/support/WidgetKit.h"

namespace {

class KelvoSwitch : public TWidgetTest {};

constexpr QPointF LeftEnd(8, 11);  // under the knob when off, bare track when on
constexpr QPointF RightEnd(36, 11);

}  // namespace

TEST_F(KelvoSwitch, ClickAndSpaceToggleAndReport) {
  TTestForm form;
  auto* control = new TKelvoSwitch(&form);
  control->show();
  EXPECT_EQ(control->size(), QSize(44, 22));
  EXPECT_FALSE(control->Checked());
  QList<bool> seen;
  // The callback is given no value, so the list records what Checked() says at the moment of the
  // call: the new state has to be stored before OnChange fires.
  control->OnChange = [&] { seen << control->Checked(); };

  Click(control, QPointF(30, 11));
  EXPECT_TRUE(control->hasFocus());  // so that Space reaches it next
  Key(control, Qt::Key_Space);
  DoubleClick(control, QPointF(5, 5));  // two presses, two toggles
  // From off: the click gives true, Space false, and the two presses of the double click true and
  // false.
  EXPECT_EQ(seen, QList<bool>({true, false, true, false}));

  // Neither another button, another key nor the setter reports anything.
  Click(control, QPointF(30, 11), Qt::RightButton);
  Key(control, Qt::Key_Return);
  Key(control, Qt::Key_Space, Qt::ControlModifier);
  // The switch is off here, so this call really changes it and the count of 4 proves the setter
  // silent.
  control->SetChecked(true);
  EXPECT_TRUE(control->Checked());
  EXPECT_EQ(seen.size(), 4);

  control->setEnabled(false);
  RoutedClick(control, QPoint(30, 11));
  EXPECT_TRUE(control->Checked());
  EXPECT_EQ(seen.size(), 4);
}

TEST_F(KelvoSwitch, PaintsTrackAndKnobByState) {
  TTestForm form;
  auto* control = new TKelvoSwitch(&form);
  control->show();
  Enter(control, QPointF(30, 11));
  EXPECT_ARGB(RenderWidget(control), RightEnd.x(), RightEnd.y(), ColorControlHi);
  Leave(control);
  QImage off = RenderWidget(control);
  EXPECT_ARGB(off, RightEnd.x(), RightEnd.y(), ColorControl);
  EXPECT_ARGB(off, LeftEnd.x() + 3, LeftEnd.y(), ColorText);  // the knob's middle
  EXPECT_TRUE(control->KnobRect(false).contains(QPointF(11, 11)));

  control->SetChecked(true);
  QImage on = RenderWidget(control);
  EXPECT_ARGB(on, LeftEnd.x(), LeftEnd.y(), ColorAccent);
  // The knob mirrors its off place: 44 - 11 = 33.
  EXPECT_ARGB(on, 33, 11, ColorBrand);
  EXPECT_EQ(PixelAt(on, 0, 0), Sentinel);  // rounded ends leave the corners alone

  // The opacity is set on the form alone, yet the switch paints faded.
  SetOpacity(&form, 0.4f);
  EXPECT_ARGB(RenderWidget(control), LeftEnd.x(), LeftEnd.y(),
              Over(Faded(ColorAccent, 0.4f), Sentinel));
}
