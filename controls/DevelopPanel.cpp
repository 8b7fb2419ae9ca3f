/*
 * Keeps the Develop side panel in step with the current tab, the edit target and the photo's mask
 * list. SetTab, SetTarget and SetMasks store a change and lead to UpdateTabState, which shows the
 * tab's sections, sets up rail and bar, and ends in UpdateBanner and LayoutChildren. User input
 * arrives through callbacks hooked up in the constructor and BuildSections and goes through the
 * same setters. A resized scroll viewport leads to LayoutSections. ShowImage stands apart from
 * this: it hands the histogram view a job that renders a small picture and counts its pixels.
 */
#include "controls/DevelopPanel.h"

#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "controls/KelvoSlider.h"
#include "controls/ListPicker.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "photo/HistogramView.h"
#include "photo/ViewRender.h"
#include "photodata/MarkTypes.h"

namespace {

constexpr int Side = 12;  // left and right margin of the histogram, banner and placeholders
constexpr int HistogramTop = 12;
constexpr int HistogramBottom = 8;
constexpr int BannerTop = 8;
constexpr int BannerBottom = 4;
constexpr float BannerFontSize = 11;
constexpr float BannerMinWrap = 100;
constexpr int PlaceholderHeight = 22;
constexpr float PlaceholderGap = 4;
constexpr float PlaceholderFontSize = 11;
constexpr int ParkedY = 100000;  // hidden sections wait below everything
constexpr quint32 HistogramBack = 0xFF000000;

// Must stay the same text as the initial value of fTarget, since the bar and the banner tell a
// mask target by comparing with it.
const QString WholePhoto = QStringLiteral("g");

// A label in its own size and colour, not the style's.
QLabel* MakeLabel(QWidget* parent, float fontSize, quint32 color) {
  auto* label = new QLabel(parent);
  label->setFont(DefaultFont(fontSize));
  // QColor::name() gives "#rrggbb", so the alpha of the colour is dropped.
  label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(color).name()));
  return label;
}

}  // namespace

QSize PanelPictureSize(const ILinearImage& image, const IGeometry& geometry) {
  if (!image || image->NativeWidth() <= 0 || image->NativeHeight() <= 0) return QSize();
  if (geometry && geometry->SourceWidth() == image->NativeWidth() &&
      geometry->SourceHeight() == image->NativeHeight())
    return QSize(geometry->OutputWidth(), geometry->OutputHeight());
  return QSize(image->NativeWidth(), image->NativeHeight());
}

// A 6000 x 4000 picture gives 480 x 320, well inside the limit. A 1000 x 10000 one would need 480
// x 4800 = 2304000 pixels, so the width becomes int(sqrt(800000 / 10)) = 282 with 2820 rows,
// 795240 pixels; 283 x 2830 would be 800890, too many. The cap to the picture's own width applies
// only in this narrowing branch: 100 x 50 still renders at 480 x 240.
QSize PanelHistogramRenderSize(QSize picture) {
  const double aspect = double(picture.height()) / std::max(1, picture.width());
  const auto rowsFor = [aspect](int width) {
    return std::max(1.0, std::nearbyint(aspect * width));
  };
  int width = PanelHistogramWidth;
  if (double(width) * rowsFor(width) > double(PanelHistogramMaxPixels)) {
    width = std::clamp(int(std::sqrt(double(PanelHistogramMaxPixels) / aspect)), 1, width);
    // Rounding of the rows may let one column more fit, or call for one less.
    while (width < PanelHistogramWidth &&
           double(width + 1) * rowsFor(width + 1) <= double(PanelHistogramMaxPixels))
      ++width;
    // Stops at a width of 1 even when the rows alone exceed the limit, so the result is never
    // empty.
    while (width > 1 && double(width) * rowsFor(width) > double(PanelHistogramMaxPixels))
      --width;
    // Pixels made up between the picture's own add nothing to its histogram, only time.
    width = std::min(width, std::max(1, picture.width()));
  }
  return QSize(width, int(rowsFor(width)));
}

