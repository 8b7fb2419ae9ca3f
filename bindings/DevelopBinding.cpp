/*
 * Binds the rows of BaseParams, and a separate kelvin and tint pair, to the keys of the current
 * target, and turns an edit state into the look used for drawing. Session changes arrive in
 * SessionChanged, which refreshes the controls before it tells the owner; a change of target only
 * refreshes. A new session or a new as-shot white balance reports the look but no edit. Which
 * sections are switched off is read from the panel whenever a look is built.
 */
#include "bindings/DevelopBinding.h"

#include <algorithm>

#include "controls/DevelopPanel.h"
#include "controls/KelvoSlider.h"
#include "engine/MaskedLook.h"

namespace {

constexpr float SliderGap = 4;
constexpr double WholeStep = 1;
constexpr quint32 Blue = 0xFF4A90D9, Amber = 0xFFF2A93B, Green = 0xFF4FB26B, Magenta = 0xFFC251B8;

const QString WholePhoto = QStringLiteral("g");
// These two keys carry the whole photo's prefix and have no mask version, so they count for a
// section only while the whole photo is the target.
const QString KelvinKey = QStringLiteral("g.wbKelvin");
const QString TintKey = QStringLiteral("g.wbTint");
const QString TemperatureLabel = QStringLiteral("develop.param.temperature");
const QString TintLabel = QStringLiteral("develop.param.tint");

// The Base-tab sections this binding fills ("presence" is the detail binding's).
const char* const ParamSectionIds[] = {"wb", "tone", "color", "filter", "grain"};

}  // namespace

TDevelopBinding::TDevelopBinding(TDevelopPanel* panel)
    : fPanel(panel), fLink([this](TEditSession&, TEditChangeKind kind, const QString& focus) {
        SessionChanged(kind, focus);
      }) {
  // Refresh needs the kelvin pair and every row slider, so the controls are built before anything
  // can call it.
  BuildControls();
  fTargetToken = fPanel->AddTargetListener([this](TDevelopPanel*, const QString&) { Refresh(); });
  Refresh();
}

TDevelopBinding::~TDevelopBinding() {
  // Dropping a session that is set still calls OnLookChanged, so the owner's callback must be
  // valid at this point.
  SetSession(nullptr);
  if (!fPanel) return;
  fPanel->RemoveTargetListener(fTargetToken);
  for (const char* id : ParamSectionIds)
    DetachSection(fPanel->Section(dtBase, QLatin1String(id)));
  for (TKelvoSlider* slider : fSliders)
    DisconnectSlider(slider);
  DisconnectSlider(fKelvin);
  DisconnectSlider(fKelvinTint);
}

void TDevelopBinding::BuildControls() {
  for (const char* id : ParamSectionIds) {
    TPanelSection* section = fPanel->Section(dtBase, QLatin1String(id));
    section->Clear();
    section->OnReset = [this](TPanelSection* sender) { ResetSection(sender); };
    // An eye click makes no session change here, so it reports the look alone and not an edit.
    section->OnEffectChanged = [this](TPanelSection*) { ReportLook(); };
  }
  TPanelSection* wb = fPanel->Section(dtBase, QStringLiteral("wb"));
  fKelvin = new TKelvoSlider(fPanel);
  fKelvin->setObjectName(QStringLiteral("wbKelvin"));
  // On a log scale equal ratios take equal lengths of track: 2000 to 4000 is as long as 4000 to
  // 8000.
  fKelvin->SetLogScale(true);
  fKelvin->SetTrackGradient(Blue, Amber);
  fKelvinTint = new TKelvoSlider(fPanel);
  fKelvinTint->setObjectName(QStringLiteral("wbTint"));
  fKelvinTint->SetTrackGradient(Green, Magenta);
  for (const bool tint : {false, true}) {
    TKelvoSlider* slider = tint ? fKelvinTint : fKelvin;
    // The as-shot value is the slider's default, so SetWhiteBalance has to set the range again
    // when that value changes.
    slider->SetRange(tint ? TintMin : KelvinMin, tint ? TintMax : KelvinMax,
                     tint ? fWhiteBalance.ShotTint : fWhiteBalance.ShotKelvin, WholeStep, 0);
    ConnectSlider(
        slider, fLink, fSteps, fUpdating, [this, tint] { return KelvinEdit(tint); },
        [this] { ReportEdited(); });
    wb->AddItem(slider, SliderGap);
  }
  for (size_t row = 0; row < BaseParams.size(); ++row) {
    const TEditParamDef& def = BaseParams[row];
    TKelvoSlider* slider = MakeParamSlider(fPanel, def);
    ConnectSlider(
        slider, fLink, fSteps, fUpdating, [this, row] { return RowEdit(int(row)); },
        [this] { ReportEdited(); });
    fPanel->Section(dtBase, QLatin1String(def.SectionId))->AddItem(slider, SliderGap);
    fSliders.push_back(slider);
  }
  ApplyLanguage();
}

