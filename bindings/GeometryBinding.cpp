/*
 * Turns shape picks, tool clicks, slider moves and crop-frame drags into changes of the photo's
 * geometry keys, and builds the geometry for drawing from those same keys. A pick or click alters
 * a copy of the stored settings and writes it with one Apply. A frame drag is a session gesture
 * that runs through CropBegin, CropDrag and CropEnd in that order and works from a snapshot taken
 * at the press. Edits start from StoredSettings and drawing from ViewSettings, which differ only
 * by the perspective eye.
 */
#include "bindings/GeometryBinding.h"

#include "controls/ChipBar.h"
#include "controls/DevelopPanel.h"
#include "controls/KelvoSlider.h"
#include "core/Localizer.h"
#include "engine/GeometrySettings.h"

namespace {

constexpr float SliderGap = 4;
constexpr float ChipGap = 8;

const QString WholePhoto = QStringLiteral("g");
const QString Perspective = QStringLiteral("perspective");

// Index = the stored crop aspect.
const char* const ShapeKeys[] = {"develop.aspect.original",    "develop.aspect.square",
                                 "develop.aspect.fourFive",    "develop.aspect.threeTwo",
                                 "develop.aspect.sixteenNine", "develop.aspect.free"};
// Since the index is what gets stored, a new shape belongs at the end; inserting one earlier would
// change the shape of photos already edited.
constexpr int ShapeCount = int(std::size(ShapeKeys));

// One chip of the tool bar, found by its index in ToolTable. Transform returns new settings and
// leaves its input alone, so a click needs no code of its own per tool.
struct TTool {
  const char* HintKey;
  TGeometryGlyph Glyph;
  const char* LabelKey;
  TGeometrySettings (*Transform)(const TGeometrySettings&);
};
const TTool ToolTable[] = {
    {"develop.geo.rotateLeft", ggRotateLeft, "develop.edit.rotateLeft", &TurnedLeft},
    {"develop.geo.rotateRight", ggRotateRight, "develop.edit.rotateRight", &TurnedRight},
    {"develop.geo.mirrorH", ggFlipHorizontal, "develop.edit.mirrorH", &MirroredHorizontally},
    {"develop.geo.mirrorV", ggFlipVertical, "develop.edit.mirrorV", &MirroredVertically},
};
// Positions of the two mirror rows in ToolTable, used by Refresh to light their chips; they must
// follow if the rows move.
constexpr int MirrorHIndex = 2;
constexpr int MirrorVIndex = 3;

const QStringList CropKeys = {"g.rot90", "g.flipH", "g.flipV", "g.angle",     "g.cropL",
                              "g.cropT", "g.cropR", "g.cropB", "g.cropAspect"};
const QStringList PerspectiveKeys = {"g.perspV", "g.perspH"};

// Any id other than "perspective" gets the crop keys, which include the angle, the turn and the
// mirrors, so resetting the crop section covers those too.
const QStringList& SectionKeys(const QString& id) {
  return id == Perspective ? PerspectiveKeys : CropKeys;
}

// Only the four crop sides: a drag never writes the turn, mirrors, angle, perspective or shape.
bool IsCropSide(const QString& key) {
  // "g.cropL" passes. "g.cropAspect" also contains ".crop", so it needs the second test to be kept
  // out, and "g.angle" already fails the first.
  return key.contains(QLatin1String(".crop")) && !key.contains(QLatin1String("cropAspect"));
}

}  // namespace

TGeometryBinding::TGeometryBinding(TDevelopPanel* panel)
    : fPanel(panel), fLink([this](TEditSession&, TEditChangeKind, const QString&) {
        Refresh();
        ReportChanged();
      }) {
  BuildControls();
  Refresh();
}

TGeometryBinding::~TGeometryBinding() {
  // Comes first because it may still refresh the controls and call OnChanged.
  SetSession(nullptr);
  if (!fPanel) return;
  for (const char* id : {"crop", "perspective"})
    DetachSection(fPanel->Section(dtGeometry, QLatin1String(id)));
  for (TKelvoSlider* slider : fSliders)
    DisconnectSlider(slider);
  // The chip bars can outlive the binding, and their callbacks capture it.
  fShapes->OnPick = nullptr;
  fTools->OnPick = nullptr;
}

