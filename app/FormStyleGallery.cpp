/*
 * Builds a mock-up of the main window out of standard and custom controls. The constructor runs
 * BuildLayout and then FormCreate, and the order matters: the first makes the bars, side panels,
 * canvas and filmstrip and stores the widgets the second needs, such as the Develop tab and the
 * slider column. FormCreate adds the four sliders and, with the switch develop, empties the right
 * panel and puts a develop panel in it. Widgets are named as they are made, because the style
 * sheet's # selectors match object names.
 */
#include "app/FormStyleGallery.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/CanvasRect.h"
#include "app/CommandLine.h"
#include "app/PanelWidget.h"
#include "controls/DevelopPanel.h"
#include "controls/KelvoSlider.h"
#include "controls/KelvoSwitch.h"
#include "core/Theme.h"
#include "core/ThemeTokens.h"
#include "engine/DevelopTypes.h"

namespace {

constexpr int BarHeight = 40;
constexpr int StatusHeight = 22;
// Less the 36 of its bar and the 16 of the margins, 98 remain for the list, enough for one row of
// cells 84 high.
constexpr int FilmstripHeight = 150;
constexpr int FilmstripBarHeight = 36;
constexpr int LeftWidth = 260;
constexpr int RightWidth = 300;
constexpr int RightPadding = 12;
// Room for four sliders and the three gaps between them: (208 - 3 * 8) / 4 = 46 each.
constexpr int SlidersHeight = 208;
constexpr int SliderGap = 8;
constexpr int ModeWidth = 98;
// ARGB: opaque, with equal red, green and blue, so a neutral grey.
constexpr quint32 GalleryCanvas = 0xFF1C1C1C;

// The panels and their tool bars are panels; the top bar and the status bar keep the window's
// colour, as in the main window. The top bar's buttons are narrow: their captions need the room.
constexpr const char* FormStyle =
    "#PanelLeft, #PanelRight, #PanelFilmstrip, #ToolBarFilmstrip"
    " { background-color: @ColorPanel; }"
    " #ToolBarTop, #StatusBarBottom { background-color: @ColorWindow; }"
    " #ToolBarTop QPushButton { padding-left: 4px; padding-right: 4px; }";

// Returns the widget with its own type, so that it can be made, named and stored in one
// expression.
template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

// A button of the bars, 26 high; the bar's layout centres it.
QPushButton* NewButton(QWidget* parent, const char* name, const QString& text, int width) {
  auto* button = Named(new QPushButton(text, parent), name);
  button->setFixedSize(width, 26);
  return button;
}

}  // namespace

TFormStyleGallery::TFormStyleGallery(const QStringList& parameters, QWidget* parent)
    : QWidget(parent), fParameters(parameters) {
  BuildLayout();
  FormCreate();
}

void TFormStyleGallery::BuildLayout() {
  setObjectName(QStringLiteral("FormStyleGallery"));
  setWindowTitle(QStringLiteral("Kelvo - Style gallery"));
  resize(ClientWidth, ClientHeight);
  // Qt knows nothing of the @ tokens, so they must be replaced before the sheet is set.
  setStyleSheet(FillThemeTokens(QLatin1String(FormStyle)));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(BuildTopBar());
  auto* middle = new QHBoxLayout;
  middle->setSpacing(0);
  middle->addWidget(BuildLeft());
  auto* canvas = Named(new TCanvasRect(GalleryCanvas, this), "RectCanvas");
  // The only stretching part of the row: at the starting size it gets 1280 - 260 - 300 = 720 by
  // 800 - 40 - 150 - 22 = 588.
  middle->addWidget(canvas, 1);
  middle->addWidget(BuildRight());
  column->addLayout(middle, 1);
  column->addWidget(BuildFilmstrip());

  auto* status = Named(new QStatusBar(this), "StatusBarBottom");
  status->setFixedHeight(StatusHeight);
  status->setSizeGripEnabled(true);
  auto* label =
      Named(new QLabel(QStringLiteral("DSC_0001.NEF  -  Nikon Z  -  ISO 100  -  1/250  -  f/5.6"),
                       status),
            "LabelStatus");
  label->setContentsMargins(12, 0, 0, 0);
  status->addWidget(label, 1);
  column->addWidget(status);
}

