/*
 * Checks the two kinds of icon button: their size, the place of icon and label, and how the icon
 * paints when it is disabled or faded. The buttons get Square as their painting function, so the
 * TIconHolder child is filled with one flat colour. HolderOf finds that child, RenderWidget paints
 * it, and a probe at 8, 8 reads the middle of the 16 px icon.
 */
#include "controls/IconButton.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "core/ControlOpacity.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "tests/support/WidgetKit.h"

namespace {

class IconButton : public TWidgetTest {};

// A full square in the colour at the opacity, so a probe reads exactly what the holder passed.
void Square(QPainter& painter, const QRectF& rect, quint32 color, float opacity) {
  painter.save();
  // Multiplies rather than replaces, so an opacity already set on the painter still counts: 0.5
  // there and 0.5 passed in paint at 0.25.
  painter.setOpacity(painter.opacity() * opacity);
  painter.fillRect(rect, QColor::fromRgba(color));
  painter.restore();
}

TIconHolder* HolderOf(QPushButton* button) {
  return button->findChild<TIconHolder*>();
}

}  // namespace

TEST_F(IconButton, PictureButtonCentresA16PxIcon) {
  TTestForm form;
  QPushButton* button = CreatePictureButton(&form, Square, "Import", 28, 26);
  button->show();
  EXPECT_EQ(button->size(), QSize(28, 26));
  EXPECT_EQ(button->toolTip(), "Import");
  EXPECT_TRUE(button->text().isEmpty());
  TIconHolder* holder = HolderOf(button);
  ASSERT_NE(holder, nullptr);
  // Centred both ways: (28 - 16) / 2 = 6 and (26 - 16) / 2 = 5.
  EXPECT_EQ(holder->geometry(), QRect(6, 5, 16, 16));
  EXPECT_TRUE(holder->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(IconButton, IconButtonSizesToItsText) {
  TTestForm form;
  const QString text = "Choose folder";
  QPushButton* button = CreateIconButton(&form, text, Square, 28);
  button->show();
  const int textWidth = int(MeasureTextWidth(text, FontSize));
  EXPECT_EQ(button->size(), QSize(textWidth + 42, 28));
  EXPECT_EQ(HolderOf(button)->geometry(), QRect(10, 6, 16, 16));
  auto* label = button->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  // The icon ends at 10 + 16 = 26, which leaves a 6 px gap before the label.
  EXPECT_EQ(label->geometry().left(), 32);
  EXPECT_EQ(label->geometry().right() + 1, button->width() - SidePad);
  EXPECT_EQ(label->text(), text);
  EXPECT_EQ(label->font().pixelSize(), 12);
}

TEST_F(IconButton, LabelKeepsItsColourAndSizeWhenDisabled) {
  TTestForm form;
  QPushButton* button = CreateIconButton(&form, "Folder", Square, 28);
  button->show();
  button->setEnabled(false);
  auto* label = button->findChild<QLabel*>();
  label->ensurePolished();
  // Reads the disabled group of the palette, since that is the one a disabled label draws with.
  EXPECT_EQ(label->palette().color(QPalette::Disabled, QPalette::WindowText).rgba(), ColorText);
  EXPECT_EQ(label->font().pixelSize(), 12);
  EXPECT_EQ(button->size().height(), 28);
}

TEST_F(IconButton, IconDimsWhenItOrAParentIsDisabled) {
  TTestForm form;
  auto* panel = new QWidget(&form);
  QPushButton* button = CreatePictureButton(panel, Square, "", 28, 26);
  panel->show();
  struct TCase {
    const char* name;
    bool panelEnabled, buttonEnabled;
    quint32 expected;
  };
  const TCase cases[] = {
      {"enabled", true, true, ColorText},
      {"button disabled", true, false, Faded(ColorTextDim, 0.45f)},
      {"parent disabled", false, true, Faded(ColorTextDim, 0.45f)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both flags are set in each case because the same two widgets carry their state over from the
    // case before.
    panel->setEnabled(c.panelEnabled);
    button->setEnabled(c.buttonEnabled);
    const QImage image = RenderWidget(HolderOf(button));
    EXPECT_ARGB(image, 8, 8, Over(c.expected, Sentinel));
  }
}

TEST_F(IconButton, IconPaintsAtTheAbsoluteOpacity) {
  TTestForm form;
  auto* panel = new QWidget(&form);
  QPushButton* button = CreatePictureButton(panel, Square, "", 28, 26);
  panel->show();
  SetOpacity(panel, 0.5f);
  SetOpacity(button, 0.5f);
  // Opacities multiply down the parent chain: 0.5 for the panel times 0.5 for the button.
  EXPECT_FLOAT_EQ(AbsoluteOpacity(HolderOf(button)), 0.25f);
  const QImage image = RenderWidget(HolderOf(button));
  EXPECT_ARGB(image, 8, 8, Over(Faded(ColorText, 0.25f), Sentinel));
}

TEST_F(IconButton, ButtonsKeepTheirSizeWhenPlacedLater) {
  TTestForm form;
  QPushButton* picture = CreatePictureButton(nullptr, Square, "", 28, 26);
  QPushButton* icon = CreateIconButton(nullptr, "Folder", Square, 24);
  // Taken while the button has no parent, so a size changed by setParent or show would differ from
  // it below.
  const QSize iconSize = icon->size();
  for (QPushButton* button : {picture, icon}) {
    button->setParent(&form);
    button->show();
  }
  EXPECT_EQ(picture->size(), QSize(28, 26));
  EXPECT_EQ(icon->size(), iconSize);
  EXPECT_EQ(iconSize.height(), 24);
}
