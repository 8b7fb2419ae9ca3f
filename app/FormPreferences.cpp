/*
 * Runs a modal dialog over a private copy of the preferences. Edit makes the window, fills fInfos
 * and fWork and calls Build, which turns each section into a list entry and a scrolling page of
 * controls. Values go from fWork to the controls in RefreshControls and come back through the
 * change handlers, which find their preference by the control's Tag, an index into fItems.
 * fUpdating keeps the first direction from triggering the second. The caller's object is written
 * once, when the run ends with OK.
 */
#include "app/FormPreferences.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <algorithm>
#include <cmath>

#include "controls/KelvoSlider.h"
#include "controls/KelvoSwitch.h"
#include "core/FocusWheel.h"
#include "core/Localizer.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"

std::function<bool(TFormPreferences& window)> TFormPreferences::ExecuteHook;

namespace {

constexpr float LabelSize = 12;
constexpr float HintSize = 11;
constexpr float BlockGap = 16;
constexpr float RowMinHeight = 22;
// The switch row keeps this much right of its label for the switch.
constexpr float SwitchRoom = SwitchWidth + 16;
constexpr float ComboHeight = 26;
constexpr float ComboWidth = 260;
constexpr float HintGap = 2;
constexpr float InfoGap = 4;

constexpr int ButtonsHeight = 52;
constexpr int ButtonsPadLeft = 16;
constexpr int ButtonsPadTop = 10;
constexpr int ButtonsPadRight = 16;
constexpr int ButtonWidth = 100;
constexpr int ButtonHeight = 26;
constexpr int ButtonGap = 8;
constexpr int ListWidth = 190;
constexpr int Margin = 16;
constexpr int BottomMargin = 8;

QRect Snapped(float x, float y, float width, float height) {
  return QRectF(x, y, width, height).toRect();
}

}  // namespace

