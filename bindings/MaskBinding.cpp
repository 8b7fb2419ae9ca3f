// The mask binding's panel side: the Masks tab's controls, the refresh from the edit state and the
// steps made from the panel.
#include "bindings/MaskBinding.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

#include "controls/ChipBar.h"
#include "controls/DevelopPanel.h"
#include "controls/KelvoSlider.h"
#include "controls/RowList.h"
#include "core/Localizer.h"
#include "engine/MasksJson.h"

namespace {

constexpr float SliderGap = 4;
constexpr float ChipGap = 8;
constexpr float ListGap = 8;
constexpr int NameWidth = 276;

const QString MasksFocus = QStringLiteral("masks/list");
const QString MasksEditKey = QLatin1String(MasksKey);

// In TTool's order: ToolPicked reads a chip's index as the tool, so the last entry must stay the
// subject tool. ToolHintKeys is read with the same index and needs the same length and order.
const char* const ToolKeys[] = {"develop.mask.tool.linear", "develop.mask.tool.radial",
                                "develop.mask.tool.brush",  "develop.mask.tool.lum",
                                "develop.mask.tool.color",  "develop.mask.tool.subject"};
const char* const ToolHintKeys[] = {
    "develop.mask.tool.linearHint", "develop.mask.tool.radialHint",
    "develop.mask.tool.brushHint",  "develop.mask.tool.lumHint",
    "develop.mask.tool.colorHint",  "develop.mask.tool.subjectHint"};
// In TBrushShape's order, because ShapePicked casts the chip's index to that type.
const char* const ShapeKeys[] = {"develop.mask.shape.circle", "develop.mask.shape.square",
                                 "develop.mask.shape.triangle"};
// In TMode's order. The extra first entry, "new", has no op, so the later modes sit one above
// their op: Subtract is mode 2 and op 1.
const char* const ModeKeys[] = {"develop.mask.mode.new", "develop.mask.mode.add",
                                "develop.mask.mode.sub", "develop.mask.mode.int"};
// Indexed by TMaskOp.
const char* const OpKeys[] = {"develop.mask.mode.add", "develop.mask.mode.sub",
                              "develop.mask.mode.int"};
// Indexed by TMaskKind.
const char* const KindKeys[] = {"develop.mask.kind.linear", "develop.mask.kind.radial",
                                "develop.mask.kind.brush",  "develop.mask.kind.lum",
                                "develop.mask.kind.color",  "develop.mask.kind.subject"};
const char* const ActionKeys[] = {"develop.mask.duplicate", "develop.mask.delete",
                                  "develop.mask.invert"};
// Chip indices of the action bar, in the order of ActionKeys. RefreshControls also uses
// ActionInvert to light that chip.
enum { ActionDuplicate, ActionDelete, ActionInvert };

// The step labels ListWith chooses from. The range label serves five sliders: the two tone limits,
// hue, hue range and minimum saturation.
const QString DensityLabel = QStringLiteral("develop.edit.maskDensity");
const QString FeatherLabel = QStringLiteral("develop.edit.maskFeather");
const QString RangeLabel = QStringLiteral("develop.edit.maskRange");

// The section ids of the Masks tab, in the order of the section table.
const char* const SectionIds[] = {"tools", "list", "components"};
enum { SectionTools, SectionList, SectionComponents };

// Chips of the language keys, with the hints of the hint keys when given.
std::vector<TChipItem> Chips(const char* const* keys, size_t count,
                             const char* const* hintKeys = nullptr) {
  std::vector<TChipItem> chips;
  for (size_t i = 0; i < count; ++i) {
    TChipItem chip;
    chip.Text = Tr(QLatin1String(keys[i]));
    if (hintKeys) chip.Hint = Tr(QLatin1String(hintKeys[i]));
    chips.push_back(chip);
  }
  return chips;
}

// Takes the count from the array's type, so a table that gains a key needs no change at the call.
template <size_t N>
std::vector<TChipItem> Chips(const char* const (&keys)[N]) {
  return Chips(keys, N);
}

// The rounded slider value as a step's label argument.
QString SignedPercent(double value) {
  // With the default rounding mode nearbyint sends halves to the even neighbour, so 2.5 gives "2"
  // and 3.5 gives "4". A positive value gets no plus sign.
  return QString::number(qint64(std::nearbyint(value)));
}

// Decides whether the feather slider is shown for a component. For the other kinds RefreshControls
// hides and disables it.
bool UsesFeather(TMaskKind kind) {
  return kind == mkRadial || kind == mkLuminosity || kind == mkColor;
}

// Commits the name box on Enter (the key goes no further) and when it loses the focus.
class TNameBoxFilter : public QObject {
 public:
  // Built without a QObject parent, so the binding's fNameFilter is its sole owner.
  explicit TNameBoxFilter(std::function<void()> commit) : fCommit(std::move(commit)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        fCommit();
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      // The event itself still goes on to the box, which needs it for its own focus handling.
      // Enter, in contrast, is swallowed above.
      fCommit();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> fCommit;
};

}  // namespace

TMaskBinding::TMaskBinding(TDevelopPanel* panel)
    : fPanel(panel),
      fLink([this](TEditSession&, TEditChangeKind, const QString&) { RefreshControls(); }) {
  // The controls come before the target listener, because TargetChanged refreshes them and
  // RefreshControls uses their pointers without a null check.
  BuildControls();
  fTargetToken =
      fPanel->AddTargetListener([this](TDevelopPanel*, const QString&) { TargetChanged(); });
  RefreshControls();
}

TMaskBinding::~TMaskBinding() {
  // Letting go of the session may move the panel's target; nobody hears of it any more.
  OnEdited = nullptr;
  OnLookChanged = nullptr;
  OnMessage = nullptr;
  SetViewer(nullptr);
  // Done while the controls are still wired and alive, since a change of session ends in
  // RefreshControls, which writes to them.
  SetSession(nullptr);
  // fPanel is a QPointer and turns null when the panel is destroyed. The controls were made with
  // the panel as parent, so their raw pointers must not be touched after that.
  if (!fPanel) return;
  fPanel->RemoveTargetListener(fTargetToken);
  Disconnect();
}

// The controls belong to the panel and outlive the binding. Their callbacks capture this, so each
// one has to be emptied before the binding goes, or a later click would call into freed memory.
void TMaskBinding::Disconnect() {
  for (TPickControl* control : std::initializer_list<TPickControl*>{
           fTools, fShapes, fBrushOpts, fModes, fView, fList, fActions, fComps, fOps, fCompActions})
    control->OnPick = nullptr;
  for (TKelvoSlider* slider : {fDensity, fFeather, fBrushSize, fBrushFeather, fLumLo, fLumHi,
                               fColorHue, fColorRange, fColorSat})
    DisconnectSlider(slider);
  fName->removeEventFilter(fNameFilter.get());
}

void TMaskBinding::BuildControls() {
  TPanelSection* sections[3];
  for (int i = 0; i < 3; ++i) {
    sections[i] = fPanel->Section(dtMasks, QLatin1String(SectionIds[i]));
    sections[i]->Clear();
  }
  const auto addBar = [&](TChipBar*& bar, int section, const char* name, float gap,
                          std::function<void(int)> pick) {
    bar = new TChipBar(fPanel);
    bar->setObjectName(QLatin1String(name));
    bar->OnPick = std::move(pick);
    sections[section]->AddItem(bar, gap);
  };
  const auto addList = [&](TRowList*& list, int section, const char* name,
                           std::function<void(int)> pick) {
    list = new TRowList(fPanel);
    list->setObjectName(QLatin1String(name));
    list->OnPick = std::move(pick);
    sections[section]->AddItem(list, ListGap);
  };

  addBar(fTools, SectionTools, "maskTools", ChipGap, [this](int i) { ToolPicked(i); });
  addBar(fShapes, SectionTools, "brushShapes", SliderGap, [this](int i) { ShapePicked(i); });
  addBar(fBrushOpts, SectionTools, "brushOptions", ChipGap, [this](int) { BrushOptPicked(); });
  AddSlider(fBrushSize, SectionTools, "brushSize", TagBrushSize, 0.5, 40, DefaultBrushSizePct, 0.5,
            1, SliderGap);
  AddSlider(fBrushFeather, SectionTools, "brushFeather", TagBrushFeather, 0, 100,
            DefaultBrushFeatherPct, 1, 0, ChipGap);
  addBar(fModes, SectionTools, "maskModes", ChipGap, [this](int i) { ModePicked(i); });
  addBar(fView, SectionTools, "maskView", SliderGap, [this](int) { ViewPicked(); });

  addList(fList, SectionList, "maskList", [this](int i) { ListPicked(i); });
  fName = new QLineEdit(fPanel);
  fName->setObjectName(QStringLiteral("maskName"));
  fName->resize(NameWidth, fName->sizeHint().height());
  fNameFilter = std::make_unique<TNameBoxFilter>([this] { CommitName(); });
  fName->installEventFilter(fNameFilter.get());
  sections[SectionList]->AddItem(fName, ListGap);
  addBar(fActions, SectionList, "maskActions", ChipGap, [this](int i) { ActionPicked(i); });
  AddSlider(fDensity, SectionList, "maskDensity", TagDensity, 0, 100, 100, 1, 0, SliderGap);

  addList(fComps, SectionComponents, "maskComponents", [this](int i) { CompPicked(i); });
  addBar(fOps, SectionComponents, "maskOps", ChipGap, [this](int i) { OpPicked(i); });
  AddSlider(fFeather, SectionComponents, "maskFeather", TagFeather, 0, 100, 50, 1, 0, SliderGap);
  AddSlider(fLumLo, SectionComponents, "lumFrom", TagLumLo, 0, 100, 0, 1, 0, SliderGap);
  AddSlider(fLumHi, SectionComponents, "lumTo", TagLumHi, 0, 100, 100, 1, 0, ChipGap);
  AddSlider(fColorHue, SectionComponents, "colorHue", TagHue, 0, 359, 0, 1, 0, SliderGap);
  fColorHue->SetTrackStops(
      {0xFFE04848, 0xFFE0E048, 0xFF48E048, 0xFF48E0E0, 0xFF4848E0, 0xFFE048E0});
  AddSlider(fColorRange, SectionComponents, "colorRange", TagRange, 1, 90, 20, 1, 0, SliderGap);
  AddSlider(fColorSat, SectionComponents, "colorSat", TagSat, 0, 60, 12, 1, 0, ChipGap);
  addBar(fCompActions, SectionComponents, "componentActions", SliderGap,
         [this](int) { CompActionPicked(); });
  // Has to come last: it fills the chips and captions of every control made above and then
  // refreshes them all.
  ApplyLanguage();
}

void TMaskBinding::AddSlider(TKelvoSlider*& slider, int sectionIndex, const char* name, int tag,
                             double min, double max, double defaultValue, double step, int decimals,
                             float gap) {
  slider = new TKelvoSlider(fPanel);
  slider->setObjectName(QLatin1String(name));
  slider->SetRange(min, max, defaultValue, step, decimals);
  // Each callback keeps this pointer and the tag by value. The three handlers can thus serve all
  // the sliders, telling them apart by the tag alone.
  TKelvoSlider* s = slider;
  slider->OnBeginDrag = [this, s, tag] { SliderBeginDrag(tag, s->Value()); };
  slider->OnChange = [this, s, tag] { SliderChange(tag, s->Value()); };
  slider->OnEndDrag = [this, s, tag] { SliderEndDrag(tag, s->Value()); };
  fPanel->Section(dtMasks, QLatin1String(SectionIds[sectionIndex]))->AddItem(slider, gap);
}

void TMaskBinding::ApplyLanguage() {
  if (!fPanel) return;
  const char* const eraser[] = {"develop.mask.brush.erase"};
  const char* const eraserHint[] = {"develop.mask.brush.eraseHint"};
  const char* const show[] = {"develop.mask.show"};
  const char* const showHint[] = {"develop.mask.showHint"};
  const char* const removeComponent[] = {"develop.mask.removeComponent"};
  fTools->SetItems(Chips(ToolKeys, std::size(ToolKeys), ToolHintKeys));
  fShapes->SetItems(Chips(ShapeKeys));
  fBrushOpts->SetItems(Chips(eraser, 1, eraserHint));
  fModes->SetItems(Chips(ModeKeys));
  fView->SetItems(Chips(show, 1, showHint));
  fActions->SetItems(Chips(ActionKeys));
  fOps->SetItems(Chips(OpKeys));
  fCompActions->SetItems(Chips(removeComponent));
  fName->setPlaceholderText(Tr(QStringLiteral("develop.mask.namePrompt")));
  const std::pair<TKelvoSlider*, const char*> captions[] = {
      {fBrushSize, "develop.mask.brush.size"}, {fBrushFeather, "develop.mask.brush.feather"},
      {fDensity, "develop.mask.density"},      {fFeather, "develop.mask.feather"},
      {fLumLo, "develop.mask.lum.from"},       {fLumHi, "develop.mask.lum.to"},
      {fColorHue, "develop.mask.color.hue"},   {fColorRange, "develop.mask.color.range"},
      {fColorSat, "develop.mask.color.sat"},
  };
  for (const auto& [slider, key] : captions)
    slider->SetCaption(Tr(QLatin1String(key)));
  // The default mask names, the component rows and the texts for empty lists are translated inside
  // the refresh, so a change of language needs it as well as the captions above.
  RefreshControls();
}

void TMaskBinding::SetSession(TEditSession* session) {
  if (session == Session()) return;
  // The drag and the brush continuation name a mask by id and a component by index. In another
  // session's list these could point at something else, so they are dropped before the link moves.
  fSliderDragging = false;
  fDrag = TDrag();
  fArmed = -1;
  fMode = ModeNew;
  fBrushMaskId = 0;
  fBrushComp = -1;
  fHoverValid = false;
  fLink.Set(session);
  RefreshControls();
}

TEditChange TMaskBinding::MasksChange(const TMasks& masks) {
  return masks.empty() ? TEditChange::Delete(MasksEditKey)
                       : TEditChange::Json(MasksEditKey, MasksToJson(masks));
}

// Returns 0 when the target is not a mask or the panel is gone. It does not check that the id is
// listed; SelectedIndex does, and the editing steps therefore start from that one.
int TMaskBinding::SelectedId() const {
  int id = 0;
  if (!fPanel || !MaskIdOfTarget(fPanel->Target(), id)) return 0;
  return id;
}

int TMaskBinding::SelectedIndex() const {
  const int id = SelectedId();
  return id > 0 ? FindMask(fMasks, id) : -1;
}

int TMaskBinding::ShowMaskId() const {
  return fShowMask && SelectedIndex() >= 0 ? SelectedId() : 0;
}

// The default name is made from the id at display time and never stored, so an unnamed mask
// follows the language and its Name stays empty.
QString TMaskBinding::MaskName(const TMask& mask) const {
  if (!mask.Name.isEmpty()) return mask.Name;
  return TrFmt(QStringLiteral("develop.target.defaultMaskName"), {mask.Id});
}

QStringList TMaskBinding::KeysOfMask(int id) const {
  QStringList keys;
  const TEditSession* session = Session();
  if (!session) return keys;
  // The closing dot keeps ids apart: without it the prefix of mask 1 would also match the keys of
  // mask 12.
  const QString prefix = MaskTargetKey(id) + u'.';
  for (const QString& key : session->State()->Keys())
    if (key.startsWith(prefix)) keys.append(key);
  return keys;
}

void TMaskBinding::Notify(bool edited) {
  if (edited && OnEdited) OnEdited();
  if (OnLookChanged) OnLookChanged();
}

void TMaskBinding::RefreshControls() {
  // Stops re-entry. SetMasks below can move the target, whose listener calls back into this
  // method; the inner call returns here and the outer pass goes on with the new selection.
  if (fRefreshing || !fPanel) return;
  {
    TUpdatingGuard refreshing(fRefreshing);
    // While this is set, SliderChange and CommitName return at once, so values written to the
    // controls here are not taken for the user's edits.
    TUpdatingGuard updating(fUpdating);
    const TEditSession* session = Session();
    // Read again only when the text changed: a growing brush stroke keeps fMasks in step itself.
    const QString text = session ? session->State()->Text(MasksEditKey, QString()) : QString();
    // The cheap tests come first, since a list with brush strokes can be long. A different length
    // proves a change, and a shared buffer proves there is none, as QString copies share their
    // data. Only otherwise are the characters compared.
    if (text.size() != fMasksText.size() ||
        (text.constData() != fMasksText.constData() && text != fMasksText)) {
      fMasks = MasksFromJson(text);
      fMasksText = text;
    }
    std::vector<TMaskInfo> infos;
    for (const TMask& mask : fMasks)
      infos.push_back({mask.Id, mask.Name});
    // A target that names a mask no longer listed falls back to the whole photo here, and the
    // target listeners (this binding's too) run before the selection below is read.
    fPanel->SetMasks(std::move(infos));
    const bool enabled = Editable();
    const int selected = SelectedIndex();

    QStringList names;
    for (const TMask& mask : fMasks)
      names.append(MaskName(mask));
    fList->SetItems(names, selected, Tr(QStringLiteral("develop.mask.empty")));

    fTools->SelectOnly(fArmed);
    fShapes->SelectOnly(fBrushShape);
    fBrushOpts->SetSelected(0, fBrushErase);
    fBrushSize->SetValue(fBrushSizePct);
    fBrushFeather->SetValue(fBrushFeatherPct);
    fModes->SelectOnly(fMode);
    fView->SetSelected(0, fShowMask);
    // Duplicate and Delete act as plain buttons and never stay lit. Invert is lit again below when
    // the selected mask is inverted.
    fActions->SelectOnly(-1);

    if (selected < 0) {
      if (!fName->text().isEmpty()) fName->clear();
      fDensity->SetValue(100);
      fComps->SetItems({}, -1, Tr(QStringLiteral("develop.mask.noSelection")));
      fOps->SelectOnly(-1);
      fFeather->SetValue(50);
      for (TKelvoSlider* slider : {fFeather, fLumLo, fLumHi})
        slider->setEnabled(false);
      for (TKelvoSlider* slider : {fLumLo, fLumHi, fColorHue, fColorRange, fColorSat, fFeather})
        slider->setVisible(false);
    } else {
      const TMask& mask = fMasks[size_t(selected)];
      // setText moves the cursor to the end and clears the box's undo history, so a text that
      // already matches is left alone. An unnamed mask leaves the box empty, with the placeholder
      // showing.
      if (fName->text() != mask.Name) fName->setText(mask.Name);
      fActions->SetSelected(ActionInvert, mask.Invert);
      fDensity->SetValue(mask.Density * 100);
      const int count = int(mask.Components.size());
      // The list may have shrunk since the index was set: index 2 with two components left becomes
      // 1. The inner max keeps the upper bound at 0 for a mask without components, because
      // std::clamp needs its low bound not to exceed its high one.
      fCompIndex = std::clamp(fCompIndex, 0, std::max(0, count - 1));
      QStringList rows;
      for (int i = 0; i < count; ++i) {
        const TMaskComponent& c = mask.Components[size_t(i)];
        QString row = Tr(QLatin1String(KindKeys[c.Kind]));
        // The first component has nothing before it to combine with, so its row shows the kind
        // alone.
        if (i > 0) row += QStringLiteral(" - ") + Tr(QLatin1String(OpKeys[c.Op]));
        rows.append(row);
      }
      fComps->SetItems(rows, fCompIndex, QString());
      if (count > 0) {
        const TMaskComponent& c = mask.Components[size_t(fCompIndex)];
        fOps->SelectOnly(c.Op);
        const bool feather = UsesFeather(c.Kind);
        if (feather) fFeather->SetValue(c.Feather * 100);
        fFeather->setEnabled(feather && enabled);
        fFeather->setVisible(feather);
        // The same component fields mean different things by kind. For luminosity X1 and X2 are
        // tone limits from 0 to 1, so 0.25 shows as 25. For colour X1 is the hue and X2 its range,
        // both shown as stored, and Y1 is the minimum saturation from 0 to 1. ListWith does the
        // reverse conversion.
        const bool lum = c.Kind == mkLuminosity, color = c.Kind == mkColor;
        if (lum) {
          fLumLo->SetValue(c.X1 * 100);
          fLumHi->SetValue(c.X2 * 100);
        }
        if (color) {
          fColorHue->SetValue(c.X1);
          fColorRange->SetValue(c.X2);
          fColorSat->SetValue(c.Y1 * 100);
        }
        for (TKelvoSlider* slider : {fLumLo, fLumHi}) {
          slider->setVisible(lum);
          slider->setEnabled(lum && enabled);
        }
        for (TKelvoSlider* slider : {fColorHue, fColorRange, fColorSat}) {
          slider->setVisible(color);
          slider->setEnabled(color && enabled);
        }
      }
    }
    fName->setEnabled(enabled && selected >= 0);
    fDensity->setEnabled(enabled && selected >= 0);
  }
  // Sliders may have been shown or hidden above, so the section has to be laid out again.
  fPanel->Section(dtMasks, QStringLiteral("components"))->Relayout();
  UpdateOverlay();
}

void TMaskBinding::TargetChanged() {
  // The old index belonged to another mask's components. When this runs inside a refresh, the call
  // below returns at once, but the outer pass still picks up the 0 set here.
  fCompIndex = 0;
  RefreshControls();
  Notify(false);
}

// Callers check Editable() first, as the session is used here without a null check. Everything
// passed in changes goes into a single step.
void TMaskBinding::ApplyMasks(const QString& labelKey, const QStringList& args,
                              const TEditChanges& changes) {
  Session()->Apply(labelKey, args, changes, MasksFocus);
}

void TMaskBinding::SelectMask(int id) {
  if (fPanel) fPanel->SetTarget(MaskTargetKey(id));
}

void TMaskBinding::ToolPicked(int index) {
  if (!Editable() || index < 0 || index >= int(std::size(ToolKeys))) return;
  // Any pick ends the brush continuation, even a pick of the brush itself.
  fBrushMaskId = 0;
  fBrushComp = -1;
  if (index == ToolSubject) {
    fArmed = -1;
    fTools->SelectOnly(fArmed);
    CreateSubject();
  } else {
    // Picking the armed tool again disarms it: with tool 2 armed, a pick of 2 gives -1 and a pick
    // of 1 gives 1.
    fArmed = fArmed == index ? -1 : index;
    fTools->SelectOnly(fArmed);
  }
  RepaintOverlay();
}

void TMaskBinding::ShapePicked(int index) {
  if (index < 0 || index > bsTriangle) return;
  fBrushShape = TBrushShape(index);
  fShapes->SelectOnly(index);
  RepaintOverlay();
}

void TMaskBinding::BrushOptPicked() {
  fBrushErase = !fBrushErase;
  fBrushOpts->SetSelected(0, fBrushErase);
}

void TMaskBinding::ModePicked(int index) {
  if (index < 0 || index > ModeIntersect) return;
  fMode = index;
  fModes->SelectOnly(index);
}

void TMaskBinding::ViewPicked() {
  fShowMask = !fShowMask;
  fView->SetSelected(0, fShowMask);
  Notify(false);
}

void TMaskBinding::ListPicked(int index) {
  if (index < 0 || index >= int(fMasks.size()) || !fPanel) return;
  fCompIndex = 0;
  const QString target = MaskTargetKey(fMasks[size_t(index)].Id);
  // When the target moves, TargetChanged does the refresh. When the mask is already the target, it
  // is done here, so that its first component shows as the chosen one.
  if (fPanel->Target() == target)
    RefreshControls();
  else
    fPanel->SetTarget(target);
}

void TMaskBinding::CompPicked(int index) {
  // Stored unchecked: with a mask selected, the refresh clamps it to that mask's components.
  fCompIndex = index;
  RefreshControls();
}

void TMaskBinding::ActionPicked(int index) {
  const int selected = SelectedIndex();
  if (selected < 0 || !Editable()) return;
  const int id = fMasks[size_t(selected)].Id;
  switch (index) {
    case ActionDuplicate:
      DuplicateMask(id);
      break;
    case ActionDelete:
      DeleteMask(id);
      break;
    case ActionInvert: {
      // The panel's steps edit a copy. fMasks mirrors the session's text and is replaced by
      // RefreshControls when that text changes, so changing it directly would leave it out of step
      // with fMasksText.
      TMasks list = fMasks;
      TMask& mask = list[size_t(selected)];
      mask.Invert = !mask.Invert;
      ApplyMasks(QStringLiteral("develop.edit.maskInvert"), {MaskName(mask)}, {MasksChange(list)});
      break;
    }
    default:
      break;
  }
}

void TMaskBinding::DeleteMask(int id) {
  const int index = FindMask(fMasks, id);
  if (index < 0 || !Editable()) return;
  TMasks list = fMasks;
  // A copy, not a reference: after the erase the same position would hold the next mask, and the
  // label needs the deleted one's name.
  const TMask deleted = list[size_t(index)];
  list.erase(list.begin() + index);
  TEditChanges changes{MasksChange(list)};
  // The mask's own adjustments go in the same step as the list entry. Keys left behind would
  // belong to no mask, and a later mask given the same id would take them over.
  for (const QString& key : KeysOfMask(id))
    changes.push_back(TEditChange::Delete(key));
  ApplyMasks(QStringLiteral("develop.edit.maskDelete"), {MaskName(deleted)}, changes);
}

void TMaskBinding::DuplicateMask(int id) {
  const int index = FindMask(fMasks, id);
  if (index < 0 || int(fMasks.size()) >= MaxMasks || !Editable()) return;
  // Refers into fMasks, which the refresh set off by the step can replace, so it must not be used
  // after ApplyMasks.
  const TMask& source = fMasks[size_t(index)];
  TMask copy = source;
  copy.Id = NextMaskId(fMasks);
  // "Sky" becomes "Sky 2". An unnamed mask stays unnamed, since its default name already differs
  // through the new id.
  if (!copy.Name.isEmpty()) copy.Name += QStringLiteral(" 2");
  TMasks list = fMasks;
  list.push_back(copy);
  TEditChanges changes{MasksChange(list)};
  const QString oldPrefix = MaskTargetKey(id) + u'.';
  const QString newPrefix = MaskTargetKey(copy.Id) + u'.';
  const IEditState& state = Session()->State();
  for (const QString& key : KeysOfMask(id)) {
    // Swaps the prefix and keeps the rest: a key under mask 1 becomes the same key under the
    // copy's id.
    const QString newKey = newPrefix + key.mid(oldPrefix.size());
    TEditValue value;
    state->ValueOf(key, value);
    // A text stays a text: stored as JSON, a text such as "5" would come back as a number.
    if (value.Kind == evNumber)
      changes.push_back(TEditChange::Number(newKey, value.Num));
    else if (value.Kind == evText)
      changes.push_back(TEditChange::Text(newKey, value.Text));
    else
      changes.push_back(TEditChange::Json(newKey, value.Text));
  }
  const QString name = MaskName(source);
  ApplyMasks(QStringLiteral("develop.edit.maskDuplicate"), {name}, changes);
  // Only after the step, when the copy is in the list: a target whose mask is not listed falls
  // back to the whole photo in RefreshControls.
  SelectMask(copy.Id);
}

void TMaskBinding::OpPicked(int index) {
  const int selected = SelectedIndex();
  if (selected >= 0 && Editable() && fCompIndex > 0 && index >= 0 && index < MaskOpCount &&
      fCompIndex < int(fMasks[size_t(selected)].Components.size())) {
    TMasks list = fMasks;
    TMask& mask = list[size_t(selected)];
    mask.Components[size_t(fCompIndex)].Op = TMaskOp(index);
    // A step that goes through reaches the controls by way of the session link. A refused one
    // falls through to the refresh below, which puts the stored op back on the chips.
    if (Session()->Apply(QStringLiteral("develop.edit.maskOp"), {MaskName(mask)},
                         {MasksChange(list)}, MasksFocus))
      return;
  }
  // The first component's op cannot change: the chips show it again.
  RefreshControls();
}

void TMaskBinding::CompActionPicked() {
  const int selected = SelectedIndex();
  if (selected < 0 || !Editable()) return;
  const TMask& current = fMasks[size_t(selected)];
  // A mask does not stay without components: removing the last one deletes the whole mask together
  // with its own keys.
  if (current.Components.size() <= 1) {
    DeleteMask(current.Id);
    return;
  }
  if (fCompIndex < 0 || fCompIndex >= int(current.Components.size())) return;
  TMasks list = fMasks;
  TMask& mask = list[size_t(selected)];
  mask.Components.erase(mask.Components.begin() + fCompIndex);
  // Moves the choice to the component before the removed one, so 2 becomes 1 and 0 stays 0. It is
  // set before the step because the refresh that follows reads it.
  fCompIndex = std::max(0, fCompIndex - 1);
  ApplyMasks(QStringLiteral("develop.edit.maskRemoveComponent"), {MaskName(mask)},
             {MasksChange(list)});
}

void TMaskBinding::CommitName() {
  const int selected = SelectedIndex();
  // A refresh can take the focus from the box, for instance by disabling it, and the filter then
  // calls this halfway through. fUpdating keeps that from making a step.
  if (fUpdating || selected < 0 || !Editable()) return;
  const QString name = fName->text().trimmed();
  // The filter commits on every loss of focus, so leaving the box with the name unchanged must not
  // make a step.
  if (name == fMasks[size_t(selected)].Name) return;
  TMasks list = fMasks;
  TMask& mask = list[size_t(selected)];
  mask.Name = name;
  // The label carries the new name, or the default one when the box was cleared.
  ApplyMasks(QStringLiteral("develop.edit.maskRename"), {MaskName(mask)}, {MasksChange(list)});
}

// Returns a copy of the list with the one field of the tag changed, and picks the step's label.
// With no mask selected the list comes back unchanged and the label empty.
TMasks TMaskBinding::ListWith(int tag, double value, QString& labelKey) const {
  TMasks list = fMasks;
  labelKey.clear();
  const int selected = SelectedIndex();
  if (selected < 0) return list;
  TMask& mask = list[size_t(selected)];
  labelKey = tag == TagDensity ? DensityLabel : tag == TagFeather ? FeatherLabel : RangeLabel;
  if (tag == TagDensity) {
    mask.Density = std::clamp(value / 100, 0.0, 1.0);
    return list;
  }
  if (fCompIndex < 0 || fCompIndex >= int(mask.Components.size())) return list;
  TMaskComponent& c = mask.Components[size_t(fCompIndex)];
  switch (tag) {
    case TagFeather:
      c.Feather = std::clamp(value / 100, 0.0, 1.0);
      break;
    case TagLumLo:
      // The two tone limits cannot cross: with X2 at 0.4, a lower limit of 70 is stored as 0.4.
      // The upper limit is held at X1 in the same way.
      c.X1 = std::min(value / 100, c.X2);
      break;
    case TagLumHi:
      c.X2 = std::max(value / 100, c.X1);
      break;
    case TagHue:
      c.X1 = std::clamp(value, 0.0, 359.0);
      break;
    case TagRange:
      c.X2 = std::clamp(value, 1.0, 120.0);
      break;
    case TagSat:
      c.Y1 = std::clamp(value / 100, 0.0, 1.0);
      break;
    default:
      break;
  }
  return list;
}

void TMaskBinding::SliderBeginDrag(int tag, double value) {
  if (tag == TagBrushSize || tag == TagBrushFeather) return;
  if (!Editable() || SelectedIndex() < 0) return;
  QString labelKey;
  // Called for the label alone; the returned list is dropped, as the gesture gets its first change
  // from SliderChange.
  ListWith(tag, value, labelKey);
  // From here until SliderEndDrag, SliderChange sends its lists into the open gesture instead of
  // making a step for each value.
  fSliderDragging = true;
  Session()->BeginGesture(labelKey, {SignedPercent(value)}, MasksFocus);
}

void TMaskBinding::SliderChange(int tag, double value) {
  if (fUpdating) return;
  // The brush settings are not part of the edit state: they are kept in the binding, open no
  // gesture and need neither a session nor a selected mask.
  if (tag == TagBrushSize || tag == TagBrushFeather) {
    (tag == TagBrushSize ? fBrushSizePct : fBrushFeatherPct) = value;
    RepaintOverlay();
    return;
  }
  if (!Editable() || SelectedIndex() < 0) return;
  QString labelKey;
  const TMasks list = ListWith(tag, value, labelKey);
  if (fSliderDragging) {
    Session()->UpdateGesture({MasksChange(list)});
    return;
  }
  // A change outside a drag is a step of its own. The last argument joins the label key and the
  // mask's id, such as "masks.develop.edit.maskDensity3" for the density of mask 3, so the sliders
  // that share the range label share it too.
  Session()->Apply(labelKey, {SignedPercent(value)}, {MasksChange(list)}, MasksFocus,
                   QStringLiteral("masks.") + labelKey + QString::number(SelectedId()));
}

void TMaskBinding::SliderEndDrag(int tag, double value) {
  // A drag that SliderBeginDrag turned down never set the flag, so its end closes no gesture and
  // notifies nobody.
  if (tag == TagBrushSize || tag == TagBrushFeather || !fSliderDragging) return;
  fSliderDragging = false;
  if (TEditSession* session = Session()) {
    // The gesture was opened with the value at the press; its label now gets the value at the
    // release.
    session->SetGestureLabel({SignedPercent(value)});
    session->EndGesture();
  }
  Notify(true);
}
