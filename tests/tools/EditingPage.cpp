/*
 * Lays out the editing controls in three blocks with sample values, so that their looks and
 * callbacks can be tried without a photo. User actions go from a control's callback to the log.
 * Chips, row lists, swatches and tabs also need the handler to write the new selection back, while
 * the sliders, wheels and curve are only read on a change. The callbacks hold a copy of the log
 * and a plain pointer to their own control, so they are valid as long as that control lives.
 */
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/ChipBar.h"
#include "controls/ColorWheel.h"
#include "controls/CurveEditor.h"
#include "controls/KelvoSlider.h"
#include "controls/RowList.h"
#include "controls/SwatchBar.h"
#include "controls/TextTabs.h"
#include "core/Localizer.h"
#include "engine/ColorGrade.h"
#include "tests/tools/WidgetsPages.h"

namespace {

// Packs an opaque colour from components that must lie in 0..1. For example (1, 0.5, 0) gives 255,
// 128 and 0, thus 0xFFFF8000. There is no clamp: a green of 1.1 would become 280 and spill into
// the red bits.
quint32 Argb(double r, double g, double b) {
  const auto channel = [](double v) { return quint32(std::nearbyint(v * 255)); };
  return 0xFF000000 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// Full saturation at a value of 0.92, a little below the brightest. Hue 0 has a red of 0.92 * 255
// = 234.6, rounded to 235.
quint32 HueColor(double hue) {
  double r, g, b;
  HsvToRgb(hue, 1, 0.92, r, g, b);
  return Argb(r, g, b);
}

// Returns a slider without a parent; the grid it is added to gives it one. Range and track are
// left to the caller.
TKelvoSlider* Slider(const TWidgetsLog& log, const QString& name, const QString& caption) {
  auto* slider = new TKelvoSlider;
  slider->setFixedWidth(276);
  slider->SetCaption(caption);
  // Logs the text the slider itself makes of its value, so the log shows the slider's own number
  // format.
  slider->OnChange = [log, name, slider] {
    log(QStringLiteral("slider %1 change %2").arg(name, slider->ValueText(slider->Value())));
  };
  slider->OnBeginDrag = [log, name] { log("slider " + name + " begin drag"); };
  slider->OnEndDrag = [log, name] { log("slider " + name + " end drag"); };
  return slider;
}

QWidget* Sliders(const TWidgetsLog& log) {
  auto* box = new QWidget;
  auto* layout = new QGridLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  TKelvoSlider* plain = Slider(log, "exposure", Tr("develop.param.exposure"));
  plain->SetRange(-5, 5, 0, 0.01, 2);
  plain->SetValue(0.75);
  TKelvoSlider* gradient = Slider(log, "saturation", Tr("develop.param.gradeSat"));
  gradient->SetRange(0, 100, 0, 1, 0);
  gradient->SetTrackGradient(0xFF4A4A4A, HueColor(30));
  gradient->SetValue(40);
  TKelvoSlider* stops = Slider(log, "hue", Tr("develop.param.gradeHue"));
  stops->SetRange(-100, 100, 0, 1, 0);
  stops->SetTrackStops({HueColor(0), HueColor(30), HueColor(60)});
  TKelvoSlider* temperature = Slider(log, "temperature", Tr("develop.param.temperature"));
  temperature->SetRange(2000, 25000, 5500, 1, 0);
  // A logarithmic scale needs limits above zero, which 2000 meets. Its midpoint is the geometric
  // mean, about 7071, where a linear one would have 13500.
  temperature->SetLogScale(true);
  temperature->SetTrackGradient(0xFF3A6FD8, 0xFFE8B04A);
  layout->addWidget(plain, 0, 0);
  layout->addWidget(gradient, 0, 1);
  layout->addWidget(stops, 1, 0);
  layout->addWidget(temperature, 1, 1);
  // The empty third column takes the spare width, so the sliders stay together at the left.
  layout->setColumnStretch(2, 1);
  return box;
}

QWidget* Picks(const TWidgetsLog& log) {
  auto* box = new QWidget;
  auto* layout = new QGridLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* texts = new TChipBar;
  texts->SetItems(
      {{Tr("develop.curve.channel.luma"), ggRotateLeft, Tr("develop.curve.hint.luma")},
       {Tr("develop.curve.channel.rgb"), ggRotateLeft, Tr("develop.curve.hint.rgb")},
       {Tr("develop.curve.channel.red"), ggRotateLeft, Tr("develop.curve.hint.red")},
       {Tr("develop.curve.channel.green"), ggRotateLeft, Tr("develop.curve.hint.green")},
       {Tr("develop.curve.channel.blue"), ggRotateLeft, Tr("develop.curve.hint.blue")},
       {Tr("develop.curve.resetChannel"), ggRotateLeft, QString()}});
  texts->SelectOnly(1);
  // One choice at a time: a pick clears the former chip. The last chip, with the reset caption, is
  // handled like the others.
  texts->OnPick = [log, texts](int index) {
    log(QStringLiteral("text chips pick %1").arg(index));
    texts->SelectOnly(index);
  };
  auto* glyphs = new TChipBar;
  glyphs->SetItems({{QString(), ggRotateLeft, Tr("develop.geo.rotateLeft")},
                    {QString(), ggRotateRight, Tr("develop.geo.rotateRight")},
                    {QString(), ggFlipHorizontal, Tr("develop.geo.mirrorH")},
                    {QString(), ggFlipVertical, Tr("develop.geo.mirrorV")}});
  glyphs->SetSelected(2, true);
  // These chips toggle independently. Chip 2 starts selected, so picking it first switches it off
  // and leaves the other three alone.
  glyphs->OnPick = [log, glyphs](int index) {
    log(QStringLiteral("glyph chips pick %1").arg(index));
    glyphs->SetSelected(index, !glyphs->IsSelected(index));
  };

  auto* rows = new TRowList;
  const QStringList masks = {TrFmt("develop.target.defaultMaskName", {1}),
                             TrFmt("develop.target.defaultMaskName", {2}),
                             TrFmt("develop.target.defaultMaskName", {3})};
  rows->SetItems(masks, 0, Tr("develop.mask.empty"));
  // Moves the selection by setting the list again with the same items and empty text and the
  // picked index.
  rows->OnPick = [log, rows](int index) {
    log(QStringLiteral("rows pick %1").arg(index));
    rows->SetItems(rows->Items(), index, rows->EmptyText());
  };
  auto* empty = new TRowList;
  // No items and index -1, so there is no selection and the empty text has its turn.
  empty->SetItems({}, -1, Tr("develop.mask.empty"));

  auto* zones = new TSwatchBar;
  std::vector<TSwatchItem> zoneItems;
  const char* zoneIds[] = {"shadows", "midtones", "highlights", "global"};
  const double zoneHues[] = {220, 40, 50, 0};
  // The id and hue arrays are read with the same index and must keep the same length and order.
  // The last zone, global, gets saturation 0 in place of 60, and the flag is set for shadows and
  // highlights only.
  for (int i = 0; i < 4; ++i) {
    double r, g, b;
    WheelColor(zoneHues[i], i == 3 ? 0 : 60, r, g, b);
    const QString name = Tr(QStringLiteral("develop.grade.zone.") + QLatin1String(zoneIds[i]));
    zoneItems.push_back({name, name, Argb(r, g, b), i == 0 || i == 2});
  }
  zones->SetItems(zoneItems, 1);
  zones->OnPick = [log, zones](int index) {
    log(QStringLiteral("zones pick %1").arg(index));
    zones->SetSelected(index);
  };
  auto* bands = new TSwatchBar;
  bands->SetShowCaptions(false);
  std::vector<TSwatchItem> bandItems;
  const char* bandIds[] = {"red", "orange", "yellow", "green", "aqua", "blue", "purple", "magenta"};
  const double bandHues[] = {0, 30, 60, 120, 180, 240, 275, 320};
  // Captions are switched off for this bar, so the caption stays empty and the band's name goes
  // into the second field. Only index 5, blue, has the flag set.
  for (int i = 0; i < 8; ++i)
    bandItems.push_back({QString(), Tr(QStringLiteral("develop.mixer.band.") + bandIds[i]),
                         HueColor(bandHues[i]), i == 5});
  bands->SetItems(bandItems, 0);
  bands->OnPick = [log, bands](int index) {
    log(QStringLiteral("bands pick %1").arg(index));
    bands->SetSelected(index);
  };

  auto* tabs = new TTextTabs;
  tabs->setFixedWidth(276);
  tabs->SetTexts({Tr("develop.tab.base"), Tr("develop.tab.curve"), Tr("develop.tab.color")});
  tabs->OnPick = [log, tabs](int index) {
    log(QStringLiteral("tabs pick %1").arg(index));
    tabs->SetIndex(index);
  };

  layout->addWidget(texts, 0, 0, Qt::AlignTop);
  layout->addWidget(glyphs, 1, 0, Qt::AlignTop);
  layout->addWidget(tabs, 2, 0, Qt::AlignTop);
  // Spans the first two grid rows, beside both chip bars, so a tall list does not push them apart.
  layout->addWidget(rows, 0, 1, 2, 1, Qt::AlignTop);
  layout->addWidget(empty, 2, 1, Qt::AlignTop);
  layout->addWidget(zones, 0, 2, 2, 1, Qt::AlignTop);
  layout->addWidget(bands, 2, 2, Qt::AlignTop);
  // Matches the fixed 276 of the sliders and tabs. The empty fourth column takes what is left.
  for (int column = 0; column < 3; ++column)
    layout->setColumnMinimumWidth(column, 276);
  layout->setColumnStretch(3, 1);
  return box;
}

TColorWheel* Wheel(const TWidgetsLog& log, const QString& name) {
  auto* wheel = new TColorWheel;
  // Freezes the size the wheel was constructed with, so the layout cannot stretch or shrink it.
  wheel->setFixedSize(wheel->size());
  wheel->OnBeginDrag = [log, name] { log("wheel " + name + " begin drag"); };
  wheel->OnChange = [log, name, wheel] {
    log(QStringLiteral("wheel %1 change %2 %3").arg(name).arg(wheel->Hue()).arg(wheel->Sat()));
  };
  wheel->OnEndDrag = [log, name] { log("wheel " + name + " end drag"); };
  // The handler does the reset itself by setting both hue and saturation to 0.
  wheel->OnReset = [log, name, wheel] {
    log("wheel " + name + " reset");
    wheel->SetHue(0);
    wheel->SetSat(0);
  };
  return wheel;
}

QWidget* Editors(const TWidgetsLog& log) {
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  TColorWheel* wheel = Wheel(log, "enabled");
  wheel->SetHue(30);
  wheel->SetSat(60);
  TColorWheel* disabled = Wheel(log, "disabled");
  disabled->SetHue(220);
  disabled->SetSat(40);
  // Qt sends no mouse or key input to a disabled widget, so this wheel shows its colour while the
  // user cannot drag it.
  disabled->setEnabled(false);

  auto* curve = new TCurveEditor;
  curve->setFixedSize(curve->size());
  // A gentle S curve with x rising from 0 to 1: 0.25 maps down to 0.18 and 0.75 up to 0.84, while
  // the ends and the middle stay on the diagonal.
  curve->SetPoints({Pt(0, 0), Pt(0.25, 0.18), Pt(0.5, 0.5), Pt(0.75, 0.84), Pt(1, 1)});
  curve->OnBeginDrag = [log] { log("curve begin drag"); };
  curve->OnChange = [log, curve] {
    log(QStringLiteral("curve change %1 points").arg(curve->Points().size()));
  };
  curve->OnEndDrag = [log] { log("curve end drag"); };
  // Any kind other than csRemove is logged as a nudge, so a new kind would need its own branch
  // here.
  curve->OnStep = [log](TCurveStepKind kind) {
    log(kind == csRemove ? QStringLiteral("curve step remove")
                         : QStringLiteral("curve step nudge"));
  };
  layout->addWidget(wheel);
  layout->addWidget(disabled);
  layout->addWidget(curve);
  layout->addStretch(1);
  return box;
}

}  // namespace

QWidget* MakeEditingPage(const TWidgetsLog& log) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(Heading("Sliders: plain, gradient, stops, log 2000 to 25000"));
  layout->addWidget(Sliders(log));
  layout->addWidget(Heading("Text and glyph chips, text tabs, row lists, swatches"));
  layout->addWidget(Picks(log));
  layout->addWidget(Heading("Colour wheels, enabled and disabled, and the curve editor"));
  layout->addWidget(Editors(log));
  layout->addStretch(1);
  return page;
}