QWidget* TFormStyleGallery::BuildTopBar() {
  QWidget* bar = NewPanel(this, "ToolBarTop");
  bar->setFixedHeight(BarHeight);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 0, 12, 0);
  row->setSpacing(0);
  auto* title = Named(new QLabel(QStringLiteral("Kelvo"), bar), "LabelTitle");
  title->setFixedSize(60, BarHeight);
  row->addWidget(title);
  row->addSpacing(16);

  auto* group = new QButtonGroup(this);
  // Checking one tab unchecks the others. The group is a child of the window and does not own the
  // buttons; the bar does.
  group->setExclusive(true);
  const struct {
    const char* Name;
    const char* Text;
  } modes[] = {{"ModeLibrary", "Libreria"}, {"ModeDevelop", "Sviluppo"}, {"ModeLab", "Lab"}};
  for (const auto& mode : modes) {
    auto* button = Named(new QToolButton(bar), mode.Name);
    button->setText(QLatin1String(mode.Text));
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setProperty(StyleLookupProperty, QLatin1String(ModeTabStyle));
    button->setFixedSize(ModeWidth, BarHeight);
    group->addButton(button);
    row->addWidget(button);
    // Kept for FormCreate, which checks it once the layout stands.
    if (qstrcmp(mode.Name, "ModeDevelop") == 0) fModeDevelop = button;
  }
  // Takes up the slack, so the buttons after it sit at the right end.
  row->addStretch(1);
  row->addSpacing(8);
  row->addWidget(NewButton(bar, "ButtonSync", QStringLiteral("Sincronizza"), 90));
  row->addSpacing(8 + 8);
  QPushButton* exportButton = NewButton(bar, "ButtonExport", QStringLiteral("Esporta"), 90);
  // Enter presses a default button only in a QDialog; in this plain widget the call serves the
  // default look.
  exportButton->setDefault(true);
  row->addWidget(exportButton);
  return bar;
}

QWidget* TFormStyleGallery::BuildFilmstrip() {
  QWidget* panel = NewPanel(this, "PanelFilmstrip");
  panel->setFixedHeight(FilmstripHeight);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  QWidget* bar = NewPanel(panel, "ToolBarFilmstrip");
  bar->setFixedHeight(FilmstripBarHeight);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(0);
  row->addWidget(
      Named(new QLabel(QStringLiteral("2026-10 Toscana  -  4 immagini"), bar), "LabelFolder"), 1);
  row->addSpacing(8);
  row->addWidget(NewButton(bar, "ButtonFilter", QStringLiteral("Filtri"), 80));
  row->addSpacing(8 + 8);
  auto* sort = Named(new QComboBox(bar), "ComboSort");
  sort->addItems(
      {QStringLiteral("Nome"), QStringLiteral("Data di scatto"), QStringLiteral("Valutazione")});
  sort->setCurrentIndex(0);
  sort->setFixedSize(130, 26);
  row->addWidget(sort);
  row->addSpacing(8 + 8);
  auto* track = Named(new QSlider(Qt::Horizontal, bar), "TrackThumb");
  track->setRange(0, 100);
  track->setValue(40);
  track->setFixedSize(110, 22);
  row->addWidget(track);
  column->addWidget(bar);

  auto* list = Named(new QListWidget(panel), "ListFilmstrip");
  list->setViewMode(QListView::IconMode);
  list->setFlow(QListView::LeftToRight);
  list->setWrapping(true);
  list->setMovement(QListView::Static);
  list->setUniformItemSizes(true);
  // The same as the size hint of the items below, so each fills its cell; change both together.
  list->setGridSize(QSize(110, 84));
  list->setFocusPolicy(Qt::NoFocus);
  for (const char* name : {"DSC_0001.NEF", "DSC_0002.NEF", "DSCF0003.RAF", "DSCF0004.RAF"}) {
    // Passing the list appends the item and gives the list ownership.
    auto* item = new QListWidgetItem(QLatin1String(name), list);
    item->setSizeHint(QSize(110, 84));
    item->setTextAlignment(Qt::AlignCenter);
  }
  list->setCurrentRow(0);
  auto* box = new QVBoxLayout;
  box->setContentsMargins(8, 8, 8, 8);
  box->addWidget(list);
  column->addLayout(box, 1);
  return panel;
}