bool ComputePanelHistogram(const ILinearImage& image, const IDevelopLook& look,
                           const IGeometry& geometry, THistogram& histogram) {
  // The same size drives both the emptiness test and the scale below, so the rendering fills its
  // buffer: 6000 wide rendered at 480 is a scale of 0.08.
  const QSize picture = PanelPictureSize(image, geometry);
  if (picture.isEmpty()) return false;
  const QSize size = PanelHistogramRenderSize(picture);
  // Four bytes a pixel with no padding between rows; the buffer size, the renderer and the counter
  // must all agree on it.
  const int pitch = size.width() * 4;
  std::vector<quint8> pixels(size_t(pitch) * size_t(size.height()));
  RenderLinearView(image, double(size.width()) / picture.width(), 0, 0, pixels.data(), pitch,
                   size.width(), size.height(), HistogramBack, look, geometry);
  ComputeHistogramFromPixels(pixels.data(), size.width(), size.height(), pitch, hpoBGRA, histogram,
                             HistogramMaxSamples);
  return true;
}

// The order of the last steps matters: BuildSections fills fSections, which ApplyLanguage then
// indexes for every row of the table. The column and the picker start without a parent; setWidget
// gives the column to the scroll area, while the picker stays ours to delete.
TDevelopPanel::TDevelopPanel(QWidget* parent)
    : QWidget(parent),
      fHistogram(new THistogramView(this)),
      fRail(new TTabRail(this)),
      fBar(new TTargetBar(this)),
      fBanner(MakeLabel(this, BannerFontSize, MarkColorValues[mcAzure])),
      fScroll(new QScrollArea(this)),
      fColumn(new QWidget),
      fPicker(new TListPicker) {
  fRail->OnSelect = [this](TTabRail*, TDevelopTab tab) { SetTab(tab); };
  fBar->OnOpen = [this](TTargetBar*) { OpenTargetList(); };
  fBar->OnNew = [this](TTargetBar*) { NewMask(); };
  fBanner->setWordWrap(true);
  fBanner->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  fBanner->hide();
  fScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  fScroll->setWidgetResizable(false);
  fScroll->setWidget(fColumn);
  // The viewport can change width without the panel doing so, when the vertical scroll bar comes
  // or goes, so its own resize events are watched.
  fScroll->viewport()->installEventFilter(this);
  BuildSections();
  ApplyLanguage();
  LayoutChildren();
}

// fPicker is a QPointer, so it reads null here if the list has already been deleted elsewhere.
TDevelopPanel::~TDevelopPanel() {
  // An open list stands on our window, which would otherwise free it later.
  if (fPicker) {
    fPicker->Close();
    delete fPicker.data();
  }
}

// Pushes one section per row of the table, in order, so an index into fSections is also the row
// number. Section, SectionAt, UpdateTabState and the section's own tag all rely on that.
void TDevelopPanel::BuildSections() {
  for (int row = 0; row < DevelopSectionCount; ++row) {
    const TDevelopSectionDef& def = DevelopSectionDefs[size_t(row)];
    auto* section = new TPanelSection(fColumn);
    // Only a provisional place; LayoutSections sets the real one.
    section->move(0, (row + 1) * 10);
    section->SetTag(row);
    section->SetFlags(def.Flags);
    section->SetExpanded(def.OpenByDefault);
    section->OnToggled = [this](TPanelSection* sender, bool expanded, bool solo) {
      SectionToggled(sender, expanded, solo);
    };
    // A section whose height changes moves all those below it. While LayoutSections itself is
    // resizing sections, fLayouting makes this call return at once.
    section->OnResize = [this](TPanelSection*) { LayoutSections(); };
    QLabel* placeholder = MakeLabel(this, PlaceholderFontSize, ColorTextDim);
    placeholder->setProperty(TagStringProperty, QLatin1String(PlaceholderTag));
    placeholder->resize(placeholder->width(), PlaceholderHeight);
    section->AddItem(placeholder, PlaceholderGap);
    fSections.push_back(section);
  }
  UpdateTabState();
}

// fOpen is keyed by this text, so every read and write of a remembered state has to build its key
// here.
QString TDevelopPanel::SectionKey(int row) {
  const TDevelopSectionDef& def = DevelopSectionDefs[size_t(row)];
  return QLatin1String(DevelopTabIds[def.Tab]) + u'.' + QLatin1String(def.Id);
}

TPanelSection* TDevelopPanel::Section(TDevelopTab tab, const QString& id) const {
  for (int row = 0; row < DevelopSectionCount; ++row) {
    const TDevelopSectionDef& def = DevelopSectionDefs[size_t(row)];
    if (def.Tab == tab && id == QLatin1String(def.Id)) return fSections[size_t(row)];
  }
  return nullptr;
}

