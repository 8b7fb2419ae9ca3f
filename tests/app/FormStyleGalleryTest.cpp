/*
 * Builds the style gallery window from command line parameters and checks what its right panel
 * holds. Without the develop switch the panel shows sample controls and four sliders with fixed
 * texts and ranges; with it, a develop panel fills the same space. Each test shows the window and
 * processes events before reading positions, so that pending layout work is done. The order of the
 * controls is taken from their vertical positions.
 */
#include "app/FormStyleGallery.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include "controls/DevelopPanel.h"
#include "controls/KelvoSlider.h"
#include "controls/KelvoSwitch.h"
#include "core/Localizer.h"
#include "tests/support/WidgetKit.h"

namespace {

class StyleGallery : public TWidgetTest {};

// The right panel's controls that are not hidden, top to bottom.
QStringList ShownInRight(const TFormStyleGallery& gallery) {
  QList<QWidget*> shown;
  // Direct children only, so the sliders inside HostSliders are not listed beside their host.
  // isHidden asks about the control's own state and does not depend on whether its parents are on
  // screen.
  for (QWidget* child : gallery.PanelRight()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isHidden()) shown << child;
  // The order of children need not be the order on screen, hence the sort by position. Controls at
  // an equal height would come out in no fixed order.
  std::sort(shown.begin(), shown.end(),
            [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
  QStringList names;
  for (const QWidget* child : shown)
    names << child->objectName();
  return names;
}

}  // namespace

// The sample texts stand as they are in every language.
TEST_F(StyleGallery, ShowsTheSampleWindowWithFourSliders) {
  // The Italian sample texts are checked under German, so a text that went through translation
  // would have a chance to differ.
  TScopedLanguage german(alGerman);
  TFormStyleGallery gallery({QStringLiteral("-gallery")});
  gallery.show();
  QApplication::processEvents();
  EXPECT_EQ(gallery.windowTitle(), "Kelvo - Style gallery");
  EXPECT_EQ(gallery.size(), QSize(1280, 800));
  EXPECT_TRUE(gallery.findChild<QAbstractButton*>("ModeDevelop")->isChecked());
  EXPECT_EQ(gallery.findChild<QAbstractButton*>("ModeLibrary")->text(), "Libreria");
  EXPECT_EQ(gallery.findChild<QLabel*>("LabelFolder")->text(), "2026-10 Toscana  -  4 immagini");
  EXPECT_EQ(gallery.DevelopPanel(), nullptr);
  EXPECT_EQ(ShownInRight(gallery),
            QStringList({"HostSliders", "CheckAutoWB", "RadioBayer", "RadioXTrans", "ComboProfile",
                         "EditName", "RowGrid", "ProgressDemo"}));
  // The host starts at a margin of 12 and is four slider slots high: 4 * (44 + 8) = 208. The next
  // control follows after another 12, at 232.
  EXPECT_EQ(gallery.findChild<QWidget*>("HostSliders")->geometry(), QRect(12, 12, 276, 208));
  EXPECT_EQ(gallery.findChild<QWidget*>("CheckAutoWB")->y(), 12 + 208 + 12);
  EXPECT_TRUE(gallery.findChild<TKelvoSwitch*>("SwitchGrid")->Checked());
  EXPECT_EQ(gallery.findChild<QProgressBar*>("ProgressDemo")->value(), 60);

  QList<TKelvoSlider*> sliders = gallery.findChildren<TKelvoSlider*>();
  // y is relative to the parent, so this order has meaning because the sliders share one host.
  std::sort(sliders.begin(), sliders.end(),
            [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
  const struct {
    const char* Caption;
    double Min, Max, Default, Step;
    int Decimals;
  } expected[] = {{"Temperatura", 2000, 12000, 5500, 50, 0},
                  {"Tinta", -150, 150, 0, 1, 0},
                  {"Esposizione", -5, 5, 0, 0.01, 2},
                  {"Contrasto", -100, 100, 0, 1, 0}};
  // Must stop the test on a wrong count, because the loop indexes the list four times.
  ASSERT_EQ(sliders.size(), 4);
  for (int i = 0; i < 4; ++i) {
    const auto& e = expected[i];
    const TKelvoSlider* slider = sliders[i];
    EXPECT_EQ(slider->Caption(), e.Caption);
    EXPECT_EQ(slider->Min(), e.Min) << e.Caption;
    EXPECT_EQ(slider->Max(), e.Max) << e.Caption;
    EXPECT_EQ(slider->Value(), e.Default) << e.Caption;
    EXPECT_EQ(slider->Step(), e.Step) << e.Caption;
    EXPECT_EQ(slider->Decimals(), e.Decimals) << e.Caption;
    // Slots of 52 put the sliders at 0, 52, 104 and 156.
    EXPECT_EQ(slider->y(), i * (44 + 8)) << e.Caption;
  }
}

// develop puts a live develop panel in place of the right panel's controls; develop-mask makes mask
// 1 its target. Switches match whole, with either prefix and any case.
TEST_F(StyleGallery, TheDevelopSwitchesShowALiveDevelopPanel) {
  // The second case shows that develop-mask alone opens nothing, the third that a longer word
  // starting with develop does not count. The last mixes the slash prefix with other letter cases.
  const struct {
    QStringList Parameters;
    bool Develop;
    const char* Target;
  } cases[] = {{{"-gallery"}, false, ""},
               {{"-gallery", "-develop-mask"}, false, ""},
               {{"-gallery", "-developer"}, false, ""},
               {{"-gallery", "-develop"}, true, "g"},
               {{"-gallery", "/DEVELOP", "/Develop-Mask"}, true, "m1"}};
  for (const auto& c : cases) {
    TFormStyleGallery gallery(c.Parameters);
    gallery.show();
    QApplication::processEvents();
    const QString name = c.Parameters.join(' ');
    TDevelopPanel* panel = gallery.DevelopPanel();
    ASSERT_EQ(panel != nullptr, c.Develop) << name.toStdString();
    // Cases without a panel have nothing more to check.
    if (!panel) continue;
    EXPECT_EQ(ShownInRight(gallery), QStringList({"Develop"})) << name.toStdString();
    // The panel covers the whole right panel, without the margin of 12 that the sample controls
    // keep.
    EXPECT_EQ(panel->geometry(), gallery.PanelRight()->rect()) << name.toStdString();
    // Both develop cases hold the same two masks; only the target differs. The count is asserted
    // first because the entries are indexed next.
    ASSERT_EQ(panel->Masks().size(), 2u);
    EXPECT_EQ(panel->Masks()[0].Id, 1);
    EXPECT_EQ(panel->Masks()[0].Name, "Cielo");
    EXPECT_EQ(panel->Masks()[1].Id, 2);
    EXPECT_TRUE(panel->Masks()[1].Name.isEmpty());
    // The target for mask 1 is written as "m" followed by its Id; without develop-mask it stays
    // "g".
    EXPECT_EQ(panel->Target(), c.Target) << name.toStdString();
  }
}
