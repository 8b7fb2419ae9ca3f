#pragma once

#include <QWidget>
#include <deque>
#include <functional>
#include <vector>

#include "core/ClockTimer.h"
#include "engine/ColorMath.h"
#include "engine/EditState.h"
#include "engine/LinearImage.h"
#include "photo/EditedPicture.h"
#include "presets/PresetGrid.h"

class QLabel;
class QPushButton;
class QScrollArea;
class TGpuRenderer;

// The Develop side panel that offers presets: in ppmPresets an action bar over the built-in,
// custom and imported presets of the store, in ppmFilters the colour filters without a bar. Every
// tile shows the current photo with its preset applied on top of the photo's edits, rendered a
// few tiles per tick of the render timer. The panel changes no preset and no photo: it raises
// events for everything the user asks for. Main thread only.

enum TPresetPanelMode { ppmPresets, ppmFilters };

// A tile's thumbnail: the small image drawn with the preset applied on top of the state (a mask
// the preset adds is named maskName), its longer side maxSide, on gpu when it is given and ready.
// False, with the thumbnail untouched, when it cannot be drawn. On the processor, shared (when
// given) holds the sampled small image the tiles draw from: kept while it fits the tile, made
// anew when it does not.
bool RenderPresetThumb(const TPreset& preset, const QString& maskName, const ILinearImage& small,
                       const IEditState& state, const TWhiteBalanceInfo& whiteBalance, int maxSide,
                       QImage& thumb, TGpuRenderer* gpu = nullptr, bool* gpuDrew = nullptr,
                       IEditedSource* shared = nullptr);

// One tile of RenderPresetThumbs: its preset and mask name as RenderPresetThumb takes them, the
// thumbnail to draw into, and whether it was drawn.
struct TPresetThumbTile {
  const TPreset* Preset = nullptr;
  QString MaskName;
  QImage* Thumb = nullptr;
  bool Drawn = false;
};

// Draws the tiles (each with a thumbnail of its own) at once on the processor, each the very
// thumbnail RenderPresetThumb draws alone, and a tile that cannot be drawn keeps its picture: a
// tile of a hundred pixels cannot keep the pool busy by itself, and its set-up (the tile's state
// and look) is serial work. shared is made anew for the state's geometry when it does not fit it;
// a tile whose preset changes the geometry draws from the image itself.
void RenderPresetThumbs(std::vector<TPresetThumbTile>& tiles, const ILinearImage& small,
                        const IEditState& state, const TWhiteBalanceInfo& whiteBalance,
                        int maxSide, IEditedSource& shared);
// How many tiles the panel gives RenderPresetThumbs at a time: enough to keep the pool busy.
int PresetThumbBatch();

class TPresetPanel : public QWidget {
  Q_OBJECT

 public:
  using TPresetEvent = std::function<void(const TPreset& preset)>;

  // Tiles are rendered a batch at a time each tick until this much time has passed (at least one
  // batch; on the GPU a batch is one tile).
  static constexpr int RenderIntervalMs = 15;
  static constexpr int RenderBudgetMs = 11;
  static constexpr int SourceDelayMs = 250;
  static constexpr int ScrollDelayMs = 60;
  static constexpr int HoverDelayMs = 90;
  // A new source is halved while its longer side exceeds this.
  static constexpr int SmallSide = 400;
  static constexpr int BarHeight = 36;

  explicit TPresetPanel(QWidget* parent = nullptr);
  ~TPresetPanel() override;

  TPresetPanelMode Mode() const { return fMode; }
  // Switches the mode, then ApplyLanguage and Reload.
  void SetMode(TPresetPanelMode mode);
  // Rebuilds the items from the store or the colour filters, keeps the selected preset's file
  // selected (presets only), forgets the preview without an event and re-queues every thumbnail.
  void Reload();
  void ApplyLanguage();
  // The photo the tiles are rendered from; no image stops the rendering and keeps the pictures.
  // Every tile is rendered anew 250 ms after the last call. small, when the caller holds such
  // levels, gives the photo already halved until its longer side is at most SmallSide, or none;
  // it is asked for a new photo only when the tiles first need it.
  using TSmallSource = std::function<ILinearImage()>;
  void SetSource(const ILinearImage& linear, const IEditState& state,
                 const TWhiteBalanceInfo& whiteBalance, TSmallSource small = {});
  // Re-queues every thumbnail.
  void Refresh();
  // False and an empty preset when nothing is selected.
  bool SelectedPreset(TPreset& preset) const;
  // Selects the tile of that preset file (exact path) and scrolls it into view 60 ms later.
  void SelectByFile(const QString& fileName);
  // Borrowed: used for the thumbnails while it is ready.
  TGpuRenderer* Gpu() const { return fGpu; }
  void SetGpu(TGpuRenderer* gpu) { fGpu = gpu; }
  int GpuTiles() const { return fGpuTiles; }
  // Renders the tile's thumbnail now; false (the tile keeps its picture) when it cannot.
  bool RenderOne(int index);
  // The tile's hint: its title, and for an imported preset what the import took over.
  QString HintFor(int index) const;

  TPresetGrid* Grid() const { return fGrid; }
  QScrollArea* ScrollBox() const { return fScroll; }
  QWidget* Bar() const { return fBar; }
  QLabel* Title() const { return fTitle; }
  QPushButton* ImportButton() const { return fImport; }
  QPushButton* NewButton() const { return fNew; }
  QPushButton* UpdateButton() const { return fUpdate; }
  QPushButton* RenameButton() const { return fRename; }
  QPushButton* DeleteButton() const { return fDelete; }
  const std::deque<int>& Queue() const { return fQueue; }
  // The photo halved for the tiles, made on first need; none without a photo.
  const ILinearImage& Small();
  bool Rendering() const { return fRenderTimer.IsActive(); }

  TPresetEvent OnApply;
  TPresetEvent OnUpdate;
  TPresetEvent OnRename;
  TPresetEvent OnDelete;
  std::function<void()> OnNew;
  std::function<void()> OnImport;
  std::function<void(const QString& collection)> OnDeleteCollection;
  std::function<void(const TPreset& preset, bool active)> OnPreview;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceBar();
  void UpdateButtons();
  void QueueAll();
  void RenderTick();
  // Renders the next batch of the queue and takes it off the queue.
  void RenderBatch();
  void HoverTick();
  void ScrollTick();
  void RaiseWithSelected(const TPresetEvent& event) const;
  bool Names(int index) const { return index >= 0 && index < int(fGrid->Items().size()); }

  TPresetPanelMode fMode = ppmPresets;
  QWidget* fBar = nullptr;
  QLabel* fTitle = nullptr;
  QPushButton* fImport = nullptr;
  QPushButton* fNew = nullptr;
  QPushButton* fUpdate = nullptr;
  QPushButton* fRename = nullptr;
  QPushButton* fDelete = nullptr;
  QScrollArea* fScroll = nullptr;
  TPresetGrid* fGrid = nullptr;
  TClockTimer fRenderTimer;
  TClockTimer fSourceTimer;
  TClockTimer fHoverTimer;
  TClockTimer fScrollTimer;
  std::deque<int> fQueue;
  ILinearImage fSourceBase;
  ILinearImage fSmall;
  TSmallSource fSmallSource;
  IEditedSource fTileSource;  // fSmall sampled at the tiles' size
  IEditState fState;
  TWhiteBalanceInfo fWhiteBalance;
  int fPreviewIndex = -1;
  int fHoverIndex = -1;
  TGpuRenderer* fGpu = nullptr;
  int fGpuTiles = 0;
};
