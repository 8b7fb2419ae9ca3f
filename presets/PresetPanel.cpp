/*
 * Turns stored presets or colour filters into tiles and keeps their thumbnails in step with the
 * current photo. Reload fills the grid's items and queues them at once, while SetSource queues
 * them after a delay. The render timer works the queue off in short slices, tile by tile on the
 * GPU or in parallel batches on the processor. Queue, selection and hover state hold indexes into
 * the grid's items, so Reload resets them whenever it rebuilds that list. User actions leave
 * through callbacks, which may be empty.
 */
#include "presets/PresetPanel.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <exception>

#include "controls/DevelopIcons.h"
#include "controls/IconButton.h"
#include "core/Clock.h"
#include "core/FixedSize.h"
#include "core/Localizer.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "engine/ParallelRows.h"
#include "photo/EditedPicture.h"
#include "photo/GpuRenderer.h"
#include "presets/ColorFilter.h"

namespace {

constexpr int ButtonWidth = 28;
constexpr int ButtonHeight = 26;
constexpr int ButtonTop = 5;
constexpr int ButtonGap = 4;
constexpr int BarRightMargin = 8;
constexpr int TitleLeft = 12;
constexpr float TitleFontSize = 13;

}  // namespace

// Builds the bar and the grid first, then wires callbacks and timers, and only then calls
// ApplyLanguage, UpdateButtons and PlaceBar, which use those widgets. No items are loaded here;
// that takes a call of SetMode or Reload.
TPresetPanel::TPresetPanel(QWidget* parent)
    : QWidget(parent), fWhiteBalance(DefaultWhiteBalance()) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  fBar = new QWidget(this);
  fBar->setFixedHeight(BarHeight);
  stack->addWidget(fBar);
  fTitle = new QLabel(fBar);
  QFont titleFont = DefaultFont(TitleFontSize);
  titleFont.setBold(true);
  fTitle->setFont(titleFont);
  // A widget's own sheet wins over the application's, which gives labels their size.
  fTitle->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; font-weight: bold; padding: 0; }")
                            .arg(int(TitleFontSize)));
  fTitle->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  fTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
  fImport = CreatePictureButton(fBar, DrawImportIcon, QString(), ButtonWidth, ButtonHeight);
  fUpdate = CreatePictureButton(fBar, DrawResetIcon, QString(), ButtonWidth, ButtonHeight);
  fRename = CreatePictureButton(fBar, DrawPencilIcon, QString(), ButtonWidth, ButtonHeight);
  fDelete = CreatePictureButton(fBar, DrawTrashIcon, QString(), ButtonWidth, ButtonHeight);
  fNew = new QPushButton(QStringLiteral("+"), fBar);
  // The style's paddings leave a 28-unit button no room for its text.
  fNew->setStyleSheet(QStringLiteral("QPushButton { padding: 0; }"));
  KeepFixedSize(fNew, QSize(ButtonWidth, ButtonHeight));
  connect(fNew, &QPushButton::clicked, this, [this] {
    if (OnNew) OnNew();
  });
  connect(fImport, &QPushButton::clicked, this, [this] {
    if (OnImport) OnImport();
  });
  connect(fUpdate, &QPushButton::clicked, this, [this] { RaiseWithSelected(OnUpdate); });
  connect(fRename, &QPushButton::clicked, this, [this] { RaiseWithSelected(OnRename); });
  connect(fDelete, &QPushButton::clicked, this, [this] { RaiseWithSelected(OnDelete); });

  fScroll = new QScrollArea(this);
  fScroll->setFrameShape(QFrame::NoFrame);
  fScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fScroll->setWidgetResizable(true);
  // Made without a parent because setWidget hands the grid to the scroll area, which owns and
  // deletes it.
  fGrid = new TPresetGrid;
  fScroll->setWidget(fGrid);
  fScroll->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  stack->addWidget(fScroll, 1);
  // OnApply gets a copy of the preset: a handler that makes the panel reload clears the items, and
  // a reference into them would dangle.
  fGrid->OnPick = [this](int index) {
    if (OnApply && Names(index)) OnApply(TPreset(fGrid->Items()[size_t(index)].Preset));
  };
  fGrid->OnSelect = [this](int) { UpdateButtons(); };
  // Only the index is noted here. HoverTick compares it with the previewed one later, so tiles the
  // pointer merely crosses need not each raise a preview.
  fGrid->OnHover = [this](int index) {
    fHoverIndex = index;
    fHoverTimer.Start();
  };
  fGrid->OnDeleteCollection = [this](const QString& collection) {
    if (OnDeleteCollection) OnDeleteCollection(collection);
  };
  fGrid->OnHintFor = [this](int index) { return HintFor(index); };

  fRenderTimer.SetInterval(RenderIntervalMs);
  fRenderTimer.OnTimeout = [this] { RenderTick(); };
  fSourceTimer.SetInterval(SourceDelayMs);
  fSourceTimer.SetSingleShot(true);
  fSourceTimer.OnTimeout = [this] { QueueAll(); };
  fScrollTimer.SetInterval(ScrollDelayMs);
  fScrollTimer.SetSingleShot(true);
  fScrollTimer.OnTimeout = [this] { ScrollTick(); };
  fHoverTimer.SetInterval(HoverDelayMs);
  fHoverTimer.SetSingleShot(true);
  fHoverTimer.OnTimeout = [this] { HoverTick(); };

  ApplyLanguage();
  UpdateButtons();
  PlaceBar();
}

