/*
 * Builds and runs a modal dialog over private copies of the caller's groups and filter. Build lays
 * out the controls once; each pick then changes fGroups or fFilter and calls UpdateUi, which
 * writes that state back to the controls, so the fields and not the widgets are the truth. In sync
 * mode UpdateUi also counts the photos through Targets, which keeps the marks it has loaded.
 * Execute copies the choice back to the caller only after an accepted result. Build must come
 * before UpdateUi, which uses the widgets unchecked.
 */
#include "presets/FormEditGroups.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <algorithm>
#include <cmath>

#include "controls/ChipBar.h"
#include "controls/DialogButtons.h"
#include "controls/KelvoSwitch.h"
#include "core/Localizer.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "photodata/MarkTypes.h"

namespace {

constexpr int Pad = 16;
constexpr int BodyBottomPad = 8;
constexpr int GroupLabelWidth = 260;
constexpr int SwitchLeft = 268;
constexpr int HeadingHeight = 22;
constexpr int CaptionHeight = 18;
constexpr int CountHeight = 22;
// Geometry, masks and red eye included.
constexpr TEditGroups AllGroups{quint16((1u << EditGroupCount) - 1)};

// Both key tables are indexed by the TEditGroupsMode value, so their order must follow the enum.
constexpr std::array<const char*, 3> TitleKeys = {"editgroups.copy.title", "editgroups.sync.title",
                                                  "editgroups.preset.title"};
constexpr std::array<const char*, 3> GoKeys = {"editgroups.go.copy", "editgroups.go.sync",
                                               "editgroups.go.preset"};

// The name has the form "#rrggbb", so the alpha byte is dropped: 0x80FF0000 gives "#ff0000".
QString ColorName(quint32 argb) {
  return QColor::fromRgba(argb).name();
}

std::vector<TChipItem> ChipItems(const QStringList& texts) {
  std::vector<TChipItem> items;
  for (const QString& text : texts)
    items.push_back({text, ggRotateLeft, QString()});
  return items;
}

// Gives 0 when there is no screen, which Build takes as no height limit.
int ScreenHeight(const QWidget* owner) {
  const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

}  // namespace

TFormEditGroupsSeams RealFormEditGroupsSeams() {
  TFormEditGroupsSeams seams;
  seams.ShowModal = [](TFormEditGroups& form) { return form.exec(); };
  seams.LoadMarks = [](const QStringList& paths) { return LoadMarksOf(paths); };
  return seams;
}

// The one shared instance is returned by reference, so a replaced member stays in force for later
// dialogs until it is put back.
TFormEditGroupsSeams& FormEditGroupsSeams() {
  static TFormEditGroupsSeams seams = RealFormEditGroupsSeams();
  return seams;
}

QLabel* AddLabel(QWidget* parent, const QString& text, float fontSize, bool dim, bool bold, int x,
                 int y, int width) {
  auto* label = new QLabel(text, parent);
  QFont font = DefaultFont(fontSize);
  font.setBold(bold);
  label->setFont(font);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  label->setStyleSheet(QStringLiteral("QLabel { color: %1; padding: 0; background: transparent; }")
                           .arg(ColorName(dim ? ColorTextDim : ColorText)));
  // The height is fixed from the text given here, rounded up so that no part of a pixel is lost. A
  // later setText does not resize the label, which is why Build sizes the empty count label
  // itself.
  label->setGeometry(x, y, width, int(std::ceil(MeasureTextHeight(text, float(width), fontSize))));
  return label;
}

TFormEditGroups::TFormEditGroups(TEditGroupsMode mode, TEditGroups groups,
                                 const TPhotoFilter& filter, const QStringList& folderPaths,
                                 const QString& sourceName, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      fMode(mode),
      fGroups(groups),
      fFilter(filter),
      fFolderPaths(folderPaths) {
  Build(sourceName);
  UpdateUi();
  if (owner) {
    const QRect frame = owner->window()->frameGeometry();
    // The size is already fixed here. A 360 wide dialog has its rect centre at x 179, so over an
    // owner centred at x 1000 it moves to x 821.
    move(frame.center() - rect().center());
  }
}

TFormEditGroups::~TFormEditGroups() = default;

bool TFormEditGroups::Execute(TEditGroupsMode mode, TEditGroups& groups, TPhotoFilter& filter,
                              const QStringList& folderPaths, const QString& sourceName,
                              QStringList& targets, QWidget* owner) {
  // Cleared before the dialog runs, so a cancelled call leaves no targets from an earlier one.
  targets.clear();
  TFormEditGroups form(mode, groups, filter, folderPaths, sourceName, owner);
  if (FormEditGroupsSeams().ShowModal(form) != QDialog::Accepted) return false;
  groups = form.fGroups;
  filter = form.fFilter;
  // Asked after the dialog closes, this uses the final filter and any marks already loaded, so the
  // list agrees with the count last shown.
  targets = form.Targets();
  return true;
}

// Stacks the content from the top with a running y, whose final value decides the dialog height.
// The status, rating and colour chips and the count label are made in sync mode only and stay null
// otherwise.
void TFormEditGroups::Build(const QString& sourceName) {
  setWindowTitle(Tr(QLatin1String(TitleKeys[size_t(fMode)])));

  fGo = new QPushButton(Tr(QLatin1String(GoKeys[size_t(fMode)])), this);
  fGo->setDefault(true);
  connect(fGo, &QPushButton::clicked, this, &QDialog::accept);
  fCancel = new QPushButton(Tr(QStringLiteral("dialog.cancel")), this);
  connect(fCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The buttons are laid out first because the scroll area below gets the height that their bar
  // leaves over.
  const float barHeight = LayoutDialogButtons(this, DialogWidth - Pad, Pad, {fGo, fCancel});

  fScroll = new QScrollArea(this);
  fScroll->setObjectName(QStringLiteral("EditGroupsBody"));
  fScroll->setFrameShape(QFrame::NoFrame);
  fScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fScroll->setWidgetResizable(false);
  // The body lies on the dialog's own background, as the rest of the window.
  fScroll->setStyleSheet(QStringLiteral("#EditGroupsBody { background: transparent; }"));
  fScroll->viewport()->setAutoFillBackground(false);
  fContent = new QWidget;
  fContent->setObjectName(QStringLiteral("EditGroupsContent"));
  // The id selector keeps the rule to this widget; without a selector it would also apply to the
  // labels and switches inside.
  fContent->setStyleSheet(QStringLiteral("#EditGroupsContent { background: transparent; }"));

  int y = 0;
  QString note;
  switch (fMode) {
    case egmCopy:
      note = Tr(QStringLiteral("editgroups.copy.note"));
      break;
    case egmSync:
      note = TrFmt(QStringLiteral("editgroups.sync.note"), {sourceName});
      break;
    case egmPreset:
      note = Tr(QStringLiteral("editgroups.preset.note"));
      break;
  }
  fNote = AddLabel(fContent, note, 12, true, false, 0, y, ContentWidth);
  y += fNote->height() + 8;

  // Chip 0 is "all" and chip 1 is "none", the order AllNonePicked relies on.
  fAllNone = AddChips({Tr(QStringLiteral("editgroups.all")), Tr(QStringLiteral("editgroups.none"))},
                      y, [this](int index) { AllNonePicked(index); });

  for (int i = 0; i < EditGroupCount; ++i) {
    const auto group = TEditGroup(i);
    QLabel* label = AddLabel(
        fContent, Tr(QStringLiteral("edit.group.") + QLatin1String(EditGroupKeys[size_t(i)])), 12,
        false, false, 0, y + 5, GroupLabelWidth);
    auto* control = new TKelvoSwitch(fContent);
    control->setGeometry(SwitchLeft, y + 4, SwitchWidth, SwitchHeight);
    control->setProperty("Tag", i);
    // The group is captured by value, so each switch keeps its own after the loop has moved on.
    control->OnChange = [this, group] { GroupSwitched(group); };
    fGroupLabels[size_t(i)] = label;
    fSwitches[size_t(i)] = control;
    // A row is at least RowHeight high and grows with a wrapped label: a label of 34 needs 42, so
    // the next row starts lower instead of overlapping.
    y += std::max(RowHeight, label->height() + 8);
  }
  y += 8;

  if (fMode == egmSync) {
    y += 8;
    QLabel* heading = AddLabel(fContent, Tr(QStringLiteral("editgroups.filter")), 12, false, true,
                               0, y, ContentWidth);
    heading->resize(ContentWidth, HeadingHeight);
    y += HeadingHeight;
    QLabel* filterNote = AddLabel(fContent, Tr(QStringLiteral("editgroups.filter.note")), 11, true,
                                  false, 0, y, ContentWidth);
    y += filterNote->height() + 8;

    // The lambda advances the same y as the chip rows, so each caption call must stand directly
    // before the AddChips it heads.
    auto caption = [&](const char* key) {
      AddLabel(fContent, Tr(QLatin1String(key)), 11, false, false, 0, y, ContentWidth);
      y += CaptionHeight;
    };
    // The position of a status or colour chip is also its bit number in the filter, so these lists
    // must keep the order of the key tables.
    QStringList statuses, stars, colors;
    for (const char* key : ReviewStatusKeys)
      statuses << Tr(QStringLiteral("marks.status.") + QLatin1String(key));
    // With "any" at index 0, the index of a star chip equals the minimum rating it stands for.
    stars << Tr(QStringLiteral("export.filter.anyStars"));
    for (int rating = 1; rating <= MaxRating; ++rating)
      stars << QStringLiteral("★%1+").arg(rating);
    for (const char* key : MarkColorKeys)
      colors << Tr(QStringLiteral("marks.color.") + QLatin1String(key));
    caption("export.filter.status");
    fStatus = AddChips(statuses, y, [this](int index) { StatusPicked(index); });
    caption("export.filter.stars");
    fRating = AddChips(stars, y, [this](int index) { RatingPicked(index); });
    caption("export.filter.colors");
    fColors = AddChips(colors, y, [this](int index) { ColorPicked(index); });

    fCount = AddLabel(fContent, QString(), 12, false, true, 0, y, ContentWidth);
    fCount->resize(ContentWidth, CountHeight);
    y += CountHeight;
  }

  // The size is set before setWidget, because a non-resizable scroll area keeps an explicit size
  // but gives an unsized widget its size hint.
  fContent->resize(ContentWidth, y);
  fScroll->setWidget(fContent);
  const int wanted = int(std::nearbyint(y + Pad + BodyBottomPad + barHeight));
  // With content 600 high and a bar of 48, wanted is 672. On a screen 768 high the limit is 628,
  // so the dialog becomes 628 high and the content scrolls in the remaining 556.
  const int limit = ScreenHeight(parentWidget()) - ScreenMargin;
  const int height = limit > 0 ? std::min(wanted, limit) : wanted;
  setFixedSize(DialogWidth, height);
  // The scroll bar takes the room beside the content column, so the content never moves.
  fScroll->setGeometry(Pad, Pad, DialogWidth - 2 * Pad,
                       std::max(0, height - Pad - BodyBottomPad - int(barHeight)));
}

// Places a chip bar at y and moves the caller's y past it and a gap of 8, ready for the next row.
TChipBar* TFormEditGroups::AddChips(const QStringList& texts, int& y,
                                    std::function<void(int index)> picked) {
  auto* chips = new TChipBar(fContent);
  chips->SetItems(ChipItems(texts));
  chips->OnPick = std::move(picked);
  chips->move(0, y);
  chips->resize(ContentWidth, chips->height());
  y += chips->height() + 8;
  return chips;
}

QStringList TFormEditGroups::Targets() {
  if (fMode != egmSync) return {};
  if (PhotoFilterIsOpen(fFilter)) return fFolderPaths;
  // The folder paths do not change after construction, so marks loaded once stay valid however
  // often the filter changes.
  if (!fMarksLoaded) {
    fMarks = FormEditGroupsSeams().LoadMarks(fFolderPaths);
    fMarksLoaded = true;
  }
  return FilterPhotoPaths(fFolderPaths, fFilter, fMarks);
}

void TFormEditGroups::UpdateUi() {
  // While this is set GroupSwitched returns at once, so a switch written here cannot be taken for
  // a user's change and start another update.
  fUpdating = true;
  for (int i = 0; i < EditGroupCount; ++i)
    fSwitches[size_t(i)]->SetChecked(fGroups.Contains(TEditGroup(i)));
  const bool anyGroup = fGroups.Bits != 0;
  if (fMode == egmSync) {
    for (int i = 0; i < ReviewStatusCount; ++i)
      fStatus->SetSelected(i, (fFilter.Statuses & (1 << i)) != 0);
    for (int i = 0; i < MarkColorCount; ++i)
      fColors->SetSelected(i, (fFilter.Colors & (1 << i)) != 0);
    // A rating beyond the chips selects the nearest end chip; fFilter itself keeps its value.
    fRating->SelectOnly(std::clamp(fFilter.MinRating, 0, MaxRating));
    // Once the filter is no longer open, the first count loads the marks of every folder path, so
    // that one update can take longer than later ones.
    const qsizetype count = Targets().size();
    fCount->setText(TrPlural(QStringLiteral("editgroups.count"), count, {qint64(count)}));
    // A sync needs at least one group and one photo; the other modes need only a group.
    fGo->setEnabled(anyGroup && count > 0);
  } else {
    fGo->setEnabled(anyGroup);
  }
  fUpdating = false;
}

void TFormEditGroups::GroupSwitched(TEditGroup group) {
  if (fUpdating) return;
  // The new state is read from the switch instead of flipping the bit, so a repeated call for the
  // same state changes nothing.
  fGroups = fSwitches[size_t(group)]->Checked() ? fGroups.With(group) : fGroups.Without(group);
  UpdateUi();
}

void TFormEditGroups::AllNonePicked(int index) {
  fGroups = index == 0 ? AllGroups : TEditGroups{};
  UpdateUi();
}

void TFormEditGroups::StatusPicked(int index) {
  // Each pick flips one bit, so several statuses can be on together: bits 101 with index 2 become
  // 001.
  fFilter.Statuses ^= 1 << index;
  UpdateUi();
}

void TFormEditGroups::RatingPicked(int index) {
  // Ratings exclude each other, so the index replaces the old value: picking chip 3 asks for three
  // stars or more.
  fFilter.MinRating = index;
  UpdateUi();
}

void TFormEditGroups::ColorPicked(int index) {
  fFilter.Colors ^= 1 << index;
  UpdateUi();
}
