/*
 * Drives the preset panel as a user and its owner would: it selects, clicks and hovers in the
 * grid, hands the panel photos, and reads back the events, selection, scroll position and tile
 * pictures. Time comes from a manual clock, so the waits for hover, scrolling and rendering are
 * stepped to the exact millisecond. A changed source first waits, then fills a queue, and ticks of
 * 15 ms empty it within a time budget. Tiles are drawn by a GPU renderer or by the processor, and
 * the last tests compare those ways and the shared source pixel by pixel.
 */
#include "presets/PresetPanel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "core/Clock.h"
#include "photo/GpuRenderer.h"
#include "presets/BuiltInPresets.h"
#include "presets/ColorFilter.h"
#include "tests/presets/PresetTestKit.h"
#include "tests/support/WidgetKit.h"

namespace {

// A stand-in for the GPU renderer: ready, drawing one colour or declining.
class TStandInGpu : public TGpuRenderer {
 public:
  explicit TStandInGpu(bool draws) : fDraws(draws) {}
  bool Ready() const override { return true; }
  bool Render(const ILinearImage&, double, double, double, quint8* dest, int pitch, int destW,
              int destH, quint32, const IDevelopLook&, const IGeometry&,
              const TDetailSettings*) override {
    ++Calls;
    // Drawing costs time on the program's clock only through this counter, so a test can make a
    // frame slow without waiting.
    if (Spent) *Spent += Cost;
    // Declining comes after the count and the cost: a refused frame was still asked for and still
    // took its time.
    if (!fDraws) return false;
    // Rows are pitch bytes apart, which may be more than destW pixels, so each row is filled by
    // itself. The offset is widened to qsizetype before it is multiplied.
    for (int y = 0; y < destH; ++y)
      std::fill_n(reinterpret_cast<quint32*>(dest + qsizetype(y) * pitch), destW, Drawn);
    return true;
  }
  // Opaque green in the layout of QRgb, so it can be compared directly with what pixel() returns.
  static constexpr quint32 Drawn = 0xFF00FF00;
  int Calls = 0;
  qint64* Spent = nullptr;  // grows by Cost at every frame
  int Cost = 0;

 private:
  bool fDraws;
};

// A mid-grey image of w x h standing for a photo of its own size (or of no native size).
ILinearImage Grey(int w, int h, bool native = true) {
  // Without native the recorded size is 0 x 0, which the thumbnail code refuses to draw; the tests
  // use this to provoke a failed render.
  auto image = TLinearImage::Create(w, h, native ? w : 0, native ? h : 0);
  std::fill(image->Pixels(), image->Pixels() + qsizetype(w) * h * 3, quint16(12000));
  return image;
}

TSnapshotValue Value(const QString& key, double number) {
  TSnapshotValue value;
  value.Key = key;
  value.Value = {evNumber, number, {}};
  return value;
}

class TPresetPanelTest : public TPresetsTest {
 protected:
  void SetUp() override {
    UseWidgetEnvironment();
    TPresetsTest::SetUp();
    // The store must be complete before the panel is built and reloaded. The two created presets
    // differ in kind: Mine is custom and can be edited, Slide is imported and carries the
    // conversion counts shown in its hint.
    InstallBuiltInPresets();
    TEditSnapshot snapshot;
    snapshot.Values = {Value("g.exposure", 0.5)};
    fCustom = CreatePreset(pcCustom, "Mine", "", snapshot);
    TPresetImportInfo info;
    info.Format = "Lightroom";
    info.Converted = 12;
    info.Approximated = 3;
    fImported = CreatePreset("Film Pack", "Slide", "slide.xmp", snapshot, info);
    fPanel = std::make_unique<TPresetPanel>();
    // The bar geometry and the need to scroll in the tests below depend on this size.
    fPanel->resize(300, 500);
    fPanel->show();
    fPanel->Reload();
    // The log is attached after the first Reload, so it holds only what a test itself causes.
    fPanel->OnApply = [this](const TPreset& p) { fLog.append("apply " + p.Id); };
    fPanel->OnPreview = [this](const TPreset& p, bool active) {
      fLog.append(QString("preview %1 %2").arg(p.Id).arg(active));
    };
  }