QWidget* TFormStyleGallery::BuildLeft() {
  QWidget* panel = NewPanel(this, "PanelLeft");
  panel->setFixedWidth(LeftWidth);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(8, 8, 8, 8);
  auto* tree = Named(new QTreeWidget(panel), "TreeFolders");
  tree->setHeaderHidden(true);
  // Each item joins the tree through its parent argument, which also owns it. Expanding works only
  // on items already in a tree, so it comes last.
  auto* pictures = new QTreeWidgetItem(tree, {QStringLiteral("Immagini")});
  auto* year = new QTreeWidgetItem(pictures, {QStringLiteral("2026")});
  new QTreeWidgetItem(year, {QStringLiteral("2026-10 Toscana")});
  new QTreeWidgetItem(year, {QStringLiteral("2026-11 Milano")});
  new QTreeWidgetItem(pictures, {QStringLiteral("2025")});
  pictures->setExpanded(true);
  year->setExpanded(true);
  column->addWidget(tree);
  return panel;
}

QWidget* TFormStyleGallery::BuildRight() {
  fPanelRight = NewPanel(this, "PanelRight");
  fPanelRight->setFixedWidth(RightWidth);
  fRightColumn = new QVBoxLayout(fPanelRight);
  fRightColumn->setContentsMargins(RightPadding, RightPadding, RightPadding, RightPadding);
  fRightColumn->setSpacing(0);
  // The column's spacing is 0, so every gap is an explicit spacer item after its control; a gap of
  // 0 adds none. FormCreate removes these spacers for the develop panel.
  const auto add = [this](QWidget* control, int height, int gapBelow) {
    control->setFixedHeight(height);
    fRightColumn->addWidget(control);
    if (gapBelow > 0) fRightColumn->addSpacing(gapBelow);
  };

  fHostSliders = Named(new QWidget(fPanelRight), "HostSliders");
  fSliderColumn = new QVBoxLayout(fHostSliders);
  fSliderColumn->setContentsMargins(0, 0, 0, 0);
  fSliderColumn->setSpacing(SliderGap);
  // Goes in first and stays last: AddSlider inserts before it, and it keeps the sliders at the
  // top.
  fSliderColumn->addStretch(1);
  add(fHostSliders, SlidersHeight, 12);

  auto* autoWb = Named(
      new QCheckBox(QStringLiteral("Bilanciamento bianco automatico"), fPanelRight), "CheckAutoWB");
  autoWb->setChecked(true);
  add(autoWb, 22, 8);
  // The two radio buttons exclude each other because they share a parent.
  auto* bayer =
      Named(new QRadioButton(QStringLiteral("Bayer (Nikon Z)"), fPanelRight), "RadioBayer");
  bayer->setChecked(true);
  add(bayer, 22, 4);
  add(Named(new QRadioButton(QStringLiteral("X-Trans (Fujifilm X)"), fPanelRight), "RadioXTrans"),
      22, 12);
  auto* profile = Named(new QComboBox(fPanelRight), "ComboProfile");
  profile->addItems({QStringLiteral("Profilo neutro"), QStringLiteral("Profilo standard"),
                     QStringLiteral("Profilo paesaggio")});
  profile->setCurrentIndex(0);
  add(profile, 26, 8);
  add(Named(new QLineEdit(QStringLiteral("Nome preset"), fPanelRight), "EditName"), 26, 12);

  auto* gridRow = Named(new QWidget(fPanelRight), "RowGrid");
  auto* rowLayout = new QHBoxLayout(gridRow);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->addWidget(Named(new QLabel(QStringLiteral("Mostra griglia"), gridRow), "LabelGrid"),
                       1);
  auto* grid = Named(new TKelvoSwitch(gridRow), "SwitchGrid");
  grid->SetChecked(true);
  rowLayout->addWidget(grid);
  add(gridRow, 22, 12);

  auto* progress = Named(new QProgressBar(fPanelRight), "ProgressDemo");
  progress->setOrientation(Qt::Horizontal);
  progress->setRange(0, 100);
  progress->setValue(60);
  add(progress, 20, 0);
  // The controls and gaps above come to 436; with 24 of padding that leaves 128 of the 588 for the
  // stretch.
  fRightColumn->addStretch(1);
  return fPanelRight;
}

