/*
 * Creates the building blocks of the scrolling left page and folds its sections. The makers wire a
 * control's change signal to ControlChanged, and Place records the widget in display order and
 * under the section being built. A click on a header reaches the event filter, which flips that
 * section's flag and calls UpdateUi. Visibility is then the section's flag, combined with a
 * control's own condition where SetVis is used, and LayoutPage closes the gaps left by hidden
 * items.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <cmath>

#include "controls/ChipBar.h"
#include "controls/KelvoSlider.h"
#include "controls/KelvoSwitch.h"
#include "core/ControlOpacity.h"
#include "core/FocusWheel.h"
#include "core/Localizer.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "export/FormExport.h"
#include "export/FormExportLayout.h"

namespace {

constexpr int FirstHeaderTop = 4;
constexpr int LineTop = 12;
constexpr int LineBottom = 8;
constexpr int CaptionGap = 2;
constexpr int SliderGap = 4;
constexpr float CaptionSize = 12;
constexpr float NoteSize = 11;
// Marks a label as a section header and carries its index; the event filter recognises headers by
// it.
const char* const HeaderProperty = "exportSection";

// Gives the "#rrggbb" form for style sheets. The alpha byte is dropped, so 0xFF202020 becomes
// "#202020".
QString ColorName(quint32 argb) {
  return QColor::fromRgba(argb).name();
}

}  // namespace

// Call order is display order. A widget placed while fCurrentSection is -1 belongs to no section
// and so never folds. A negative height keeps the widget's present one.
void TFormExport::Place(QWidget* widget, int bottomMargin, int height, int topMargin) {
  if (fCurrentSection >= 0) fSectionOf.insert(widget, fCurrentSection);
  if (widget->parentWidget() != fPageBody) widget->setParent(fPageBody);
  if (height >= 0) widget->resize(widget->width(), height);
  fPageOrder.push_back({widget, topMargin, bottomMargin});
}

// The label's own colour wins over the style's, and a disabled label goes dim as other controls do.
QLabel* TFormExport::MakeLabel(QWidget* parent, const QString& text, float fontSize, bool dim,
                               bool bold, float width) {
  auto* label = new QLabel(text, parent);
  QFont font = DefaultFont(fontSize);
  font.setBold(bold);
  label->setFont(font);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  label->setStyleSheet(
      QStringLiteral("QLabel { color: %1; padding: 0; } QLabel:disabled { color: "
                     "%2; }")
          .arg(ColorName(dim ? ColorTextDim : ColorText), ColorName(ColorTextDim)));
  // Rounded up so the last line is not cut off. The height belongs to the text given here; a label
  // that gets its text later keeps it until it is resized.
  label->resize(int(width), int(std::ceil(MeasureTextHeight(text, width, fontSize))));
  return label;
}

void TFormExport::Section(const char* key, bool open) {
  const int index = int(fSectionKeys.size());
  // Suspends the previous section, so the dividing line and the header belong to none and stay
  // visible when a section is closed. The new index is set only after both are placed.
  fCurrentSection = -1;
  if (index > 0) {
    auto* line = new QWidget(fPageBody);
    line->setStyleSheet(QStringLiteral("background-color: %1;").arg(ColorName(ColorControl)));
    Place(line, LineBottom, 1, LineTop);
  }
  fSectionKeys.push_back(key);
  fSectionOpen[size_t(index)] = open;
  // Created without text: ApplySections writes the arrow and the title, as the arrow changes with
  // the open state.
  QLabel* header = MakeLabel(fPageBody, QString(), CaptionSize, false, true, PageContentWidth);
  header->setWordWrap(false);
  header->setCursor(Qt::PointingHandCursor);
  header->setProperty(HeaderProperty, index);
  header->installEventFilter(this);
  fSectionHeaders.push_back(header);
  Place(header, 8, HeaderHeight, index == 0 ? FirstHeaderTop : 0);
  fCurrentSection = index;
}

QLabel* TFormExport::Note(const QString& text) {
  QLabel* note = MakeLabel(fPageBody, text, NoteSize, true, false, MeasureWidth);
  Place(note, 8);
  return note;
}

// Puts a caption and an existing control into one box. Only the box is registered with the page,
// so show or hide the box: for the inner control SectionIsOpen finds no entry and answers true.
QWidget* TFormExport::Labeled(const char* key, QWidget* control, int controlHeight) {
  auto* box = new TPageBox(fPageBody);
  QLabel* caption = MakeLabel(box, Tr(QLatin1String(key)), CaptionSize, false, false, MeasureWidth);
  caption->resize(PageContentWidth, caption->height());
  control->setParent(box);
  control->setGeometry(0, caption->height() + CaptionGap, PageContentWidth, controlHeight);
  // setParent() can leave a widget hidden, so it is shown explicitly inside its box.
  control->show();
  // With a caption of 16 pixels and a control of 26, the control starts at 18 and the box is 44
  // high.
  box->resize(PageContentWidth, caption->height() + CaptionGap + controlHeight);
  Place(box, LabeledGap);
  return box;
}

TKelvoSlider* TFormExport::MakeSlider(const char* key, double min, double max, double defaultValue,
                                      double step, int decimals) {
  auto* slider = new TKelvoSlider(fPageBody);
  slider->SetCaption(Tr(QLatin1String(key)));
  slider->SetRange(min, max, defaultValue, step, decimals);
  // Attached after SetRange, so setting up the range and default does not reach ControlChanged.
  slider->OnChange = [this, slider] { ControlChanged(slider); };
  Place(slider, SliderGap, slider->sizeHint().height());
  return slider;
}

QComboBox* TFormExport::MakeCombo(const std::vector<const char*>& keys) {
  auto* combo = new QComboBox(fPageBody);
  WheelOnlyWithFocus(combo);
  for (const char* key : keys)
    combo->addItem(Tr(QLatin1String(key)));
  combo->setCurrentIndex(0);
  combo->resize(PageContentWidth, ControlHeight);
  // Connected last, so adding the entries and selecting the first one is not taken for a user's
  // change. The caller still has to place the combo box.
  connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] { ControlChanged(combo); });
  return combo;
}

TKelvoSwitch* TFormExport::MakeSwitch(const char* key) {
  auto* row = new TPageBox(fPageBody);
  QLabel* caption =
      MakeLabel(row, Tr(QLatin1String(key)), CaptionSize, false, false, SwitchCaptionWidth);
  // A caption that wraps to more lines makes the row taller, and both parts are then centred in
  // it.
  const int height = std::max(SwitchHeight, caption->height());
  row->resize(PageContentWidth, height);
  caption->setGeometry(0, (height - caption->height()) / 2, PageContentWidth - SwitchCaptionRight,
                       caption->height());
  auto* control = new TKelvoSwitch(row);
  control->move(PageContentWidth - SwitchWidth, (height - SwitchHeight) / 2);
  control->OnChange = [this, control] { ControlChanged(control); };
  // The page holds the row while the caller gets the switch; RowOf leads from the switch back to
  // the row.
  Place(row, 8);
  return control;
}

QLineEdit* TFormExport::MakeEdit() {
  auto* edit = new QLineEdit(fPageBody);
  edit->resize(PageContentWidth, ControlHeight);
  // textChanged also fires when code sets the text, so filling the field reaches ControlChanged
  // too. Like a combo box, the field is not placed here.
  connect(edit, &QLineEdit::textChanged, this, [this, edit] { ControlChanged(edit); });
  return edit;
}

TChipBar* TFormExport::MakeChips(const QStringList& texts, std::function<void(int index)> picked,
                                 QWidget* parent) {
  auto* chips = new TChipBar(parent ? parent : fPageBody);
  std::vector<TChipItem> items;
  for (const QString& text : texts)
    items.push_back({text, ggRotateLeft, QString()});
  chips->SetItems(std::move(items));
  chips->OnPick = std::move(picked);
  // Without a parent the bar goes straight onto the page; with one, the caller decides where it
  // stands. The height is read after SetItems, when the bar knows its chips.
  if (!parent) Place(chips, 8, chips->height());
  return chips;
}

// Holds only for switches from MakeSwitch, which makes the row their direct parent.
QWidget* TFormExport::RowOf(TKelvoSwitch* control) const {
  return control->parentWidget();
}

bool TFormExport::SectionIsOpen(QWidget* widget) const {
  const auto it = fSectionOf.constFind(widget);
  // A widget without a section counts as open.
  return it == fSectionOf.constEnd() || fSectionOpen[size_t(*it)];
}

// From the first call on, the widget is left out of ApplySections' own pass. Its visibility then
// changes only through SetVis, which must run again after its section is folded or opened.
void TFormExport::SetVis(QWidget* widget, bool visible) {
  fManaged.insert(widget, true);
  widget->setVisible(visible && SectionIsOpen(widget));
}

void TFormExport::ApplySections() {
  for (size_t i = 0; i < fSectionHeaders.size(); ++i)
    fSectionHeaders[i]->setText((fSectionOpen[i] ? QStringLiteral("▾") : QStringLiteral("▸")) +
                                QStringLiteral("  ") + Tr(QLatin1String(fSectionKeys[i])));
  // Widgets without a condition of their own simply follow their section.
  for (auto it = fSectionOf.constBegin(); it != fSectionOf.constEnd(); ++it)
    if (!fManaged.contains(it.key())) it.key()->setVisible(fSectionOpen[size_t(it.value())]);
  // Comes last, since the positions depend on what has just been shown or hidden.
  LayoutPage();
}

// Shown controls stand one under the other in placing order, hidden ones take no room.
void TFormExport::LayoutPage() {
  int y = PagePadTop;
  for (const TPageItem& item : fPageOrder) {
    // isHidden() and not !isVisible(): before the dialog is shown no child is visible, and the
    // page would be laid out as empty.
    if (item.Widget->isHidden()) continue;
    y += item.TopMargin;
    // The first header lands at 8 + 4 = 12; with its height of 22 and margin of 8, the next shown
    // item starts at 42 plus its own top margin.
    item.Widget->setGeometry(PagePadX, y, PageContentWidth, item.Widget->height());
    y += item.Widget->height() + item.BottomMargin;
  }
  fPageBody->resize(fPageBody->width(), y + PagePadBottom);
}

// Flips only the flag; UpdateUi brings the page in line with it.
void TFormExport::SectionClick(int section) {
  fSectionOpen[size_t(section)] = !fSectionOpen[size_t(section)];
  UpdateUi();
}

bool TFormExport::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    const QVariant section = watched->property(HeaderProperty);
    // Objects without the property give an invalid value and fall through to QDialog. For a
    // header, true ends the handling of the press here.
    if (section.isValid()) {
      SectionClick(section.toInt());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