// The callbacks capture this. The child widgets are deleted by the base class, after the timers,
// the queue and the other members the callbacks reach are already gone.
TPresetPanel::~TPresetPanel() {
  OnPreview = nullptr;
  fGpu = nullptr;
  // The grid goes after this body: whatever it reports while it goes reaches nobody.
  fGrid->OnPick = nullptr;
  fGrid->OnSelect = nullptr;
  fGrid->OnHover = nullptr;
  fGrid->OnDeleteCollection = nullptr;
  fGrid->OnHintFor = nullptr;
}

void TPresetPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceBar();
}

// Places the buttons from the right edge inwards. At a width of 300, Delete lands at 300 - 8 - 28
// = 264 and the others 32 apart at 232, 200, 168 and 136 for Import. The title then gets 136 - 16
// = 120 units from 12 on and ends 4 before Import; on a narrow panel it keeps at least 20.
void TPresetPanel::PlaceBar() {
  int x = width() - BarRightMargin - ButtonWidth;
  for (QPushButton* button : {fDelete, fRename, fUpdate, fNew, fImport}) {
    button->move(x, ButtonTop);
    x -= ButtonGap + ButtonWidth;
  }
  fTitle->setGeometry(TitleLeft, 0, std::max(20, fImport->x() - 16), BarHeight);
}

void TPresetPanel::ApplyLanguage() {
  fTitle->setText(
      Tr(fMode == ppmFilters ? QStringLiteral("filter.title") : QStringLiteral("preset.title")));
  fImport->setToolTip(Tr(QStringLiteral("preset.import.hint")));
  fNew->setToolTip(Tr(QStringLiteral("preset.new.hint")));
  fUpdate->setToolTip(Tr(QStringLiteral("preset.update.hint")));
  fRename->setToolTip(Tr(QStringLiteral("preset.rename.hint")));
  fDelete->setToolTip(Tr(QStringLiteral("preset.delete.hint")));
  // Both lists follow the category order built-in, custom, imported: first the headings, then the
  // texts for an empty category, which built-in goes without.
  fGrid->SetTexts(
      {Tr(QStringLiteral("preset.cat.builtin")), Tr(QStringLiteral("preset.cat.custom")),
       Tr(QStringLiteral("preset.cat.imported"))},
      {QString(), Tr(QStringLiteral("preset.empty.custom")),
       Tr(QStringLiteral("preset.empty.imported"))});
  // Only presets with a NameKey are translated; a name the user or an import gave stays as it is.
  for (TPresetItem& item : fGrid->Items())
    if (!item.Preset.NameKey.isEmpty()) item.Title = Tr(item.Preset.NameKey);
  fGrid->ItemsChanged();
}