void TGeometryBinding::BuildControls() {
  for (const char* id : {"crop", "perspective"}) {
    TPanelSection* section = fPanel->Section(dtGeometry, QLatin1String(id));
    section->Clear();
    section->OnReset = [this](TPanelSection* sender) { ResetSection(sender); };
    section->OnEffectChanged = [this](TPanelSection*) { ReportChanged(); };
  }
  TPanelSection* crop = fPanel->Section(dtGeometry, QStringLiteral("crop"));
  fShapes = new TChipBar(fPanel);
  fShapes->setObjectName(QStringLiteral("cropShapes"));
  fShapes->OnPick = [this](int index) { PickShape(index); };
  crop->AddItem(fShapes, ChipGap);
  fTools = new TChipBar(fPanel);
  fTools->setObjectName(QStringLiteral("geometryTools"));
  fTools->OnPick = [this](int index) { PickTool(index); };
  crop->AddItem(fTools, ChipGap);
  for (size_t row = 0; row < GeoParams.size(); ++row) {
    const TEditParamDef& def = GeoParams[row];
    TKelvoSlider* slider = MakeParamSlider(fPanel, def);
    ConnectSlider(
        slider, fLink, fSteps, fUpdating, [this, row] { return RowEdit(int(row)); },
        [this] {
          ReportEdited();
          ReportChanged();
        });
    fPanel->Section(dtGeometry, QLatin1String(def.SectionId))->AddItem(slider, SliderGap);
    fSliders.push_back(slider);
  }
  ApplyLanguage();
}

void TGeometryBinding::ApplyLanguage() {
  for (size_t row = 0; row < GeoParams.size(); ++row)
    fSliders[row]->SetCaption(Tr(ParamLabelKey(QLatin1String(GeoParams[row].Name))));
  std::vector<TChipItem> shapes;
  for (const char* key : ShapeKeys) {
    TChipItem chip;
    chip.Text = Tr(QLatin1String(key));
    shapes.push_back(chip);
  }
  fShapes->SetItems(std::move(shapes));
  std::vector<TChipItem> tools;
  for (const TTool& tool : ToolTable)
    tools.push_back({QString(), tool.Glyph, Tr(QLatin1String(tool.HintKey))});
  fTools->SetItems(std::move(tools));
  // SetItems has just replaced the chips, so the chosen shape and the lit mirrors must be set
  // again.
  Refresh();
}

// The settings with nothing switched off. Every edit has to start here: one based on ViewSettings
// would write the perspective away while its eye is off.
TGeometrySettings TGeometryBinding::StoredSettings() const {
  const TEditSession* session = Session();
  return GeometrySettingsFromState(session ? session->State() : nullptr, {});
}

TGeometrySettings TGeometryBinding::ViewSettings() const {
  const TEditSession* session = Session();
  QStringList disabled;
  if (fPanel && !fPanel->Section(dtGeometry, Perspective)->EffectOn()) disabled.append(Perspective);
  return GeometrySettingsFromState(session ? session->State() : nullptr, disabled);
}

TSliderEdit TGeometryBinding::RowEdit(int row) const {
  return ParamSliderEdit(WholePhoto, GeoParams[size_t(row)], dtGeometry);
}

void TGeometryBinding::SetSession(TEditSession* session) {
  if (!fLink.Set(session)) return;
  fSteps.Reset();
  // Ends a frame drag begun on the old session, so that later CropDrag and CropEnd calls from the
  // same press do nothing to the new one.
  fCropDragging = false;
  Refresh();
  ReportChanged();
}

void TGeometryBinding::SetSourceSize(int width, int height) {
  if (width == fSourceW && height == fSourceH) return;
  fSourceW = width;
  fSourceH = height;
  // No control shows the size, so no Refresh is needed, but the geometry and the crop in pixels
  // depend on it.
  ReportChanged();
}

void TGeometryBinding::Refresh() {
  if (!fPanel) return;
  const TEditSession* session = Session();
  const IEditState state = session ? session->State() : nullptr;
  const bool editable = Editable();
  const TGeometrySettings stored = StoredSettings();
  {
    TUpdatingGuard guard(fUpdating);
    for (size_t row = 0; row < GeoParams.size(); ++row) {
      fSliders[row]->SetValue(ParamValue(state.get(), WholePhoto, GeoParams[row]));
      fSliders[row]->setEnabled(editable);
    }
  }
  fShapes->SelectOnly(stored.Aspect);
  // Clears the bar first and then sets each mirror by itself, since both can be on at once. The
  // rotate chips stay unlit, as a turn is an action and not a switch.
  fTools->SelectOnly(-1);
  fTools->SetSelected(MirrorHIndex, stored.FlipH);
  fTools->SetSelected(MirrorVIndex, stored.FlipV);
  for (const char* id : {"crop", "perspective"})
    fPanel->Section(dtGeometry, QLatin1String(id))
        ->SetModified(AnyStored(state, SectionKeys(QLatin1String(id))));
}

void TGeometryBinding::ApplySettings(const QString& labelKey, const QStringList& labelArgs,
                                     const TGeometrySettings& settings) {
  // Also guards the Session() call in the next statement, which needs a session.
  if (!Editable()) return;
  Session()->Apply(labelKey, labelArgs, GeometryChanges(settings), QStringLiteral("geometry/crop"));
}