  int IndexOf(const QString& id) const {
    const auto& items = fPanel->Grid()->Items();
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].Preset.Id == id) return int(i);
    // Also the panel's value for no selection, and HintFor accepts it; Centre does not and needs a
    // real index.
    return -1;
  }
  // Rectangles and items share one index. A tile has to be laid out and not collapsed for its
  // centre to be of use in a click.
  QPoint Centre(int index) const { return fPanel->Grid()->ItemRects()[size_t(index)].center(); }
  int Rendered() const {
    const auto& items = fPanel->Grid()->Items();
    return int(std::count_if(items.begin(), items.end(),
                             [](const TPresetItem& item) { return !item.Thumb.isNull(); }));
  }

  // Declared before the panel and so destroyed after it, which keeps the clock alive while the
  // panel goes away.
  TManualClock fClock;
  TPreset fCustom, fImported;
  std::unique_ptr<TPresetPanel> fPanel;
  QStringList fLog;
};

}  // namespace

TEST_F(TPresetPanelTest, BarReadsTitleImportNewUpdateRenameDelete) {
  // Laid out from the right: 300 less a margin of 8 and a width of 28 puts Delete at 264, and each
  // button before it sits 32 further left, down to Import at 136. The title takes what is left
  // between 12 and 132, a gap of 4 before Import.
  EXPECT_EQ(fPanel->Bar()->geometry(), QRect(0, 0, 300, 36));
  EXPECT_EQ(fPanel->DeleteButton()->geometry(), QRect(264, 5, 28, 26));
  EXPECT_EQ(fPanel->RenameButton()->geometry(), QRect(232, 5, 28, 26));
  EXPECT_EQ(fPanel->UpdateButton()->geometry(), QRect(200, 5, 28, 26));
  EXPECT_EQ(fPanel->NewButton()->geometry(), QRect(168, 5, 28, 26));
  EXPECT_EQ(fPanel->ImportButton()->geometry(), QRect(136, 5, 28, 26));
  EXPECT_EQ(fPanel->Title()->geometry(), QRect(12, 0, 120, 36));
  EXPECT_EQ(fPanel->Title()->text(), "Presets");
  EXPECT_EQ(fPanel->ScrollBox()->geometry().top(), 36);
  fPanel->resize(100, 500);
  // At a width of 100 the same sum would give the title 120 - 200 = -80, so it is held at a
  // minimum of 20.
  EXPECT_EQ(fPanel->Title()->width(), 20);
}