// fMode has to be set first, since ApplyLanguage picks the title by it and Reload the source of
// the items.
void TPresetPanel::SetMode(TPresetPanelMode mode) {
  fMode = mode;
  fGrid->SetFlat(mode == ppmFilters);
  fBar->setVisible(mode == ppmPresets);
  ApplyLanguage();
  Reload();
}

// Rebuilds the item list from nothing. The selection is remembered by file and not by index,
// because a preset added, renamed or deleted can shift every index.
void TPresetPanel::Reload() {
  TPreset selected;
  const QString selectedFile = SelectedPreset(selected) ? selected.FileName : QString();
  std::vector<TPresetItem>& items = fGrid->Items();
  items.clear();
  fGrid->SetSelected(-1);
  // With both indexes at -1, a hover tick still pending finds them equal and raises nothing for
  // tiles that are gone.
  fPreviewIndex = -1;
  fHoverIndex = -1;
  if (fMode == ppmFilters) {
    for (TPreset& preset : ColorFilterPresets()) {
      preset.Collection = Tr(QStringLiteral("filter.group.") + preset.Collection);
      // Fetched before the push: the braces are evaluated left to right, so preset has already
      // been moved from when title is read.
      const QString title = Tr(preset.NameKey);
      items.push_back({std::move(preset), title, QString(), QImage()});
    }
    fGrid->ItemsChanged();
    UpdateButtons();
  } else {
    // Loads category after category, so the items of one category stand together in the list.
    for (int c = 0; c < PresetCategoryCount; ++c)
      for (TPreset& preset : LoadPresets(TPresetCategory(c))) {
        const QString title = preset.NameKey.isEmpty() ? preset.Name : Tr(preset.NameKey);
        items.push_back({std::move(preset), title, QString(), QImage()});
      }
    fGrid->ItemsChanged();
    SelectByFile(selectedFile);
    UpdateButtons();
  }
  // Needed after every rebuild: the old queue holds indexes of the former list, and the new items
  // have no pictures yet.
  QueueAll();
}

// Gives out a copy, so the caller's preset outlives a reload of the grid.
bool TPresetPanel::SelectedPreset(TPreset& preset) const {
  const int selected = fGrid->Selected();
  if (!Names(selected)) {
    preset = TPreset();
    return false;
  }
  preset = fGrid->Items()[size_t(selected)].Preset;
  return true;
}

// Selects nothing when the name is empty or no item has it, which also clears an earlier
// selection. The buttons are then brought in line with the new choice.
void TPresetPanel::SelectByFile(const QString& fileName) {
  int selected = -1;
  if (!fileName.isEmpty()) {
    const std::vector<TPresetItem>& items = fGrid->Items();
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].Preset.FileName == fileName) selected = int(i);
  }
  fGrid->SetSelected(selected);
  UpdateButtons();
  // Stopped first, so a scroll left over from an earlier selection does not run when this one has
  // no tile to show.
  fScrollTimer.Stop();
  if (!fGrid->SelectedRect().isEmpty()) fScrollTimer.Start();
}

// Scrolls only when the tile is not fully in view. With a tile at 500 of height 90, a view 300
// high and the bar at 0, 590 exceeds 300, so the view moves to 500 - 36 = 464, leaving some room
// above the tile.
void TPresetPanel::ScrollTick() {
  const QRect tile = fGrid->SelectedRect();
  if (tile.isEmpty()) return;
  const int viewTop = fScroll->verticalScrollBar()->value();
  const int tileBottom = tile.top() + tile.height();
  if (viewTop > tile.top() || tileBottom > viewTop + fScroll->height()) {
    fScroll->horizontalScrollBar()->setValue(0);
    fScroll->verticalScrollBar()->setValue(std::max(0, tile.top() - BarHeight));
  }
}