// Stacks the current tab's sections from the top and makes the column just as high as their sum:
// heights of 30 and 120 put them at 0 and 30 in a column of 150. Hidden sections are parked and
// add nothing to the height.
void TDevelopPanel::LayoutSections() {
  if (fLayouting) return;
  fLayouting = true;
  const int width = fScroll->viewport()->width();
  int y = 0;
  for (size_t row = 0; row < fSections.size(); ++row) {
    TPanelSection* section = fSections[row];
    // isHidden tells whether the section itself was hidden; isVisible would also be false while
    // the panel has not been shown yet, and every section would be parked.
    if (section->isHidden()) {
      section->move(0, ParkedY + int(row));
      continue;
    }
    section->setGeometry(0, y, width, section->height());
    y += section->height();
  }
  fColumn->resize(width, y);
  fLayouting = false;
}

// Works down the panel with a running y and leaves the scroll area whatever height remains, at
// least 0. The banner takes space only when it is not hidden, so its visibility and height must be
// settled before this call.
void TDevelopPanel::LayoutChildren() {
  const int w = width();
  int y = HistogramTop;
  fHistogram->setGeometry(Side, y, std::max(0, w - 2 * Side), fHistogram->height());
  y += fHistogram->height() + HistogramBottom;
  fRail->setGeometry(0, y, w, TTabRail::DefaultHeight);
  y += fRail->height();
  fBar->setGeometry(0, y, w, TTargetBar::DefaultHeight);
  y += fBar->height();
  if (!fBanner->isHidden()) {
    y += BannerTop;
    fBanner->setGeometry(Side, y, std::max(0, w - 2 * Side), fBanner->height());
    y += fBanner->height() + BannerBottom;
  }
  fScroll->setGeometry(0, y, w, std::max(0, height() - y));
}

void TDevelopPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new width can wrap the banner text into more or fewer lines, so its height is measured
  // again; UpdateBanner then finishes with LayoutChildren.
  UpdateBanner();
}

bool TDevelopPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fScroll->viewport() && event->type() == QEvent::Resize) LayoutSections();
  return QWidget::eventFilter(watched, event);
}

// Records the user's choice in fOpen, from which UpdateTabState restores it when the tab is shown
// again. A solo opening closes the other sections of the same tab and records those as closed too;
// a solo closing affects only the section itself.
void TDevelopPanel::SectionToggled(TPanelSection* section, bool expanded, bool solo) {
  const int row = section->Tag();
  fOpen.insert(SectionKey(row), expanded);
  if (solo && expanded) {
    const TDevelopTab tab = DevelopSectionDefs[size_t(row)].Tab;
    for (int other = 0; other < DevelopSectionCount; ++other) {
      if (other == row || DevelopSectionDefs[size_t(other)].Tab != tab) continue;
      fSections[size_t(other)]->SetExpanded(false);
      fOpen.insert(SectionKey(other), false);
    }
  }
  LayoutSections();
}

void TDevelopPanel::SetTab(TDevelopTab tab) {
  if (tab == fTab) return;
  // Runs before fTab changes, so an OnExpandedChange handler still reads the old tab from Tab().
  if (fExpanded && tab != dtColor) SetExpanded(false);
  fTab = tab;
  UpdateTabState();
  if (OnTabChange) OnTabChange(this, tab);
}

bool TDevelopPanel::HasMask(int id) const {
  return std::any_of(fMasks.begin(), fMasks.end(),
                     [id](const TMaskInfo& mask) { return mask.Id == id; });
}

void TDevelopPanel::SetTarget(const QString& target) {
  int id = 0;
  // Normalises the request: "m7" stays "m7" while mask 7 is listed, and becomes "g" when it is not
  // or when the text is no mask target.
  const QString value = MaskIdOfTarget(target, id) && HasMask(id) ? MaskTargetKey(id) : WholePhoto;
  if (value == fTarget) return;
  // Has to come before the switch: text typed for the old target would otherwise be applied to the
  // new one when its box loses the focus.
  DiscardTyping();
  fTarget = value;
  UpdateTabState();
  // Listeners may add or remove listeners while being called, so the loop runs over a copy. The
  // shared pointer keeps a function alive even when it removes itself during its own call, and one
  // added meanwhile waits for the next change.
  const std::vector<TListenerEntry> snapshot = fTargetListeners;
  for (const TListenerEntry& listener : snapshot)
    if (IsListening(listener.token)) (*listener.call)(this, value);
}