TEST_F(TPresetPanelTest, ListsTheStoreAndKeepsTheSelectedFileAcrossReloads) {
  const auto& items = fPanel->Grid()->Items();
  // The order is built-in presets, then custom ones, then imported collections, so the two created
  // in SetUp come last.
  ASSERT_EQ(items.size(), size_t(BuiltInPresetCount + 2));
  EXPECT_EQ(items[0].Preset.Order, 1);
  // A title that still starts this way would be a translation key for which no text was found.
  EXPECT_FALSE(items[0].Title.startsWith("preset."));
  EXPECT_EQ(items[BuiltInPresetCount].Title, "Mine");
  EXPECT_EQ(items[BuiltInPresetCount + 1].Preset.Collection, "Film Pack");
  EXPECT_FALSE(fPanel->UpdateButton()->isEnabled());

  // Buttons follow the selection: only a custom preset can be updated, renamed and deleted.
  QStringList events;
  fPanel->OnUpdate = [&](const TPreset& p) { events.append("update " + p.Id); };
  fPanel->OnRename = [&](const TPreset& p) { events.append("rename " + p.Id); };
  fPanel->OnDelete = [&](const TPreset& p) { events.append("delete " + p.Id); };
  fPanel->OnNew = [&] { events.append("new"); };
  fPanel->OnImport = [&] { events.append("import"); };
  // Taken before another preset is added, to compare with the new place after the reload.
  const int custom = IndexOf(fCustom.Id);
  // An imported preset can be selected, but it cannot be deleted from here.
  fPanel->SelectByFile(fImported.FileName);
  EXPECT_FALSE(fPanel->DeleteButton()->isEnabled());
  fPanel->SelectByFile(fCustom.FileName);
  for (QPushButton* button :
       {fPanel->UpdateButton(), fPanel->RenameButton(), fPanel->DeleteButton(), fPanel->NewButton(),
        fPanel->ImportButton()}) {
    EXPECT_TRUE(button->isEnabled());
    button->click();
  }
  EXPECT_EQ(events, QStringList({"update " + fCustom.Id, "rename " + fCustom.Id,
                                 "delete " + fCustom.Id, "new", "import"}));

  // Another Mine comes before it: the remembered file is found at its new place.
  CreatePreset(pcCustom, "A first", "", TEditSnapshot());
  // The grid is rebuilt, so the old index would now point at A first; the selection has to be
  // found again by file name.
  fPanel->Reload();
  EXPECT_EQ(fPanel->Grid()->Selected(), custom + 1);
  EXPECT_TRUE(fPanel->RenameButton()->isEnabled());
  // File names compare exactly; a file that is gone leaves nothing selected.
  fPanel->SelectByFile(fCustom.FileName.toUpper());
  EXPECT_EQ(fPanel->Grid()->Selected(), -1);
  EXPECT_FALSE(fPanel->RenameButton()->isEnabled());
  fPanel->SelectByFile(fCustom.FileName);
  DeletePreset(fCustom);
  fPanel->Reload();
  TPreset none;
  // Without a selection the call returns false and the preset passed in stays empty, so callers
  // must test the result before they use it.
  EXPECT_FALSE(fPanel->SelectedPreset(none));
  EXPECT_TRUE(none.Id.isEmpty());
  events.clear();
  fPanel->UpdateButton()->click();  // disabled: nothing
  EXPECT_TRUE(events.isEmpty());
}

TEST_F(TPresetPanelTest, ClickSelectsThenApplies) {
  const int custom = IndexOf(fCustom.Id);
  // Reads the button from inside the callback: 1 for the custom preset and 0 for the built-in one
  // show that the selection and the buttons are already up to date when the apply event is sent.
  fPanel->OnApply = [this](const TPreset& p) {
    fLog.append(QString("apply %1 rename %2").arg(p.Id).arg(fPanel->RenameButton()->isEnabled()));
  };
  Click(fPanel->Grid(), Centre(custom));
  Click(fPanel->Grid(), Centre(0));
  EXPECT_EQ(fLog, QStringList({"apply " + fCustom.Id + " rename 1",
                               "apply " + fPanel->Grid()->Items()[0].Preset.Id + " rename 0"}));
}

TEST_F(TPresetPanelTest, FiltersModeHasNoBarAndTranslatedGroups) {
  fPanel->SelectByFile(fCustom.FileName);
  fPanel->SetMode(ppmFilters);
  // Hiding the bar only schedules a new layout in Qt. Activating it here applies the geometry at
  // once, without running the event loop.
  fPanel->layout()->activate();
  EXPECT_FALSE(fPanel->Bar()->isVisible());
  EXPECT_EQ(fPanel->ScrollBox()->geometry().top(), 0);
  EXPECT_TRUE(fPanel->Grid()->Flat());
  const auto& items = fPanel->Grid()->Items();
  ASSERT_EQ(items.size(), size_t(ColorFilterCount));
  // The file selected before belongs to a preset, and no filter matches it.
  EXPECT_EQ(fPanel->Grid()->Selected(), -1);
  EXPECT_EQ(items[0].Preset.Collection, "Correction: warming");
  {
    TScopedLanguage german(alGerman);
    fPanel->ApplyLanguage();
    // ApplyLanguage renews the panel's own texts, and Reload fetches the items again with
    // translated group names.
    fPanel->Reload();
    EXPECT_EQ(fPanel->Grid()->Items()[0].Preset.Collection, "Korrektur: wärmer");
    EXPECT_EQ(fPanel->Title()->text(), "Filter");
  }
  // Group headers take the translated name from the items; if they were named separately the two
  // could drift apart.
  EXPECT_EQ(fPanel->Grid()->CollectionRows().front().Name,
            fPanel->Grid()->Items()[0].Preset.Collection);
}