// Update, rename and delete are open for custom presets only, by PresetIsEditable; import and new
// need no selection.
void TPresetPanel::UpdateButtons() {
  TPreset selected;
  const bool editable = SelectedPreset(selected) && PresetIsEditable(selected);
  fUpdate->setEnabled(editable);
  fRename->setEnabled(editable);
  fDelete->setEnabled(editable);
  fImport->setEnabled(true);
  fNew->setEnabled(true);
}

// The handler works on a local copy, so it may rename or delete the preset and reload the panel
// while it still uses its argument.
void TPresetPanel::RaiseWithSelected(const TPresetEvent& event) const {
  TPreset selected;
  if (event && SelectedPreset(selected)) event(selected);
}

// Raises a preview only when the hovered tile has changed since the last tick. Going from tile 3
// straight to tile 5 raises one active preview for 5 and no end for 3; only leaving the tiles,
// index -1, ends a preview.
void TPresetPanel::HoverTick() {
  if (fHoverIndex == fPreviewIndex) return;
  if (fHoverIndex < 0) {
    const int previous = fPreviewIndex;
    // Set before the handler is called, here and below, so that a Reload inside the handler has
    // the last word on it.
    fPreviewIndex = -1;
    if (OnPreview && Names(previous))
      OnPreview(TPreset(fGrid->Items()[size_t(previous)].Preset), false);
    return;
  }
  fPreviewIndex = fHoverIndex;
  if (OnPreview && Names(fPreviewIndex))
    OnPreview(TPreset(fGrid->Items()[size_t(fPreviewIndex)].Preset), true);
}

// Builds up to three lines: the title, then for an imported preset with a known format that format
// and its counts, then the ignored settings if there are any. An index outside the items gives an
// empty hint.
QString TPresetPanel::HintFor(int index) const {
  if (!Names(index)) return QString();
  const TPresetItem& item = fGrid->Items()[size_t(index)];
  QString hint = item.Title;
  const TPresetImportInfo& info = item.Preset.Import;
  if (item.Preset.Category != pcImported || info.Format.isEmpty()) return hint;
  hint += QStringLiteral("\r\n") + TrFmt(QStringLiteral("preset.tile.hint"),
                                         {info.Format, info.Converted, info.Approximated});
  if (!info.Ignored.isEmpty()) {
    // Each stored word is the tail of a text key, so the list appears in the current language.
    QStringList words;
    for (const QString& word : info.Ignored)
      words.append(Tr(QStringLiteral("preset.ignored.") + word));
    hint += QStringLiteral("\r\n") +
            TrFmt(QStringLiteral("preset.tile.ignored"), {words.join(QStringLiteral(", "))});
  }
  return hint;
}

void TPresetPanel::SetSource(const ILinearImage& linear, const IEditState& state,
                             const TWhiteBalanceInfo& whiteBalance, TSmallSource small) {
  // A source delay still running needs no stop: its QueueAll finds no state and leaves the queue
  // empty.
  if (!linear) {
    fSourceBase.reset();
    fSmall.reset();
    fSmallSource = nullptr;
    fTileSource.reset();
    fState.reset();
    fQueue.clear();
    fRenderTimer.Stop();
    return;
  }
  // Only another image drops the halved picture and the sampled tile source. New edits on the same
  // image keep both, and small is then ignored.
  if (linear != fSourceBase) {
    // Halved when the tiles first need it: a photo switch does not wait for tiles drawn later.
    fSmall.reset();
    fSmallSource = std::move(small);
    fSourceBase = linear;
    fTileSource.reset();
  }
  fState = state;
  fWhiteBalance = whiteBalance;
  fSourceTimer.Start();
}