void TDevelopPanel::DiscardTyping() {
  // A box applies or forgets its typing when it loses the focus, so only the one with the
  // window's focus can hold any: walking every slider of the panel would cost each photo switch.
  QWidget* focus = window()->focusWidget();
  if (!focus || !isAncestorOf(focus)) return;
  // The box is a direct child of its slider, so one step up from the focused widget finds it.
  if (auto* slider = qobject_cast<TKelvoSlider*>(focus->parentWidget())) slider->DiscardTyping();
}

void TDevelopPanel::SetMasks(std::vector<TMaskInfo> masks) {
  // Compared before the move below, which takes the contents out of masks.
  const bool same = std::equal(
      masks.begin(), masks.end(), fMasks.begin(), fMasks.end(),
      [](const TMaskInfo& a, const TMaskInfo& b) { return a.Id == b.Id && a.Name == b.Name; });
  fMasks = std::move(masks);
  int id = 0;
  // HasMask already searches the new list here. SetTarget updates the panel itself, so the second
  // branch is needed only when the target stays, for instance to show a renamed mask in the bar.
  if (MaskIdOfTarget(fTarget, id) && !HasMask(id))
    SetTarget(WholePhoto);
  else if (!same)
    UpdateTabState();
}

void TDevelopPanel::SetExpanded(bool expanded) {
  if (expanded == fExpanded) return;
  fExpanded = expanded;
  if (OnExpandedChange) OnExpandedChange(this);
}

TListenerToken TDevelopPanel::AddTargetListener(TTargetListener listener) {
  // Tokens count up from 1, so the token of a removed listener does not come to mean a later one.
  fTargetListeners.push_back(
      {++fLastToken, std::make_shared<const TTargetListener>(std::move(listener))});
  return fLastToken;
}

// A token that is not in the list is ignored.
void TDevelopPanel::RemoveTargetListener(TListenerToken token) {
  const auto found =
      std::find_if(fTargetListeners.begin(), fTargetListeners.end(),
                   [token](const TListenerEntry& entry) { return entry.token == token; });
  if (found != fTargetListeners.end()) fTargetListeners.erase(found);
}

bool TDevelopPanel::IsListening(TListenerToken token) const {
  return std::any_of(fTargetListeners.begin(), fTargetListeners.end(),
                     [token](const TListenerEntry& entry) { return entry.token == token; });
}

void TDevelopPanel::FocusTo(const QString& focus) {
  QString tabId, sectionId;
  SplitFocus(focus, tabId, sectionId);
  TDevelopTab tab = dtBase;
  if (!DevelopTabOfId(tabId, tab)) return;
  // The switch comes first because UpdateTabState puts sections back to their remembered state,
  // which could close the one opened below.
  SetTab(tab);
  TPanelSection* section = Section(tab, sectionId);
  if (!section) return;
  section->SetExpanded(true);
  // The user's toggles are recorded by SectionToggled; an opening made by the program has to be
  // recorded here, or the next UpdateTabState could undo it.
  fOpen.insert(SectionKey(section->Tag()), true);
}

// Brings everything that depends on tab, target, masks or language up to date. It may run again at
// any time with unchanged state; apart from the scroll position, which returns to the top, it then
// settles on the same result.
void TDevelopPanel::UpdateTabState() {
  // Sections shown again take their remembered state before one layout places them all.
  fLayouting = true;
  for (int row = 0; row < DevelopSectionCount; ++row) {
    TPanelSection* section = fSections[size_t(row)];
    const bool shown = DevelopSectionDefs[size_t(row)].Tab == fTab;
    section->setVisible(shown);
    // A section without an entry was never toggled and keeps the state it has, at first the
    // table's OpenByDefault.
    const auto open = fOpen.constFind(SectionKey(row));
    if (shown && open != fOpen.constEnd()) section->SetExpanded(*open);
  }
  // Must be cleared before the call below, which returns at once while it is set.
  fLayouting = false;
  LayoutSections();
  fRail->SetTab(fTab);
  const QString effective = DevelopTargetFor(fTab, fTarget);
  // The order of the tests decides: a tab marked as global only gets the locked bar even if it
  // also uses the target.
  if (DevelopTabGlobalOnly[fTab])
    fBar->Setup(tkLocked, Tr("develop.target.photo"), false);
  else if (DevelopTabUsesTarget[fTab])
    fBar->Setup(tkSelector, DisplayName(effective), effective != WholePhoto);
  else if (fTab == dtMasks)
    fBar->Setup(tkLabel, Tr("develop.target.masksList"), false);
  else
    fBar->Setup(tkLabel, Tr("develop.target.local"), false);
  UpdateBanner();
  fScroll->verticalScrollBar()->setValue(0);
}