TEST_F(TPresetPanelTest, HintsNameWhatAnImportTookOver) {
  EXPECT_EQ(fPanel->HintFor(-1), "");
  EXPECT_EQ(fPanel->HintFor(IndexOf(fCustom.Id)), "Mine");
  const int imported = IndexOf(fImported.Id);
  EXPECT_EQ(fPanel->HintFor(imported),
            "Slide\r\nLightroom: 12 settings taken over, 3 approximated");
  // Changes the item held by the grid, not a copy. The next hint shows it without a reload, so
  // hints are put together when asked for.
  TPresetImportInfo& info = fPanel->Grid()->Items()[size_t(imported)].Preset.Import;
  info.Ignored = QStringList({"vignette", "lut"});
  // The ignored settings are stored as keys and shown as words: lut becomes color table (LUT).
  EXPECT_EQ(fPanel->HintFor(imported),
            "Slide\r\nLightroom: 12 settings taken over, 3 approximated\r\n"
            "Left out: vignette, color table (LUT)");
}

TEST_F(TPresetPanelTest, PreviewFollowsAHoverThatRests) {
  QWidget* grid = fPanel->Grid();
  Move(grid, Centre(0));
  // The wait is 90 ms and starts again at each new tile: 80 ms on tile 0 count for nothing, then
  // tile 1 is silent at 89 ms and fires at 90.
  fClock.Advance(80);
  Move(grid, Centre(1));  // sweeping on: nothing yet
  fClock.Advance(89);
  EXPECT_TRUE(fLog.isEmpty());
  fClock.Advance(1);
  const QString first = fPanel->Grid()->Items()[1].Preset.Id;
  const QString second = fPanel->Grid()->Items()[2].Preset.Id;
  EXPECT_EQ(fLog, QStringList({"preview " + first + " 1"}));
  Move(grid, Centre(2));  // from tile to tile: only the new one
  fClock.Advance(90);
  Leave(grid);  // leaving gives one false event
  fClock.Advance(200);
  // The first preview gets no closing event when the second replaces it, so a receiver must treat
  // a new true event as ending the one before.
  EXPECT_EQ(fLog, QStringList({"preview " + first + " 1", "preview " + second + " 1",
                               "preview " + second + " 0"}));
  // A reload forgets the preview without an event.
  fLog.clear();
  Move(grid, Centre(0));
  fClock.Advance(90);
  fPanel->Reload();
  // Leaves the tile after the reload. If the preview were still remembered, a false event would
  // follow and the log would hold 2 entries.
  Move(grid, QPoint(1, 1));
  fClock.Advance(200);
  EXPECT_EQ(fLog.size(), 1);
}

TEST_F(TPresetPanelTest, SelectByFileScrollsLaterAndOnlyWhenNeeded) {
  QScrollBar* bar = fPanel->ScrollBox()->verticalScrollBar();
  // Without something to scroll, the checks below would pass whatever the panel did.
  ASSERT_GT(bar->maximum(), 0);
  fPanel->SelectByFile(fImported.FileName);
  const QRect tile = fPanel->Grid()->SelectedRect();
  fClock.Advance(59);
  // Scrolling waits for 60 ms after the selection, so the view has not moved at 59.
  EXPECT_EQ(bar->value(), 0);
  fClock.Advance(1);
  // The tile ends up with 36 pixels of room above it, or as near to that as the end of the scroll
  // range allows.
  EXPECT_EQ(bar->value(), std::min(bar->maximum(), tile.top() - 36));
  // A tile in view does not move the view, nor does an empty name or a collapsed tile.
  const int shown = bar->value();
  fPanel->SelectByFile(fCustom.FileName);
  fClock.Advance(60);
  EXPECT_EQ(bar->value(), shown);
  fPanel->SelectByFile(QString());
  bar->setValue(0);
  fClock.Advance(60);
  EXPECT_EQ(bar->value(), 0);
  // A click on the header collapses the imported group. The preset can still be selected, but it
  // has no tile to bring into view.
  Click(fPanel->Grid(), fPanel->Grid()->HeaderRects()[pcImported].center());
  fPanel->SelectByFile(fImported.FileName);
  EXPECT_EQ(fPanel->Grid()->Selected(), IndexOf(fImported.Id));
  fClock.Advance(60);
  EXPECT_EQ(bar->value(), 0);
}