// Halves until the longer side is at most 400: 6000 x 4000 goes through 3000, 1500 and 750 to 375
// x 250. Levels from fSmallSource shorten the way, and one still too large is halved further.
const ILinearImage& TPresetPanel::Small() {
  if (fSmall || !fSourceBase) return fSmall;
  ILinearImage halved = fSmallSource ? fSmallSource() : nullptr;
  if (!halved) halved = fSourceBase;
  while (std::max(halved->Width(), halved->Height()) > SmallSide)
    halved = ShrinkByTwo(halved);
  fSmall = halved;
  // Asked once per photo; dropping it also frees whatever the function holds on to.
  fSmallSource = nullptr;
  return fSmall;
}

void TPresetPanel::Refresh() {
  QueueAll();
}

// Starts over with every tile, whatever was still waiting. Calling Small here makes the halved
// image before any tile is drawn, which RenderBatch relies on. A timer already running goes on
// undisturbed.
void TPresetPanel::QueueAll() {
  fQueue.clear();
  if (fState && Small())
    for (int i = 0; i < int(fGrid->Items().size()); ++i)
      fQueue.push_back(i);
  if (fQueue.empty())
    fRenderTimer.Stop();
  else if (!fRenderTimer.IsActive())
    fRenderTimer.Start();
}

// Draws for one slice of time. With tiles of 4 ms each, the time is tested after 4, 8 and 12 ms,
// and the third test exceeds the budget of 11, so three tiles are drawn and the rest wait for the
// next tick.
void TPresetPanel::RenderTick() {
  // The time is tested before every batch but the first, so a slow tile still gets its turn.
  const qint64 start = TClock::NowMs();
  while (!fQueue.empty()) {
    if (fGpu && fGpu->Ready()) {
      // The result is not looked at: a tile that cannot be drawn leaves the queue too, or it would
      // hold up those behind it.
      RenderOne(fQueue.front());
      if (!fQueue.empty()) fQueue.pop_front();
    } else {
      RenderBatch();
    }
    if (TClock::NowMs() - start > RenderBudgetMs) break;
  }
  fGrid->update();
  if (fQueue.empty()) fRenderTimer.Stop();
}

// Collects pointers into the grid's items, which stay valid only while the item list is not
// changed, so nothing may reload the grid before the drawing returns.
void TPresetPanel::RenderBatch() {
  const size_t count = std::min(fQueue.size(), size_t(PresetThumbBatch()));
  std::vector<TPresetThumbTile> tiles;
  tiles.reserve(count);
  for (size_t i = 0; i < count; ++i)
    if (Names(fQueue[i])) {
      TPresetItem& item = fGrid->Items()[size_t(fQueue[i])];
      tiles.push_back({&item.Preset, item.Title, &item.Thumb});
    }
  // Takes off all count entries, also indexes that named no item and gave no tile; otherwise they
  // would come round again on each tick.
  fQueue.erase(fQueue.begin(), fQueue.begin() + std::ptrdiff_t(count));
  if (fSmall && fState)
    RenderPresetThumbs(tiles, fSmall, fState, fWhiteBalance, fGrid->ThumbWidthPx(), fTileSource);
}

// Draws on the GPU when it is ready, else on the processor from fTileSource. Unlike RenderBatch it
// makes the halved image itself if needed, as it can be called from outside without a queue.
bool TPresetPanel::RenderOne(int index) {
  if (!Names(index) || !fState || !Small()) return false;
  TPresetItem& item = fGrid->Items()[size_t(index)];
  bool gpuDrew = false;
  if (!RenderPresetThumb(item.Preset, item.Title, fSmall, fState, fWhiteBalance,
                         fGrid->ThumbWidthPx(), item.Thumb, fGpu, &gpuDrew, &fTileSource))
    return false;
  // Counts tiles the GPU really drew, not those that were merely offered to it.
  if (gpuDrew) ++fGpuTiles;
  return true;
}