void TDevelopBinding::ApplyLanguage() {
  for (size_t row = 0; row < BaseParams.size(); ++row)
    fSliders[row]->SetCaption(Tr(ParamLabelKey(QLatin1String(BaseParams[row].Name))));
  fKelvin->SetCaption(Tr(TemperatureLabel));
  fKelvinTint->SetCaption(Tr(TintLabel));
}

// Falls back to the whole photo once the panel is gone.
QString TDevelopBinding::Target() const {
  return DevelopTargetFor(dtBase, fPanel ? fPanel->Target() : WholePhoto);
}

TSliderEdit TDevelopBinding::RowEdit(int row) const {
  return ParamSliderEdit(Target(), BaseParams[size_t(row)], dtBase);
}

// Reads fWhiteBalance on each call, so sliders connected at construction can still get an as-shot
// value that was set later.
TSliderEdit TDevelopBinding::KelvinEdit(bool tint) const {
  const QString& key = tint ? TintKey : KelvinKey;
  return {key,
          tint ? fWhiteBalance.ShotTint : fWhiteBalance.ShotKelvin,
          tint ? TintLabel : TemperatureLabel,
          QStringLiteral("base/wb"),
          key,
          [](double value) { return SignedText(value, 0); }};
}

void TDevelopBinding::SetSession(TEditSession* session) {
  // Has to be worked out before fLink.Set, after which Session() is already the new one.
  const bool alike = ShowAlike(Session(), session);
  if (!fLink.Set(session)) return;
  fSteps.Reset();
  // Photos flipped through unedited show the same values: a photo switch binds only changes.
  if (!alike) Refresh();
  // Reported even when the controls were left alone, because the look must now come from the new
  // session's state.
  ReportLook();
}

void TDevelopBinding::SetWhiteBalance(const TWhiteBalanceInfo& info) {
  if (info.FromCamera == fWhiteBalance.FromCamera && info.ShotKelvin == fWhiteBalance.ShotKelvin &&
      info.ShotTint == fWhiteBalance.ShotTint)
    return;
  // Stored before Refresh, which uses these values wherever the state has no kelvin or tint key.
  fWhiteBalance = info;
  {
    TUpdatingGuard guard(fUpdating);
    fKelvin->SetRange(KelvinMin, KelvinMax, info.ShotKelvin, WholeStep, 0);
    fKelvinTint->SetRange(TintMin, TintMax, info.ShotTint, WholeStep, 0);
  }
  // A photo without a stored kelvin shows the as-shot one: if that goes from 5500 to 4800, the
  // slider must move to 4800, while a stored 6000 stays.
  Refresh();
  ReportLook();
}