TEST_F(TPresetPanelTest, SourceIsHalvedOnceAndRequeuedAfterTheLastChange) {
  struct TCase {
    int W, H, SmallW, SmallH;
  };
  // A width over 400 is halved until it no longer is: 1600 goes to 800 and then 400. Odd sizes
  // round up, so 401 gives 201, and a width of exactly 400 is left alone.
  for (const TCase& c :
       {TCase{1600, 1000, 400, 250}, TCase{401, 100, 201, 50}, TCase{400, 267, 400, 267}}) {
    fPanel->SetSource(Grey(c.W, c.H), EmptyEditState(), DefaultWhiteBalance());
    EXPECT_EQ(fPanel->Small()->Width(), c.SmallW);
    EXPECT_EQ(fPanel->Small()->Height(), c.SmallH);
  }
  // Levels the caller holds are asked for only when the tiles need them, once per photo; the
  // panel halves what they give, or the photo itself when they give none.
  const ILinearImage photo = Grey(800, 534);
  int asked = 0;
  ILinearImage level = Grey(800, 534);
  // Captures level by reference, so a later assignment changes what the next request gets; asked
  // counts the requests.
  const auto levels = [&] {
    ++asked;
    return level;
  };
  fPanel->SetSource(photo, EmptyEditState(), DefaultWhiteBalance(), levels);
  EXPECT_EQ(asked, 0);
  // Asking for the small image is what triggers the request. The level of 800 is still too wide
  // and is halved once.
  EXPECT_EQ(fPanel->Small()->Width(), 400);
  EXPECT_EQ(asked, 1);
  level = nullptr;
  fPanel->SetSource(Grey(1600, 1000), EmptyEditState(), DefaultWhiteBalance(), levels);
  EXPECT_EQ(fPanel->Small()->Width(), 400);
  EXPECT_EQ(asked, 2);
  level = Grey(200, 134);
  fPanel->SetSource(photo, EmptyEditState(), DefaultWhiteBalance(), levels);
  // A level already small enough is used as it is, the same object and not a copy.
  EXPECT_EQ(fPanel->Small(), level);
  const ILinearImage small = fPanel->Small();
  EXPECT_EQ(asked, 3);
  // Each call comes 20 ms after the last and starts the wait of 250 ms anew, so nothing is queued
  // during the run: after the final call 249 ms are still too few.
  for (int i = 0; i < 10; ++i) {
    fClock.Advance(20);
    fPanel->SetSource(photo, EmptyEditState(), DefaultWhiteBalance());
  }
  EXPECT_EQ(fPanel->Small(), small);  // the same image is not reduced again
  fClock.Advance(249);
  EXPECT_TRUE(fPanel->Queue().empty());
  fClock.Advance(1);
  EXPECT_EQ(fPanel->Queue().size(), fPanel->Grid()->Items().size());
  EXPECT_TRUE(fPanel->Rendering());

  // Rendering runs every 15 ms until every tile has its picture.
  fClock.Advance(15 * 60);
  // The 60 ticks above leave room even for a slow machine that draws few tiles in each.
  EXPECT_FALSE(fPanel->Rendering());
  EXPECT_EQ(Rendered(), int(fPanel->Grid()->Items().size()));
  const QSize thumb = fPanel->Grid()->Items()[0].Thumb.size();
  EXPECT_EQ(thumb.width(), fPanel->Grid()->ThumbWidthPx());
  // The tile keeps the shape of the photo: 800 x 534 has the same ratio as 400 x 267. One pixel is
  // allowed for rounding.
  EXPECT_NEAR(thumb.height(), thumb.width() * 267 / 400.0, 1);

  // No image: rendering stops at once and the pictures stay; Refresh then queues nothing.
  fPanel->Refresh();
  // Refresh fills the queue at once, without the wait that follows a new source. This matters
  // below, where rendering has to be under way when the image is taken away.
  EXPECT_TRUE(fPanel->Rendering());
  fPanel->SetSource(nullptr, nullptr, DefaultWhiteBalance());
  EXPECT_FALSE(fPanel->Rendering());
  fPanel->Refresh();
  EXPECT_TRUE(fPanel->Queue().empty());
  EXPECT_EQ(Rendered(), int(fPanel->Grid()->Items().size()));
  // A reload drops the pictures: placeholders until a source comes.
  fPanel->Reload();
  EXPECT_EQ(Rendered(), 0);
}

