/*
 * Ties a table of parameter rows to sliders, so one row number finds both a definition and its
 * entry in fSliders. ConnectSlider is given the session link and RowEdit for the way from slider
 * to session; the link's listener brings each change back by running Refresh and then ReportLook.
 * A new target only refreshes, and a click on a section's eye only reports. BuildSettings reads
 * the session and the eyes at the moment it is called, so nothing here keeps a copy of the
 * settings.
 */
#include "bindings/DetailBinding.h"

#include "controls/ChipBar.h"
#include "controls/DevelopPanel.h"
#include "controls/KelvoSlider.h"

namespace {

constexpr float SliderGap = 4;
constexpr float ChipGap = 8;
constexpr int RowCount = int(DetailParams.size() + PresenceParams.size());

// Used as the target of every key in this binding, so a targeted mask never changes which values
// are read or written.
const QString WholePhoto = QStringLiteral("g");

// The sections this binding fills, in the order of its disabled list.
const std::pair<TDevelopTab, const char*> Sections[] = {
    {dtDetail, "sharpen"}, {dtDetail, "noise"}, {dtBase, "presence"}};

// Rows 0 to 4 are the detail rows, 5 to 7 the presence rows.
const TEditParamDef& Row(int row) {
  // Row 6 lies past the five detail rows, so it gives PresenceParams[1].
  const int details = int(DetailParams.size());
  return row < details ? DetailParams[size_t(row)] : PresenceParams[size_t(row - details)];
}

}  // namespace

TDetailBinding::TDetailBinding(TDevelopPanel* panel)
    : fPanel(panel), fLink([this](TEditSession&, TEditChangeKind, const QString&) {
        Refresh();
        ReportLook();
      }) {
  // Must run before the first Refresh, which indexes fSliders by row up to RowCount.
  BuildControls();
  fTargetToken = fPanel->AddTargetListener([this](TDevelopPanel*, const QString&) { Refresh(); });
  Refresh();
}

TDetailBinding::~TDetailBinding() {
  // If a session is still set, this runs Refresh and ReportLook once more, so whatever
  // OnLookChanged captures must outlive the binding.
  SetSession(nullptr);
  // The pointer turns null when the panel is destroyed, and then no control is touched.
  if (!fPanel) return;
  fPanel->RemoveTargetListener(fTargetToken);
  for (const auto& [tab, id] : Sections)
    DetachSection(fPanel->Section(tab, QLatin1String(id)));
  for (TKelvoSlider* slider : fSliders)
    DisconnectSlider(slider);
  fZoom->OnPick = nullptr;
}

void TDetailBinding::BuildControls() {
  for (const auto& [tab, id] : Sections) {
    TPanelSection* section = fPanel->Section(tab, QLatin1String(id));
    section->Clear();
    section->OnReset = [this](TPanelSection* sender) { ResetSection(sender); };
    section->OnEffectChanged = [this](TPanelSection*) { ReportLook(); };
  }
  fZoom = new TChipBar(fPanel);
  fZoom->setObjectName(QStringLiteral("zoom100"));
  // OnZoom100 is looked up at the press, so the owner may set it after construction.
  fZoom->OnPick = [this](int) {
    if (OnZoom100) OnZoom100();
  };
  fPanel->Section(dtDetail, QStringLiteral("sharpen"))->AddItem(fZoom, ChipGap);
  for (int row = 0; row < RowCount; ++row) {
    const TEditParamDef& def = Row(row);
    TKelvoSlider* slider = MakeParamSlider(fPanel, def);
    ConnectSlider(
        slider, fLink, fSteps, fUpdating, [this, row] { return RowEdit(row); },
        [this] {
          if (OnEdited) OnEdited();
        });
    fPanel->Section(def.Tab, QLatin1String(def.SectionId))->AddItem(slider, SliderGap);
    fSliders.push_back(slider);
  }
  ApplyLanguage();
}

void TDetailBinding::ApplyLanguage() {
  for (int row = 0; row < RowCount; ++row)
    fSliders[size_t(row)]->SetCaption(Tr(ParamLabelKey(QLatin1String(Row(row).Name))));
  TChipItem chip;
  chip.Text = Tr("develop.detail.zoom100");
  chip.Hint = Tr("develop.detail.zoom100Hint");
  fZoom->SetItems({chip});
}

TSliderEdit TDetailBinding::RowEdit(int row) const {
  const TEditParamDef& def = Row(row);
  return ParamSliderEdit(WholePhoto, def, def.Tab);
}

void TDetailBinding::SetSession(TEditSession* session) {
  // Setting the same session again must not reset fSteps, which may belong to a drag in progress.
  if (!fLink.Set(session)) return;
  fSteps.Reset();
  Refresh();
  ReportLook();
}

void TDetailBinding::Refresh() {
  if (!fPanel) return;
  const TEditSession* session = Session();
  const IEditState state = session ? session->State() : nullptr;
  const bool editable = CanEdit(session);
  const bool whole = DevelopTargetFor(dtBase, fPanel->Target()) == WholePhoto;
  {
    // The same flag was handed to ConnectSlider, so values set here can be told from the user's
    // own moves.
    TUpdatingGuard guard(fUpdating);
    for (int row = 0; row < RowCount; ++row) {
      const TEditParamDef& def = Row(row);
      TKelvoSlider* slider = fSliders[size_t(row)];
      slider->SetValue(ParamValue(state.get(), WholePhoto, def));
      // Only rows of the Base tab depend on the target; the others need just an editable session.
      slider->setEnabled(editable && (def.Tab != dtBase || whole));
    }
  }
  for (const auto& [tab, id] : Sections) {
    QStringList keys;
    for (int row = 0; row < RowCount; ++row)
      if (qstrcmp(Row(row).SectionId, id) == 0)
        keys.append(ParamKey(WholePhoto, QLatin1String(Row(row).Name)));
    // One stored key is enough to mark the section as modified.
    fPanel->Section(tab, QLatin1String(id))->SetModified(AnyStored(state, keys));
  }
}

void TDetailBinding::ResetSection(TPanelSection* section) {
  TEditSession* session = Session();
  if (!CanEdit(session)) return;
  // The section's tag is its index in DevelopSectionDefs, whose Id selects the rows to reset.
  const QString id = QLatin1String(DevelopSectionDefs[size_t(section->Tag())].Id);
  QStringList keys;
  for (int row = 0; row < RowCount; ++row)
    if (id == QLatin1String(Row(row).SectionId))
      keys.append(ParamKey(WholePhoto, QLatin1String(Row(row).Name)));
  ApplySectionReset(session, section->Tag(), StoredDeletions(session->State(), keys));
}

TDetailSettings TDetailBinding::BuildSettings() const {
  const TEditSession* session = Session();
  if (!session) return DefaultDetailSettings();
  QStringList disabled;
  // Without a panel no eye can be read, so every section counts as switched on.
  if (fPanel)
    for (const auto& [tab, id] : Sections)
      if (!fPanel->Section(tab, QLatin1String(id))->EffectOn()) disabled.append(QLatin1String(id));
  return DetailSettingsFromState(session->State(), disabled);
}

void TDetailBinding::ReportLook() {
  if (OnLookChanged) OnLookChanged();
}