void TDevelopBinding::Refresh() {
  if (!fPanel) return;
  const TEditSession* session = Session();
  const IEditState state = session ? session->State() : nullptr;
  const QString target = Target();
  const bool whole = target == WholePhoto;
  const bool editable = CanEdit(session);
  {
    TUpdatingGuard guard(fUpdating);
    fKelvin->setVisible(whole);
    fKelvinTint->setVisible(whole);
    // Relies on the first two rows of BaseParams being the relative white-balance pair; reordering
    // that table would hide the wrong sliders.
    fSliders[0]->setVisible(!whole);
    fSliders[1]->setVisible(!whole);
    // The pair keeps the whole photo's values even while it is hidden for a mask.
    fKelvin->SetValue(state ? state->Num(KelvinKey, fWhiteBalance.ShotKelvin)
                            : fWhiteBalance.ShotKelvin);
    fKelvinTint->SetValue(state ? state->Num(TintKey, fWhiteBalance.ShotTint)
                                : fWhiteBalance.ShotTint);
    for (size_t row = 0; row < BaseParams.size(); ++row)
      fSliders[row]->SetValue(ParamValue(state.get(), target, BaseParams[row]));
    fKelvin->setEnabled(editable);
    fKelvinTint->setEnabled(editable);
    for (TKelvoSlider* slider : fSliders)
      slider->setEnabled(editable);
  }
  // Two sliders may just have been swapped for two others, so the section has to be laid out
  // again.
  fPanel->Section(dtBase, QStringLiteral("wb"))->Relayout();
  for (const char* id : ParamSectionIds) {
    QStringList keys;
    for (const TEditParamDef& def : BaseParams)
      if (qstrcmp(def.SectionId, id) == 0) keys.append(ParamKey(target, QLatin1String(def.Name)));
    // BaseParams does not hold these keys; without them a photo with only its kelvin changed would
    // show the section as unmodified.
    if (whole && qstrcmp(id, "wb") == 0) keys << KelvinKey << TintKey;
    fPanel->Section(dtBase, QLatin1String(id))->SetModified(AnyStored(state, keys));
  }
}

void TDevelopBinding::ResetSection(TPanelSection* section) {
  TEditSession* session = Session();
  // CanEdit has to refuse a null session, since State() is called on it below.
  if (!CanEdit(session)) return;
  const int row = section->Tag();
  const QString id = QLatin1String(DevelopSectionDefs[size_t(row)].Id);
  const QString target = Target();
  QStringList keys;
  for (const TEditParamDef& def : BaseParams)
    if (id == QLatin1String(def.SectionId)) keys.append(ParamKey(target, QLatin1String(def.Name)));
  // Has to match the keys gathered in Refresh, so that a reset covers exactly what marks the
  // section as modified.
  if (target == WholePhoto && id == QLatin1String("wb")) keys << KelvinKey << TintKey;
  ApplySectionReset(session, row, StoredDeletions(session->State(), keys));
}

QStringList TDevelopBinding::DisabledSections() const {
  QStringList disabled;
  if (!fPanel) return disabled;
  const auto add = [&](TDevelopTab tab, const char* id) {
    const TPanelSection* section = fPanel->Section(tab, QLatin1String(id));
    // A section the panel does not have counts as switched on.
    if (section && !section->EffectOn()) disabled.append(QLatin1String(id));
  };
  for (const char* id : ParamSectionIds)
    add(dtBase, id);
  // Other bindings may fill these sections, but their eyes act on the look built here. The eye of
  // "presence" is handled by TDetailBinding::BuildSettings instead.
  add(dtCurve, "curve");
  add(dtColor, "grading");
  add(dtColor, "mixer");
  return disabled;
}

IDevelopLook TDevelopBinding::BuildLook(int nativeWidth, int nativeHeight, int showMaskId) const {
  const TEditSession* session = Session();
  if (!session) return nullptr;
  return CreateLookWithMasks(session->State(), DisabledSections(), nativeWidth, nativeHeight,
                             fWhiteBalance, showMaskId);
}

IDevelopLook TDevelopBinding::BuildLookFor(const IEditState& state, int nativeWidth,
                                           int nativeHeight) const {
  // Takes the state from the caller and names no mask to tint, so the result does not depend on
  // the current session's edits.
  return CreateLookWithMasks(state, DisabledSections(), nativeWidth, nativeHeight, fWhiteBalance);
}

void TDevelopBinding::SessionChanged(TEditChangeKind kind, const QString& focus) {
  Refresh();
  // Only undo and redo move the panel, since they can change something the user is not looking at;
  // other steps leave the view in place. The panel is tested because it may be gone before the
  // binding.
  if ((kind == ckUndo || kind == ckRedo) && fPanel) fPanel->FocusTo(focus);
  ReportEdited();
  ReportLook();
}

void TDevelopBinding::ReportEdited() {
  if (OnEdited) OnEdited();
}

void TDevelopBinding::ReportLook() {
  if (OnLookChanged) OnLookChanged();
}