TEST_F(TPresetPanelTest, EachTickRendersWithinItsBudgetAndAtLeastOneTile) {
  // The stand-in renderer makes every tile take Cost milliseconds of the program's clock.
  qint64 spent = 0;
  // The program's clock is now the manual time plus what the renderer has spent. Drawing uses up
  // the budget of a tick, but it does not bring the next tick nearer.
  TClock::SetSource([&] { return fClock.Now() + spent; });
  TStandInGpu gpu(true);
  gpu.Spent = &spent;
  fPanel->SetGpu(&gpu);
  fPanel->SetSource(Grey(120, 80), EmptyEditState(), DefaultWhiteBalance());
  fClock.Advance(250);
  const int all = int(fPanel->Queue().size());
  fClock.Advance(15);
  // At a cost of 0 the budget is never used up, so a single tick draws the whole queue.
  EXPECT_TRUE(fPanel->Queue().empty());
  EXPECT_EQ(Rendered(), all);
  fPanel->Refresh();
  gpu.Cost = 6;  // two tiles fit in 11 ms, the third starts after it
  fClock.Advance(15);
  EXPECT_EQ(int(fPanel->Queue().size()), all - 2);
  gpu.Cost = 20;  // one tile alone takes longer: still one per tick
  // Two ticks of 15 ms draw one tile each, which takes the queue from all - 2 to all - 4.
  fClock.Advance(30);
  EXPECT_EQ(int(fPanel->Queue().size()), all - 4);
  // The count runs on across refreshes: the whole first pass, then two tiles at a cost of 6 and
  // two at a cost of 20.
  EXPECT_EQ(fPanel->GpuTiles(), all + 4);
  // Moves drawing to the processor for the next part, and lets go of a local renderer that the
  // panel would outlive.
  fPanel->SetGpu(nullptr);

  // On the processor the budget is tested between batches: with every reading of the clock 12 ms
  // on, a tick draws one batch.
  TClock::SetSource([&] { return fClock.Now() + (spent += 12); });
  fPanel->Refresh();
  const int batch = PresetThumbBatch();
  ASSERT_GT(batch, 0);
  fClock.Advance(15);
  EXPECT_EQ(int(fPanel->Queue().size()), std::max(0, all - batch));
  // Enough ticks for the whole queue, rounded up: with 10 tiles and batches of 4 that is 3. One
  // batch is already drawn, so the last tick is to spare.
  fClock.Advance(15 * ((all + batch - 1) / batch));
  EXPECT_TRUE(fPanel->Queue().empty());
  EXPECT_FALSE(fPanel->Rendering());
  EXPECT_EQ(fPanel->GpuTiles(), all + 4);
  // The source above refers to a local counter that ends with this test, while the fixture and its
  // panel live on a little longer. The clock must stop using it first.
  TClock::SetSource([this] { return fClock.Now(); });
}

