/*
 * Builds a page with two preset panels side by side, one listing presets and one listing filters,
 * both drawing their tiles from the same picture. That picture is the preview of the photo in
 * WidgetsOptions or, failing that, a drawn landscape, and it is converted to a linear image once
 * for both panels. The built-in presets are installed before the panels are made, so that the
 * panels can list them. What the user does in a panel is only written to the log, under the
 * panel's name.
 */
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "core/KelvoError.h"
#include "photo/EditedPicture.h"
#include "presets/BuiltInPresets.h"
#include "presets/PresetPanel.h"
#include "tests/tools/WidgetsPages.h"

namespace {

constexpr int PanelWidth = 320;
constexpr int PanelHeight = 940;

// A sky over a meadow with a low sun, so that warm, cool and graduated looks all show.
QImage SampleLandscape() {
  QImage picture(600, 400, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      // The glow is 1 at (420, 170) and falls to about 0.37 at 30 pixels away. At its centre red
      // is 146 + 165 = 311, which must be capped at 255, since qRgb would keep the low 8 bits and
      // give 55.
      const double sun = std::exp(-(std::pow(x - 420, 2) + std::pow(y - 170, 2)) / 900.0);
      const int r = y < 220 ? 90 + y / 3 : 60 + (x % 40);
      const int g = y < 220 ? 140 + y / 4 : 120 + (y - 220) / 3;
      const int b = y < 220 ? 220 - y / 4 : 50;
      picture.setPixel(x, y,
                       qRgb(std::min(255, int(r + 165 * sun)), std::min(255, int(g + 110 * sun)),
                            std::min(255, int(b + 20 * sun))));
    }
  return picture;
}

QString PresetText(const TPreset& preset) {
  return preset.Id + (preset.FilterId.isEmpty() ? QString() : " (filter)");
}

// Only the filters mode is set explicitly; the other panel keeps the mode it was constructed with
// and is just reloaded. The callbacks copy log and name because they run long after this
// function's reference parameters are gone.
TPresetPanel* MakePanel(QWidget* page, TPresetPanelMode mode, const QString& name,
                        const TWidgetsLog& log) {
  auto* panel = new TPresetPanel(page);
  panel->setFixedSize(PanelWidth, PanelHeight);
  if (mode == ppmFilters)
    panel->SetMode(ppmFilters);
  else
    panel->Reload();
  panel->OnApply = [log, name](const TPreset& p) { log(name + " apply " + PresetText(p)); };
  panel->OnPreview = [log, name](const TPreset& p, bool active) {
    log(QStringLiteral("%1 preview %2 %3").arg(name, PresetText(p), active ? "on" : "off"));
  };
  panel->OnNew = [log, name] { log(name + " new"); };
  panel->OnImport = [log, name] { log(name + " import"); };
  panel->OnUpdate = [log, name](const TPreset& p) { log(name + " update " + p.Id); };
  panel->OnRename = [log, name](const TPreset& p) { log(name + " rename " + p.Id); };
  panel->OnDelete = [log, name](const TPreset& p) { log(name + " delete " + p.Id); };
  panel->OnDeleteCollection = [log, name](const QString& c) {
    log(name + " delete collection " + c);
  };
  return panel;
}

}  // namespace

QWidget* MakePresetsPage(const TWidgetsLog& log) {
  auto* page = new QWidget;
  auto* row = new QHBoxLayout(page);
  try {
    InstallBuiltInPresets();
  } catch (const EKelvoError& e) {
    log("built-in presets: " + e.Message());
  }

  const QString photo = WidgetsOptions().Photo;
  QImage picture = photo.isEmpty() ? QImage() : EmbeddedPreview(photo, log);
  // Covers both having no photo and a photo whose preview could not be read. Either way the
  // picture is Format_RGB32, four bytes a pixel.
  if (picture.isNull()) picture = SampleLandscape();
  const ILinearImage linear =
      LinearFromBgra(picture.constBits(), int(picture.bytesPerLine()), picture.width(),
                     picture.height(), 0, picture.width(), picture.height());

  const std::array<std::pair<TPresetPanelMode, QString>, 2> modes = {
      std::pair{ppmPresets, QStringLiteral("presets")},
      std::pair{ppmFilters, QStringLiteral("filters")}};
  for (const auto& [mode, name] : modes) {
    auto* column = new QVBoxLayout;
    column->addWidget(
        Heading(name + (photo.isEmpty() ? QString() : ": " + QFileInfo(photo).fileName())));
    TPresetPanel* panel = MakePanel(page, mode, name, log);
    column->addWidget(panel);
    column->addStretch(1);
    row->addLayout(column);
    panel->SetSource(linear, EmptyEditState(), DefaultWhiteBalance());
    // Every tile at once once the page is laid out, so that a grab shows them; the queue renders
    // them again 250 ms after the source was set.
    QTimer::singleShot(0, panel, [panel] {
      // The panel is also the timer's context object, so this does not run if the panel is deleted
      // first. The items are counted when the timer fires, not when it is set.
      for (int i = 0; i < int(panel->Grid()->Items().size()); ++i)
        panel->RenderOne(i);
      panel->Grid()->update();
    });
  }
  row->addStretch(1);
  // Two panels and 60 pixels to spare each way: 700 by 1000.
  page->resize(2 * PanelWidth + 60, PanelHeight + 60);
  return page;
}