TFormPreferences::TFormPreferences(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("FormPreferences"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(ClientWidth, ClientHeight);

  // 520 - 52 + 10 = 478. OK then starts at 780 - 16 - 100 = 664 and Cancel, placed from OK, at 664
  // - 8 - 100 = 556.
  const int buttonsTop = ClientHeight - ButtonsHeight + ButtonsPadTop;
  fButtonOk = new QPushButton(this);
  fButtonOk->setObjectName(QStringLiteral("ButtonOk"));
  fButtonOk->setGeometry(ClientWidth - ButtonsPadRight - ButtonWidth, buttonsTop, ButtonWidth,
                         ButtonHeight);
  fButtonOk->setDefault(true);
  connect(fButtonOk, &QPushButton::clicked, this, &QDialog::accept);
  fButtonCancel = new QPushButton(this);
  fButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
  fButtonCancel->setGeometry(fButtonOk->x() - ButtonGap - ButtonWidth, buttonsTop, ButtonWidth,
                             ButtonHeight);
  // In a QDialog a push button is auto-default, so with the focus it would take Enter away from
  // OK; Cancel and Restore opt out.
  fButtonCancel->setAutoDefault(false);
  connect(fButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  fButtonRestore = new QPushButton(this);
  fButtonRestore->setObjectName(QStringLiteral("ButtonRestore"));
  fButtonRestore->setGeometry(ButtonsPadLeft, buttonsTop, ButtonWidth, ButtonHeight);
  fButtonRestore->setAutoDefault(false);
  connect(fButtonRestore, &QPushButton::clicked, this, [this] { ButtonRestoreClick(); });

  const int clientBottom = ClientHeight - ButtonsHeight - BottomMargin;
  fListSections = new QListWidget(this);
  fListSections->setObjectName(QStringLiteral("ListSections"));
  fListSections->setGeometry(Margin, Margin, ListWidth, clientBottom - Margin);
  connect(fListSections, &QListWidget::currentRowChanged, this, [this] { ListSectionsChange(); });
  fPagesHost = new QWidget(this);
  fPagesHost->setObjectName(QStringLiteral("PagesHost"));
  // 222, which leaves the pages 780 - 222 - 16 = 542 across. Their content is 522 wide, so 20
  // remain for the scroll bar.
  const int hostLeft = Margin + ListWidth + Margin;
  fPagesHost->setGeometry(hostLeft, Margin, ClientWidth - hostLeft - Margin, clientBottom - Margin);
}

TFormPreferences::~TFormPreferences() = default;

// The copy and the infos must be in place before Build, since AddItem reads fInfos and Build ends
// by loading the controls from fWork.
bool TFormPreferences::Edit(TPreferences& prefs, const QList<TPrefInfo>& infos, QWidget* owner) {
  TFormPreferences window(owner);
  window.fInfos = infos;
  window.fWork.Assign(prefs);
  window.Build();
  const bool ok = ExecuteHook ? ExecuteHook(window) : window.exec() == QDialog::Accepted;
  if (ok) prefs.Assign(window.fWork);
  return ok;
}

void TFormPreferences::Build() {
  setWindowTitle(Tr(QStringLiteral("prefs.title")));
  fButtonOk->setText(Tr(QStringLiteral("dialog.ok")));
  fButtonCancel->setText(Tr(QStringLiteral("dialog.cancel")));
  fButtonRestore->setText(Tr(QStringLiteral("prefs.restore")));
  fButtonRestore->resize(int(MeasureTextWidth(fButtonRestore->text(), LabelSize) + 32),
                         ButtonHeight);

  fContentWidth = float(width() - ContentInset);
  fSections = PrefSections();
  for (const QString& section : fSections) {
    fListSections->addItem(Tr(QStringLiteral("prefs.section.") + section));
    fPages.push_back(BuildPage(section));
  }
  // The list has no current row until now, so this fires ListSectionsChange, which shows the first
  // page and gives the controls their values. It must come after the loop, when every page and
  // item exists.
  if (!fSections.isEmpty()) fListSections->setCurrentRow(0);
}

QScrollArea* TFormPreferences::BuildPage(const QString& section) {
  auto* page = new QScrollArea(fPagesHost);
  page->setObjectName(QStringLiteral("Page_") + section);
  page->setGeometry(fPagesHost->rect());
  page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  page->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  page->hide();
  auto* box = new QWidget;
  float y = 0;
  for (const TPrefDef& def : PrefsOfSection(section))
    AddItem(box, def, y);
  // The scroll area does not resize its widget by default, so the size set here decides when the
  // page scrolls. y includes the gap after the last block.
  box->setFixedSize(int(fContentWidth), int(std::ceil(y)));
  page->setWidget(box);
  return page;
}

QLabel* TFormPreferences::AddText(QWidget* parent, const QString& text, float size, bool dim,
                                  float width, float y) {
  auto* label = new QLabel(text, parent);
  label->setFont(DefaultFont(size));
  if (dim)
    label->setStyleSheet(
        QStringLiteral("color: %1;").arg(QColor::fromRgba(ColorTextDim).name(QColor::HexRgb)));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(Snapped(0, y, width, MeasureTextHeight(text, width, size)));
  return label;
}

void TFormPreferences::AddItem(QWidget* box, const TPrefDef& def, float& y) {
  auto* block = new QWidget(box);
  block->setObjectName(QStringLiteral("Block_") + def.Key);
  const float width = fContentWidth;
  // QRect::bottom() is the last row inside the rectangle, so a label at 0 that is 15 high gives
  // 14; the added 1 makes it 15, the first free row.
  const auto bottom = [](const QWidget* widget) { return float(widget->geometry().bottom() + 1); };
  // The place this item will take in fItems. It stays valid as a tag because items are only
  // appended.
  const int index = int(fItems.size());
  QWidget* control = nullptr;
  float height = 0;
  // Each kind must set control and height, as both are used after the switch without a check.
  // RefreshControls needs a matching case.
  switch (def.Kind) {
    case pkSwitch: {
      auto* row = new QWidget(block);
      QLabel* label = AddText(row, Tr(def.LabelKey()), LabelSize, false, width - SwitchRoom, 0);
      height = std::max(RowMinHeight, float(label->height()));
      row->setGeometry(Snapped(0, 0, width, height));
      auto* toggle = new TKelvoSwitch(row);
      toggle->move(int(width) - SwitchWidth, 0);
      toggle->OnChange = [this, toggle] { SwitchChange(toggle); };
      control = toggle;
      break;
    }
    case pkNumber: {
      auto* slider = new TKelvoSlider(block);
      slider->SetCaption(Tr(def.LabelKey()));
      slider->SetRange(def.Min, def.Max, def.Default, def.Step, 0);
      slider->setGeometry(0, 0, int(width), slider->sizeHint().height());
      slider->OnChange = [this, slider] { SliderChange(slider); };
      height = float(slider->height());
      control = slider;
      break;
    }
    case pkChoice: {
      QLabel* label = AddText(block, Tr(def.LabelKey()), LabelSize, false, width, 0);
      auto* combo = new QComboBox(block);
      WheelOnlyWithFocus(combo);
      for (int i = 0; i < def.Choices.size(); ++i)
        combo->addItem(Tr(def.ChoiceKey(i)));
      const float comboTop = bottom(label) + HintGap;
      // The width is the smaller of the full width and ComboWidth: 522 gives 522 - 262 = 260,
      // while 200 would stay 200.
      combo->setGeometry(
          Snapped(0, comboTop, width - std::max(0.0f, width - ComboWidth), ComboHeight));
      // Connected after the entries are in: the first addItem selects index 0 and signals, and a
      // combo without its Tag yet would read as 0, the first item's index.
      connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] { ComboChange(combo); });
      height = comboTop + ComboHeight;
      control = combo;
      break;
    }
  }
  control->setObjectName(def.Key);
  control->setProperty("Tag", index);
  fItems.push_back({def, control});

  QString hint = Tr(def.HintKey());
  if (def.RestartNeeded) hint += u'\n' + Tr(QStringLiteral("prefs.restartNeeded"));
  QLabel* hintLabel = AddText(block, hint, HintSize, true, width, height + HintGap);
  hintLabel->setObjectName(def.Key + QStringLiteral(".hint"));
  height = bottom(hintLabel);
  // There is no break: several infos for one key stack in list order, and one whose key matches no
  // preference is not shown.
  for (const TPrefInfo& info : fInfos) {
    if (info.Key != def.Key) continue;
    QLabel* infoLabel = AddText(block, info.Text, HintSize, false, width, height + InfoGap);
    infoLabel->setObjectName(def.Key + QStringLiteral(".info"));
    height = bottom(infoLabel);
  }

  block->setGeometry(Snapped(0, y, width, height));
  y += height + BlockGap;
}

