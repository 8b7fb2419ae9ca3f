/*
 * Turns control values into edits of a session by rules the bindings share. A slider's events
 * reach TSliderSteps through ConnectSlider: Begin opens a gesture, Change feeds it or applies a
 * single step, and End labels and closes it. Each event asks again for the session and the edit,
 * so both may change between events.
 */
#include "bindings/BindingProtocol.h"

#include <QLocale>
#include <cmath>

#include "controls/DevelopPanel.h"
#include "controls/KelvoSlider.h"
#include "controls/PanelSection.h"
#include "core/Localizer.h"

namespace {

const QString ResetLabelKey = QStringLiteral("develop.edit.reset");

}  // namespace

QString SignedText(double value, int decimals) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  const QString text = locale.toString(value, 'f', std::max(decimals, 0));
  // The sign follows the value before rounding: 0.001 with two decimals gives "+0.00". A caller
  // that wants a plain zero there rounds first, as WholeText in the color binding does.
  return value > 0 ? u'+' + text : text;
}

TEditChange ValueChange(const QString& key, double value, double defaultValue) {
  if (std::abs(value - defaultValue) <= DefaultTolerance) return TEditChange::Delete(key);
  return TEditChange::Number(key, value);
}

QString StepLabelText(const QString& labelKey, const QStringList& labelArgs) {
  const QString text = Tr(labelKey);
  if (labelArgs.isEmpty()) return text;
  // The translated text is tested, so each language places the argument where it needs it.
  // Arguments after the first are not used.
  if (text.contains(QLatin1String("%s"))) return TrFmt(labelKey, {labelArgs.first()});
  return text + u' ' + labelArgs.first();
}

bool CanEdit(const TEditSession* session) {
  return session && !session->ReadOnly();
}

bool ShowAlike(const TEditSession* a, const TEditSession* b) {
  // With at least one null, comparing the pointers is true only when both are null; the states
  // below are compared the same way.
  if (!a || !b) return a == b;
  if (CanEdit(a) != CanEdit(b)) return false;
  const IEditState& x = a->State();
  const IEditState& y = b->State();
  return x && y ? x->SameAs(y) : x == y;
}

QString SectionFocus(int sectionRow) {
  // The row is not checked, so it must be a valid index into DevelopSectionDefs.
  const TDevelopSectionDef& def = DevelopSectionDefs[size_t(sectionRow)];
  return DevelopFocus(def.Tab, QLatin1String(def.Id));
}

TEditChanges StoredDeletions(const IEditState& state, const QStringList& keys) {
  TEditChanges deletions;
  if (!state) return deletions;
  for (const QString& key : keys)
    if (state->Has(key)) deletions.push_back(TEditChange::Delete(key));
  return deletions;
}

bool AnyStored(const IEditState& state, const QStringList& keys) {
  // Built on StoredDeletions, so that a section's modified mark and its reset agree on what is
  // stored.
  return !StoredDeletions(state, keys).empty();
}

bool ApplySectionReset(TEditSession* session, int sectionRow, const TEditChanges& deletions) {
  if (!CanEdit(session) || deletions.empty()) return false;
  const QString title = Tr(QLatin1String(DevelopSectionDefs[size_t(sectionRow)].TitleKey));
  return session->Apply(ResetLabelKey, {title}, deletions, SectionFocus(sectionRow));
}

TKelvoSlider* MakeParamSlider(TDevelopPanel* panel, const TEditParamDef& def) {
  auto* slider = new TKelvoSlider(panel);
  slider->setObjectName(QLatin1String(def.Name));
  slider->SetRange(def.Min, def.Max, def.Default, def.Step, def.Decimals);
  // Two zero colours mean that the row has no gradient.
  if (def.TrackFrom != 0 || def.TrackTo != 0) slider->SetTrackGradient(def.TrackFrom, def.TrackTo);
  return slider;
}

bool TSessionLink::Set(TEditSession* session) {
  if (session == fSession) return false;
  // The token belongs to the old session, so it is used before either field is overwritten.
  if (fSession) fSession->RemoveChangedListener(fToken);
  fSession = session;
  fToken = fSession ? fSession->AddChangedListener(fListener) : 0;
  return true;
}

TSliderEdit ParamSliderEdit(const QString& target, const TEditParamDef& def, TDevelopTab tab) {
  const QString key = ParamKey(target, QLatin1String(def.Name));
  // Copied, so that the returned formatter holds no reference to the row.
  const int decimals = def.Decimals;
  return {key,
          def.Default,
          ParamLabelKey(QLatin1String(def.Name)),
          DevelopFocus(tab, QLatin1String(def.SectionId)),
          key,
          [decimals](double value) { return SignedText(value, decimals); }};
}

void TSliderSteps::Begin(TEditSession* session, const TSliderEdit& edit, double value) {
  if (!CanEdit(session)) return;
  fDragging = true;
  // The label starts with the value at the beginning of the drag; End replaces it with the final
  // one.
  session->BeginGesture(edit.LabelKey, {edit.Argument(value)}, edit.Focus);
}

bool TSliderSteps::Change(TEditSession* session, bool updating, const TSliderEdit& edit,
                          double value) {
  if (updating || !CanEdit(session)) return false;
  const TEditChange change = ValueChange(edit.Key, value, edit.Default);
  if (fDragging) return session->UpdateGesture({change});
  return session->Apply(edit.LabelKey, {edit.Argument(value)}, {change}, edit.Focus, edit.MergeKey);
}

bool TSliderSteps::End(TEditSession* session, const TSliderEdit& edit, double value) {
  if (!fDragging) return false;
  // Cleared before the session is checked, so a session that stopped taking edits during the drag
  // cannot leave the flag set. The result is still true, and the caller's end handler runs.
  fDragging = false;
  if (!CanEdit(session)) return true;
  session->SetGestureLabel({edit.Argument(value)});
  session->EndGesture();
  return true;
}

void ConnectSlider(TKelvoSlider* slider, const TSessionLink& link, TSliderSteps& steps,
                   const bool& updating, std::function<TSliderEdit()> edit,
                   std::function<void()> ended) {
  // The link, steps and flag are captured by reference and read when an event comes; edit and
  // ended are copied into the handlers.
  slider->OnBeginDrag = [slider, &link, &steps, edit] {
    steps.Begin(link.Session(), edit(), slider->Value());
  };
  slider->OnChange = [slider, &link, &steps, &updating, edit] {
    steps.Change(link.Session(), updating, edit(), slider->Value());
  };
  slider->OnEndDrag = [slider, &link, &steps, edit, ended] {
    if (steps.End(link.Session(), edit(), slider->Value()) && ended) ended();
  };
}

void DisconnectSlider(TKelvoSlider* slider) {
  slider->OnBeginDrag = nullptr;
  slider->OnChange = nullptr;
  slider->OnEndDrag = nullptr;
}

void DetachSection(TPanelSection* section) {
  section->OnReset = nullptr;
  section->OnEffectChanged = nullptr;
}