// Shows the banner only on a tab that uses the target while a mask is the target in effect there.
// Visibility is set before LayoutChildren, which leaves no room for a hidden banner.
void TDevelopPanel::UpdateBanner() {
  const bool shown = DevelopTabUsesTarget[fTab] && DevelopTargetFor(fTab, fTarget) != WholePhoto;
  if (shown) {
    const QString text = Tr("develop.maskBanner");
    fBanner->setText(text);
    // A panel 300 wide wraps at 276; one 110 wide would give 86 and wraps at 100 instead.
    const float wrap = std::max(BannerMinWrap, float(width() - 2 * Side));
    // Only the height counts here, rounded up so that the last line is not cut; LayoutChildren
    // sets the width.
    fBanner->resize(fBanner->width(),
                    int(std::ceil(MeasureTextHeight(text, wrap, BannerFontSize))));
  }
  fBanner->setVisible(shown);
  LayoutChildren();
}

// Falls back to a default name made from the id when the mask is unnamed or not in the list.
QString TDevelopPanel::DisplayName(const QString& target) const {
  int id = 0;
  if (!MaskIdOfTarget(target, id)) return Tr("develop.target.photo");
  for (const TMaskInfo& mask : fMasks)
    if (mask.Id == id && !mask.Name.isEmpty()) return mask.Name;
  return TrFmt("develop.target.defaultMaskName", {id});
}

void TDevelopPanel::OpenTargetList() {
  QWidget* form = window();
  // The list opens on the surrounding window, so there is none to open when the panel is a window
  // of its own.
  if (form == this || !fPicker) return;
  std::vector<TListPickerItem> items = {{WholePhoto, Tr("develop.target.photo"), false}};
  for (const TMaskInfo& mask : fMasks) {
    const QString key = MaskTargetKey(mask.Id);
    items.push_back({key, DisplayName(key), true});
  }
  // The choice goes through SetTarget, which checks it against the masks of that moment: a mask
  // dropped while the list stood open gives "g".
  fPicker->Open(form, std::move(items), fTarget, fBar->BoxAbsoluteRect(),
                [this](const QString& key) { SetTarget(key); });
}

// Adds no mask itself; that is left to the OnNewMask handler, which is called after the tab
// switch.
void TDevelopPanel::NewMask() {
  SetTab(dtMasks);
  if (OnNewMask) OnNewMask(this);
}

void TDevelopPanel::ShowImage(const ILinearImage& image, const IDevelopLook& look,
                              const IGeometry& geometry) {
  // Without this test the job would return false and no new histogram would come, so the view is
  // cleared here instead.
  if (PanelPictureSize(image, geometry).isEmpty()) {
    fHistogram->Clear();
    return;
  }
  // Captured by value because the job may run after this call has returned and its reference
  // parameters are gone.
  fHistogram->SetHistogramLater([image, look, geometry](THistogram& histogram) {
    return ComputePanelHistogram(image, look, geometry, histogram);
  });
}

void TDevelopPanel::ApplyLanguage() {
  const QString resetHint = Tr("develop.section.reset");
  const QString effectHint = Tr("develop.section.effect");
  for (int row = 0; row < DevelopSectionCount; ++row) {
    fSections[size_t(row)]->SetTitle(Tr(QLatin1String(DevelopSectionDefs[size_t(row)].TitleKey)));
    fSections[size_t(row)]->SetHints(resetHint, effectHint);
  }
  const QString soon = Tr("develop.soon");
  // The labels now sit inside the sections, so they are found by their tag at any depth, which
  // leaves other labels such as the banner alone.
  for (QLabel* label : findChildren<QLabel*>())
    if (label->property(TagStringProperty).toString() == QLatin1String(PlaceholderTag))
      label->setText(soon);
  fBar->SetHints(Tr("develop.target.lockedHint"), Tr("develop.target.new"));
  fRail->setToolTip(QString());
  // The bar's texts and the banner are translated in there, and a new banner text may need another
  // height.
  UpdateTabState();
}