TEST_F(TPresetPanelTest, GpuTilesCountDrawnTilesAndAFailedRenderKeepsThePicture) {
  fPanel->SetSource(Grey(120, 80), EmptyEditState(), DefaultWhiteBalance());
  TStandInGpu declines(false);
  fPanel->SetGpu(&declines);
  // A renderer that declines is no failure of the tile: the processor draws it instead, so
  // RenderOne still returns true but the GPU count stays at 0.
  ASSERT_TRUE(fPanel->RenderOne(0));
  EXPECT_EQ(declines.Calls, 1);
  EXPECT_EQ(fPanel->GpuTiles(), 0);
  TStandInGpu draws(true);
  fPanel->SetGpu(&draws);
  ASSERT_TRUE(fPanel->RenderOne(1));
  EXPECT_EQ(fPanel->GpuTiles(), 1);
  EXPECT_EQ(fPanel->Grid()->Items()[1].Thumb.pixel(3, 3), TStandInGpu::Drawn);
  fPanel->SetGpu(nullptr);

  // A source without a native size cannot be drawn: the tile keeps its picture.
  const qint64 before = fPanel->Grid()->Items()[1].Thumb.cacheKey();
  fPanel->SetSource(Grey(120, 80, false), EmptyEditState(), DefaultWhiteBalance());
  EXPECT_FALSE(fPanel->RenderOne(1));
  // An index outside the grid is answered with false too; it is not an error to ask.
  EXPECT_FALSE(fPanel->RenderOne(-1));
  EXPECT_EQ(fPanel->Grid()->Items()[1].Thumb.cacheKey(), before);
}

// Mesa's software device draws a tile as the processor does, and the panel counts it.
TEST_F(TPresetPanelTest, TilesOnTheSoftwareDeviceMatchTheProcessor) {
  TGpuOptions options;
  options.SoftwareDevice = true;
  TGpuRenderer gpu(options);
  ASSERT_TRUE(gpu.Init()) << "the renderer must be ready on Mesa's software device: "
                          << gpu.LastError().toStdString();
  // Red grows with x, green with y and blue with both, so a flipped or shifted tile would show.
  // The largest values are 63600, 59400 and 51600, which fit in 16 bits without wrapping.
  auto pattern = TLinearImage::Create(160, 100, 160, 100);
  quint16* p = pattern->Pixels();
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 160; ++x, p += 3) {
      p[0] = quint16(x * 400);
      p[1] = quint16(y * 600);
      p[2] = quint16((x + y) * 200);
    }
  fPanel->SetSource(pattern, EmptyEditState(), DefaultWhiteBalance());
  // One built-in preset and the custom one, which changes the exposure, so the comparison covers
  // an edited tile.
  for (int index : {0, IndexOf(fCustom.Id)}) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(fPanel->RenderOne(index));
    const QImage processor = fPanel->Grid()->Items()[size_t(index)].Thumb;
    // The renderer is set only for the second drawing of the tile and removed right after, so that
    // each round starts with the processor's picture as its reference.
    fPanel->SetGpu(&gpu);
    const int before = fPanel->GpuTiles();
    ASSERT_TRUE(fPanel->RenderOne(index));
    fPanel->SetGpu(nullptr);
    EXPECT_EQ(fPanel->GpuTiles(), before + 1);
    const QImage card = fPanel->Grid()->Items()[size_t(index)].Thumb;
    ASSERT_EQ(card.size(), processor.size());
    int largest = 0;
    for (int y = 0; y < card.height(); ++y)
      for (int x = 0; x < card.width(); ++x) {
        const QRgb a = card.pixel(x, y), b = processor.pixel(x, y);
        // Keeps the worst difference in red, green or blue over the whole tile; alpha is not
        // compared.
        largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                            std::abs(qBlue(a) - qBlue(b))});
      }
    // One step of 255 is allowed, as the two ways may round differently. Anything larger means
    // that they compute something else.
    EXPECT_LE(largest, 1);
  }
}