void TGeometryBinding::PickShape(int index) {
  if (!Editable() || fSourceW <= 0 || index < 0 || index >= ShapeCount) return;
  TGeometrySettings settings = StoredSettings();
  settings.Aspect = index;
  int canvasW = 0, canvasH = 0;
  // The crop is measured on the turned canvas: a 6000 by 4000 photo with a quarter turn has a
  // canvas of 4000 by 6000.
  CanvasSize(fSourceW, fSourceH, settings.Rot90, canvasW, canvasH);
  const double ratio = AspectRatioFor(index, canvasW, canvasH);
  // A shape without a positive ratio only stores its index and leaves the crop as it was. The size
  // tests keep the divisions below from dividing by zero.
  if (ratio > 0 && canvasW > 0 && canvasH > 0) {
    const TRectD crop = CropForRatio(fSourceW, fSourceH, settings, ratio);
    settings.HasCrop = true;
    // Sides are stored as fractions of the canvas, so a left side at pixel 600 of 6000 becomes
    // 0.1.
    settings.Crop = Rect(crop.L / canvasW, crop.T / canvasH, crop.R / canvasW, crop.B / canvasH);
  }
  // The shape's name goes into the step already translated, while the label itself is passed as a
  // key.
  ApplySettings(QStringLiteral("develop.edit.cropShape"), {Tr(QLatin1String(ShapeKeys[index]))},
                settings);
}

void TGeometryBinding::PickTool(int index) {
  // The index is checked before it is used on ToolTable.
  if (!Editable() || index < 0 || index >= int(std::size(ToolTable))) return;
  const TTool& tool = ToolTable[index];
  ApplySettings(QLatin1String(tool.LabelKey), {}, tool.Transform(StoredSettings()));
}

void TGeometryBinding::ResetSection(TPanelSection* section) {
  TEditSession* session = Session();
  if (!CanEdit(session)) return;
  const int row = section->Tag();
  const QStringList& keys = SectionKeys(QLatin1String(DevelopSectionDefs[size_t(row)].Id));
  ApplySectionReset(session, row, StoredDeletions(session->State(), keys));
}

IGeometry TGeometryBinding::BuildGeometry(bool wholeCanvas) const {
  if (!Session() || fSourceW <= 0 || fSourceH <= 0) return nullptr;
  return CreateGeometry(fSourceW, fSourceH, ViewSettings(), wholeCanvas);
}

TRectD TGeometryBinding::CropRectPx() const {
  if (fSourceW <= 0 || fSourceH <= 0) return TRectD();
  // Uses the view settings, like BuildGeometry, so the frame fits the picture as drawn.
  return EffectiveCrop(fSourceW, fSourceH, ViewSettings());
}

// The handle is not needed yet, because each CropDrag call brings it along.
void TGeometryBinding::CropBegin(TCropHandle) {
  if (!Editable() || fSourceW < 1 || fSourceH < 1) return;
  // Snapshot for the whole drag; CropDrag takes the turn, the shape and the starting frame from
  // here and not from the state it is changing.
  fDragSettings = StoredSettings();
  fDragStart = EffectiveCrop(fSourceW, fSourceH, fDragSettings);
  fCropDragging = true;
  Session()->BeginGesture(QStringLiteral("develop.edit.crop"), {}, QStringLiteral("geometry/crop"));
}

void TGeometryBinding::CropDrag(TCropHandle handle, double dx, double dy) {
  if (!fCropDragging || !Editable()) return;
  int canvasW = 0, canvasH = 0;
  CanvasSize(fSourceW, fSourceH, fDragSettings.Rot90, canvasW, canvasH);
  const double ratio = AspectRatioFor(fDragSettings.Aspect, canvasW, canvasH);
  // Always computed from the frame at the press, so limits hit on the way do not add up: a call
  // with dx 300 followed by one with dx 100 puts the frame 100 pixels from its start, not 400.
  const TRectD rect =
      DragCrop(fSourceW, fSourceH, fDragSettings, fDragStart, handle, dx, dy, ratio);
  TGeometrySettings settings = fDragSettings;
  // A photo without a crop gets one with its first drag.
  settings.HasCrop = true;
  settings.Crop = Rect(rect.L / canvasW, rect.T / canvasH, rect.R / canvasW, rect.B / canvasH);
  TEditChanges sides;
  // GeometryChanges covers the complete settings, so the other keys are filtered out before the
  // gesture is updated.
  for (const TEditChange& change : GeometryChanges(settings))
    if (IsCropSide(change.Key)) sides.push_back(change);
  Session()->UpdateGesture(sides);
}

void TGeometryBinding::CropEnd() {
  // Does nothing without a drag in progress, for example when CropBegin was refused or the session
  // changed during the press.
  if (!fCropDragging) return;
  // Cleared before the calls below, so a crop event arriving from one of their callbacks finds no
  // drag to continue.
  fCropDragging = false;
  if (TEditSession* session = Session()) session->EndGesture();
  ReportEdited();
  ReportChanged();
}

void TGeometryBinding::ReportEdited() {
  if (OnEdited) OnEdited();
}

void TGeometryBinding::ReportChanged() {
  if (OnChanged) OnChanged();
}