QWidget* TFormPreferences::Control(const QString& key) const {
  for (const TPrefItem& item : fItems)
    if (item.Def.Key == key) return item.Control;
  return nullptr;
}

// Loads the controls of every page, not just the shown one. Setting a value may call a change
// handler, so fUpdating makes ItemOf answer null meanwhile and nothing is written back to fWork.
void TFormPreferences::RefreshControls() {
  fUpdating = true;
  try {
    for (const TPrefItem& item : fItems) {
      const qint32 value = fWork.Int(item.Def.Key);
      switch (item.Def.Kind) {
        case pkSwitch:
          static_cast<TKelvoSwitch*>(item.Control)->SetChecked(value != 0);
          break;
        case pkNumber:
          static_cast<TKelvoSlider*>(item.Control)->SetValue(value);
          break;
        case pkChoice:
          static_cast<QComboBox*>(item.Control)->setCurrentIndex(value);
          break;
      }
    }
  } catch (...) {
    // Left set, the flag would make ItemOf ignore every later edit.
    fUpdating = false;
    throw;
  }
  fUpdating = false;
}

// The gate of all three change handlers: on null they write nothing. The pointer goes into fItems,
// so it holds only until the next push_back.
const TPrefItem* TFormPreferences::ItemOf(QWidget* sender) const {
  if (fUpdating || !sender) return nullptr;
  const int index = sender->property("Tag").toInt();
  return index >= 0 && index < int(fItems.size()) ? &fItems[size_t(index)] : nullptr;
}

void TFormPreferences::SwitchChange(QWidget* sender) {
  if (const TPrefItem* item = ItemOf(sender))
    fWork.SetBool(item->Def.Key, static_cast<TKelvoSwitch*>(sender)->Checked());
}

void TFormPreferences::SliderChange(QWidget* sender) {
  // The value as it stands, halves to even; the range clamps it but the step does not.
  if (const TPrefItem* item = ItemOf(sender))
    fWork.SetInt(item->Def.Key,
                 qint32(std::nearbyint(static_cast<TKelvoSlider*>(sender)->Value())));
}

void TFormPreferences::ComboChange(QWidget* sender) {
  const TPrefItem* item = ItemOf(sender);
  const int index = static_cast<QComboBox*>(sender)->currentIndex();
  // A combo with no selection has index -1, which must not be stored.
  if (item && index >= 0) fWork.SetInt(item->Def.Key, index);
}

// Pages were added in the order of fSections, so a list row is also a page index; -1 hides them
// all.
void TFormPreferences::ShowSection(int index) {
  for (size_t i = 0; i < fPages.size(); ++i)
    fPages[i]->setVisible(int(i) == index);
}

void TFormPreferences::ListSectionsChange() {
  ShowSection(fListSections->currentRow());
  RefreshControls();
}

// Changes only fWork, so Cancel still discards it. The controls are reloaded afterwards to show
// the defaults.
void TFormPreferences::ButtonRestoreClick() {
  const int index = fListSections->currentRow();
  if (index < 0 || index >= fSections.size()) return;
  for (const TPrefDef& def : PrefsOfSection(fSections[index]))
    fWork.Reset(def.Key);
  RefreshControls();
}