TEST(RenderPresetThumb, TilesFromTheSharedSourceOrABatchAreTheTilesDrawnAlone) {
  // One shared source across tiles, photos, crops and sizes: it is sampled anew whenever the
  // image, the tile's geometry or the size changes, and every tile is the picture drawn alone,
  // whether drawn one at a time or all at once in a batch (whose source is the photo's: a preset
  // that turns the picture draws from the image).
  auto photo = TLinearImage::Create(120, 80, 1200, 800);
  quint16* p = photo->Pixels();
  // The red value passes 65535 near the end and wraps, for example to 5 at pixel 9363. That does
  // no harm, as pictures are compared only with each other.
  for (int i = 0; i < 120 * 80; ++i, p += 3)
    p[0] = quint16(i * 7), p[1] = quint16(i * 13 % 65536), p[2] = quint16(i * 3);
  const ILinearImage other = ShrinkByTwo(photo);
  TGeometrySettings crop;
  crop.HasCrop = true;
  crop.Crop = Rect(0.1, 0.2, 0.7, 0.9);
  crop.Angle = 4;
  const IEditState plain = EmptyEditState()->Apply({TEditChange::Number("g.exposure", 0.3)});
  const IEditState cropped = plain->Apply(GeometryChanges(crop));
  std::vector<TPreset> presets = {PresetOf(0), PresetOf(5), PresetOf(BuiltInPresetCount - 1)};
  // The first three filters bring the list to six; the turned preset below is the seventh.
  for (TPreset& filter : ColorFilterPresets())
    if (presets.size() < 6) presets.push_back(std::move(filter));
  TGeometrySettings turn;
  turn.Rot90 = 1;
  const TEditChange turnChange = GeometryChanges(turn).front();
  TPreset turned;
  turned.Name = "Turned";
  turned.Snapshot.Values = {{turnChange.Key, turnChange.Value}};
  presets.push_back(turned);
  struct TStep {
    ILinearImage Image;
    IEditState State;
    int Side;
  };
  // Two sources, so that neither way of drawing can profit from what the other has just sampled.
  IEditedSource shared, batchShared;
  // Each step but the last changes one thing: the crop, then the size, then the image. The last
  // goes back to the first step's values, which would show a source that was kept when it should
  // have been sampled again.
  for (const TStep& step : {TStep{photo, plain, 100}, TStep{photo, cropped, 100},
                            TStep{photo, cropped, 64}, TStep{other, cropped, 64},
                            TStep{photo, plain, 100}}) {
    // Sized in full before the tiles take addresses into it; growing it later would leave them
    // pointing at freed pictures.
    std::vector<QImage> batched(presets.size());
    std::vector<TPresetThumbTile> tiles;
    for (size_t i = 0; i < presets.size(); ++i)
      tiles.push_back({&presets[i], presets[i].Name, &batched[i]});
    RenderPresetThumbs(tiles, step.Image, step.State, DefaultWhiteBalance(), step.Side,
                       batchShared);
    // The preset that turns the picture comes last in the batch, and the shared source still
    // belongs to the photo afterwards.
    EXPECT_EQ(batchShared->Linear, step.Image);
    for (size_t i = 0; i < presets.size(); ++i) {
      const TPreset& preset = presets[i];
      QImage alone, fromShared;
      // Drawn without a shared source, this picture is the reference for the other two.
      ASSERT_TRUE(RenderPresetThumb(preset, preset.Name, step.Image, step.State,
                                    DefaultWhiteBalance(), step.Side, alone));
      ASSERT_TRUE(RenderPresetThumb(preset, preset.Name, step.Image, step.State,
                                    DefaultWhiteBalance(), step.Side, fromShared, nullptr, nullptr,
                                    &shared));
      // Exact equality, with no tolerance: sharing may save work but must not change a pixel.
      EXPECT_EQ(fromShared, alone) << preset.Name.toStdString() << " " << step.Side;
      EXPECT_EQ(shared->Linear, step.Image);
      EXPECT_TRUE(tiles[i].Drawn);
      EXPECT_EQ(batched[i], alone) << preset.Name.toStdString() << " " << step.Side;
    }
  }

  // Tiles that cannot be drawn (a source of no native size) are told so and keep their pictures.
  std::vector<QImage> kept(2, QImage(4, 4, QImage::Format_RGB32));
  std::vector<TPresetThumbTile> tiles = {{&presets[0], presets[0].Name, &kept[0]},
                                         {&presets[3], presets[3].Name, &kept[1]}};
  const qint64 before = kept[1].cacheKey();
  // Reuses the source left over from the steps above. It belongs to a drawable photo and must not
  // be taken for this image, or the tiles would be drawn from it.
  RenderPresetThumbs(tiles, Grey(120, 80, false), plain, DefaultWhiteBalance(), 100, batchShared);
  EXPECT_FALSE(tiles[0].Drawn || tiles[1].Drawn);
  EXPECT_EQ(kept[1].cacheKey(), before);
}