// Needs BuildRight to have run. The stretch counts as an item, so the first slider goes in at 1 -
// 1 = 0 and the second at 2 - 1 = 1.
TKelvoSlider* TFormStyleGallery::AddSlider(const QString& caption, double min, double max,
                                           double defaultValue, double step, int decimals,
                                           quint32 trackFrom, quint32 trackTo) {
  auto* slider = new TKelvoSlider(fHostSliders);
  // Before the closing stretch, so the sliders stack from the top in the order added.
  fSliderColumn->insertWidget(fSliderColumn->count() - 1, slider);
  slider->SetCaption(caption);
  slider->SetRange(min, max, defaultValue, step, decimals);
  // Two zeros mean no gradient, as for Esposizione; if either colour is set, both are passed on.
  if (trackFrom != 0 || trackTo != 0) slider->SetTrackGradient(trackFrom, trackTo);
  return slider;
}

void TFormStyleGallery::FormCreate() {
  // The field is a plain QWidget pointer, but BuildTopBar stores a QToolButton in it, so the cast
  // holds.
  static_cast<QToolButton*>(fModeDevelop)->setChecked(true);
  AddSlider(QStringLiteral("Temperatura"), 2000, 12000, 5500, 50, 0, 0xFF4A90D9, 0xFFF2A93B);
  AddSlider(QStringLiteral("Tinta"), -150, 150, 0, 1, 0, 0xFF4FB26B, 0xFFC251B8);
  AddSlider(QStringLiteral("Esposizione"), -5, 5, 0, 0.01, 2, 0, 0);
  AddSlider(QStringLiteral("Contrasto"), -100, 100, 0, 1, 0, 0, 0);

  // Without develop the method ends here and fDevelop stays null; develop-mask alone therefore has
  // no effect.
  if (!HasSwitch(fParameters, QStringLiteral("develop"))) return;
  // Taken before the develop panel exists, or that would be hidden as well. Direct children are
  // enough, since what lies inside them is hidden with them. The loop further down deletes only
  // layout items: the widgets stay alive as children of fPanelRight.
  const QList<QWidget*> children = fPanelRight->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (auto child = children.rbegin(); child != children.rend(); ++child)
    (*child)->hide();
  // The gaps between the hidden controls go too: the panel fills the column alone.
  while (QLayoutItem* item = fRightColumn->takeAt(0))
    delete item;
  fRightColumn->setContentsMargins(0, 0, 0, 0);
  fDevelop = Named(new TDevelopPanel(fPanelRight), "Develop");
  fRightColumn->addWidget(fDevelop);
  // The second mask has an empty name, so the panel also gets an unnamed one to show.
  fDevelop->SetMasks({{1, QStringLiteral("Cielo")}, {2, QString()}});
  // Targets mask 1, Cielo, from the list just set.
  if (HasSwitch(fParameters, QStringLiteral("develop-mask"))) fDevelop->SetTarget(MaskTargetKey(1));
}