namespace {

// The tile's state: the preset on top of the photo's edits.
IEditState TileState(const TPreset& preset, const QString& maskName, const IEditState& state) {
  return state->Apply(PresetChanges(preset, state, maskName));
}

// Copies packed rows of 4 bytes a pixel: at a width of 100, row 2 starts at byte 800. The bytes
// must hold width * height * 4, as no length is tested here.
QImage ThumbOf(const QByteArray& bytes, int width, int height) {
  QImage made(width, height, QImage::Format_RGB32);
  const qsizetype rowBytes = qsizetype(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(made.scanLine(y), bytes.constData() + y * rowBytes, size_t(rowBytes));
  return made;
}

}  // namespace

bool RenderPresetThumb(const TPreset& preset, const QString& maskName, const ILinearImage& small,
                       const IEditState& state, const TWhiteBalanceInfo& whiteBalance, int maxSide,
                       QImage& thumb, TGpuRenderer* gpu, bool* gpuDrew, IEditedSource* shared) {
  if (gpuDrew) *gpuDrew = false;
  if (!small || !state) return false;
  QByteArray bytes;
  int width = 0, height = 0;
  try {
    const IEditState tile = TileState(preset, maskName, state);
    // The shared source serves the processor only. It is tested against the tile's own state,
    // since a preset may change the geometry the source was sampled for.
    if (shared && !(gpu && gpu->Ready())) {
      if (!*shared || !EditedSourceFits(**shared, small, tile, maxSide))
        *shared = PrepareEditedSource(small, tile, maxSide);
      if (!*shared) return false;
      RenderEditedSource(**shared, tile, whiteBalance, bytes, width, height);
    } else if (!RenderEditedPicture(small, tile, whiteBalance, maxSide, bytes, width, height, gpu,
                                    gpuDrew)) {
      return false;
    }
  } catch (const std::exception&) {
    // A look that cannot be built leaves the tile as it was; the queue goes on.
    return false;
  }
  // Written only after the drawing has succeeded, so each earlier return leaves the old picture in
  // place.
  thumb = ThumbOf(bytes, width, height);
  return true;
}

void RenderPresetThumbs(std::vector<TPresetThumbTile>& tiles, const ILinearImage& small,
                        const IEditState& state, const TWhiteBalanceInfo& whiteBalance,
                        int maxSide, IEditedSource& shared) {
  // Cleared before the early return, so no tile keeps a mark from an earlier call.
  for (TPresetThumbTile& tile : tiles)
    tile.Drawn = false;
  if (!small || !state || tiles.empty()) return;
  try {
    // Tested against the photo's state, not a tile's, so one source fits all presets that leave
    // the geometry alone.
    if (!shared || !EditedSourceFits(*shared, small, state, maxSide))
      shared = PrepareEditedSource(small, state, maxSide);
  } catch (const std::exception&) {
    // Every tile then meets the same failure itself.
    shared.reset();
  }
  // Only read from here on, by every tile at once.
  const IEditedSource source = shared;
  // Each index falls into one range, so a thread writes only its own tiles' thumbnails and marks.
  // Failures are caught per tile, and the rest of the range is still drawn.
  ParallelForRows(int(tiles.size()), [&](int first, int end) {
    for (int i = first; i < end; ++i) {
      TPresetThumbTile& tile = tiles[size_t(i)];
      QByteArray bytes;
      int width = 0, height = 0;
      try {
        const IEditState tileState = TileState(*tile.Preset, tile.MaskName, state);
        // A preset that changes the geometry does not fit the shared source and is drawn from the
        // small image. Making a new shared source here would disturb the other threads.
        if (source && EditedSourceFits(*source, small, tileState, maxSide))
          RenderEditedSource(*source, tileState, whiteBalance, bytes, width, height);
        else if (!RenderEditedPicture(small, tileState, whiteBalance, maxSide, bytes, width,
                                      height))
          continue;
      } catch (const std::exception&) {
        continue;
      }
      *tile.Thumb = ThumbOf(bytes, width, height);
      tile.Drawn = true;
    }
  });
}

int PresetThumbBatch() {
  // Two a thread: tiles differ in cost (a filter's mask), and a batch still lasts only about two
  // tiles' time, well within a tick's budget.
  return 2 * ParallelWorkers();
}
