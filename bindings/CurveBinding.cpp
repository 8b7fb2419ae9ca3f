/*
 * Connects a bar of channel chips, a curve editor and a reset chip to the curve texts kept in the
 * edit session. Edits go from the editor through ChangeFor into the session, as one gesture for a
 * drag or as an Apply for a single step. Refresh carries state the other way, from the session to
 * the controls, after a change of session, target, channel or language and after each reported
 * edit. It also records the stored texts in fShown, which SessionChanged compares with the new
 * state to find the curve an undo or redo touched.
 */
#include "bindings/CurveBinding.h"

#include "controls/ChipBar.h"
#include "controls/DevelopPanel.h"
#include "core/Localizer.h"

namespace {

constexpr float ChipGap = 8;
constexpr float EditorGap = 8;
constexpr float ResetGap = 4;

const QString Focus = QStringLiteral("curve/curve");
const QString CurveLabel = QStringLiteral("develop.edit.curve");
const QString CurveResetLabel = QStringLiteral("develop.edit.curveReset");
const QString Bullet = QStringLiteral(" \u2022");

// Line colours by channel: light grey for luma and RGB, then red, green and blue.
constexpr std::array<quint32, CurveChannelCount> ChannelColors = {
    0xFFE0E0E0, 0xFFE0E0E0, 0xFFE5534B, 0xFF4FB26B, 0xFF4A90D9};

// The prefix must end with its dot, as the channel's id is appended directly to form the
// translation key.
QString ChannelText(const char* prefix, int channel) {
  return Tr(QLatin1String(prefix) + QLatin1String(CurveChannelIds[size_t(channel)]));
}

}  // namespace

TCurveBinding::TCurveBinding(TDevelopPanel* panel)
    : fPanel(panel),
      fLink([this](TEditSession&, TEditChangeKind kind, const QString&) { SessionChanged(kind); }) {
  BuildControls();
  fTargetToken = fPanel->AddTargetListener([this](TDevelopPanel*, const QString&) { Refresh(); });
  Refresh();
}

// The session is dropped first, while the callbacks are still in place. If the panel is already
// gone, its controls must not be touched; otherwise they outlive this object, so every callback
// that captures it has to be cleared.
TCurveBinding::~TCurveBinding() {
  SetSession(nullptr);
  if (!fPanel) return;
  fPanel->RemoveTargetListener(fTargetToken);
  DetachSection(fPanel->Section(dtCurve, QStringLiteral("curve")));
  fChannels->OnPick = nullptr;
  fReset->OnPick = nullptr;
  fEditor->OnBeginDrag = nullptr;
  fEditor->OnChange = nullptr;
  fEditor->OnEndDrag = nullptr;
  fEditor->OnStep = nullptr;
}

void TCurveBinding::BuildControls() {
  TPanelSection* section = fPanel->Section(dtCurve, QStringLiteral("curve"));
  section->Clear();
  section->OnReset = [this](TPanelSection* sender) { ResetSection(sender); };
  section->OnEffectChanged = [this](TPanelSection*) {
    if (OnLookChanged) OnLookChanged();
  };
  fChannels = new TChipBar(fPanel);
  fChannels->setObjectName(QStringLiteral("curveChannels"));
  fChannels->OnPick = [this](int index) { PickChannel(index); };
  section->AddItem(fChannels, ChipGap);
  fEditor = new TCurveEditor(fPanel);
  fEditor->setObjectName(QStringLiteral("curveEditor"));
  fEditor->OnBeginDrag = [this] { BeginDrag(); };
  fEditor->OnChange = [this] { DragChanged(); };
  fEditor->OnEndDrag = [this] { EndDrag(); };
  fEditor->OnStep = [this](TCurveStepKind kind) { Step(kind); };
  section->AddItem(fEditor, EditorGap);
  fReset = new TChipBar(fPanel);
  fReset->setObjectName(QStringLiteral("curveReset"));
  fReset->OnPick = [this](int) { ResetChannel(); };
  section->AddItem(fReset, ResetGap);
  // Comes last because it fills the reset chip and calls Refresh, which uses the chip bar and the
  // editor.
  ApplyLanguage();
}

void TCurveBinding::ApplyLanguage() {
  // No pattern of 0s and 1s equals "*", so the next Refresh rebuilds the chips with the new texts.
  fChipsKey = QStringLiteral("*");
  TChipItem reset;
  reset.Text = Tr("develop.curve.resetChannel");
  fReset->SetItems({reset});
  Refresh();
}

void TCurveBinding::SetSession(TEditSession* session) {
  if (!fLink.Set(session)) return;
  // Cleared before Refresh so that the editor takes the new session's points; the rest of a drag
  // under way is then ignored.
  fDragging = false;
  fShown.fill(QString());
  Refresh();
}

QString TCurveBinding::Target() const {
  return DevelopTargetFor(dtCurve, fPanel ? fPanel->Target() : QStringLiteral("g"));
}

// The key depends on the panel's current target, so it must not be kept across a change of target.
QString TCurveBinding::ChannelKey(TCurveChannel channel) const {
  return ParamKey(Target(), QLatin1String(CurveKeys[size_t(channel)]));
}

QString TCurveBinding::Caption() const {
  return ChannelText("develop.curve.channel.", fChannel);
}

// An identity curve is stored as no key at all. Refresh relies on this: a key's presence alone
// gives the channel its bullet and marks the section as modified.
TEditChange TCurveBinding::ChangeFor(const TCurve& points) const {
  if (CurveIsIdentity(points)) return TEditChange::Delete(ChannelKey(fChannel));
  return TEditChange::Json(ChannelKey(fChannel), CurveToJson(points));
}

// The pattern has one digit per channel, 1 where a curve is stored: curves on channels 0 and 2
// alone give a pattern starting "101". The chips are rebuilt only when it differs from the last
// one, so moving a point of an already stored curve leaves them alone.
void TCurveBinding::Refresh() {
  if (!fPanel) return;
  const TEditSession* session = Session();
  const IEditState state = session ? session->State() : nullptr;
  QString pattern;
  for (int channel = 0; channel < CurveChannelCount; ++channel) {
    const QString key = ChannelKey(TCurveChannel(channel));
    fShown[size_t(channel)] = state ? state->Text(key, QString()) : QString();
    pattern += state && state->Has(key) ? u'1' : u'0';
  }
  if (pattern != fChipsKey) {
    fChipsKey = pattern;
    std::vector<TChipItem> chips;
    for (int channel = 0; channel < CurveChannelCount; ++channel) {
      TChipItem chip;
      chip.Text = ChannelText("develop.curve.channel.", channel);
      if (pattern[channel] == u'1') chip.Text += Bullet;
      chip.Hint = ChannelText("develop.curve.hint.", channel);
      chips.push_back(chip);
    }
    fChannels->SetItems(chips);
  }
  fChannels->SelectOnly(fChannel);
  fEditor->SetLineColor(ChannelColors[size_t(fChannel)]);
  // During a drag the editor holds the newest points, and setting the stored ones would replace
  // the curve under the user's hand.
  if (!fDragging) fEditor->SetPoints(CurveFromJson(fShown[size_t(fChannel)]));
  fEditor->setEnabled(CanEdit(session));
  fPanel->Section(dtCurve, QStringLiteral("curve"))->SetModified(pattern.contains(u'1'));
}

void TCurveBinding::PickChannel(int index) {
  if (index < 0 || index >= CurveChannelCount) return;
  fChannel = TCurveChannel(index);
  Refresh();
}

void TCurveBinding::ResetChannel() {
  TEditSession* session = Session();
  // Without a stored curve there is nothing to delete, so no step is added to the session.
  if (!CanEdit(session) || !session->State()->Has(ChannelKey(fChannel))) return;
  session->Apply(CurveResetLabel, {Caption()}, {TEditChange::Delete(ChannelKey(fChannel))}, Focus);
}

void TCurveBinding::BeginDrag() {
  TEditSession* session = Session();
  if (!CanEdit(session)) return;
  // Set before the gesture begins, so a Refresh during that call already leaves the editor's
  // points alone. If editing is not possible it stays false, and DragChanged and EndDrag do
  // nothing.
  fDragging = true;
  session->BeginGesture(CurveLabel, {Caption()}, Focus);
}

void TCurveBinding::DragChanged() {
  if (!fDragging) return;
  if (TEditSession* session = Session()) session->UpdateGesture({ChangeFor(fEditor->Points())});
}

void TCurveBinding::EndDrag() {
  if (!fDragging) return;
  // Cleared before the gesture ends so that Refresh loads the stored curve into the editor again.
  // The callbacks run last, when controls and session agree.
  fDragging = false;
  if (TEditSession* session = Session()) session->EndGesture();
  Refresh();
  if (OnEdited) OnEdited();
  if (OnLookChanged) OnLookChanged();
}

// The points are read from the editor, so it must already hold the stepped curve when it calls
// OnStep.
void TCurveBinding::Step(TCurveStepKind kind) {
  TEditSession* session = Session();
  if (!CanEdit(session)) return;
  // Nudges of one curve in quick succession merge; a removal always stands alone.
  const QString mergeKey = kind == csNudge ? ChannelKey(fChannel) : QString();
  session->Apply(CurveLabel, {Caption()}, {ChangeFor(fEditor->Points())}, Focus, mergeKey);
}

// Covers every channel of the current target, not just the selected one.
void TCurveBinding::ResetSection(TPanelSection* section) {
  TEditSession* session = Session();
  if (!CanEdit(session)) return;
  QStringList keys;
  for (int channel = 0; channel < CurveChannelCount; ++channel)
    keys.append(ChannelKey(TCurveChannel(channel)));
  ApplySectionReset(session, section->Tag(), StoredDeletions(session->State(), keys));
}

// The comparison must come before Refresh, which overwrites fShown. With channel 2 selected, an
// undo that changes only channel 4 finds text 2 equal and text 4 different, so 4 is selected. If
// the selected curve changed too, the selection stays.
void TCurveBinding::SessionChanged(TEditChangeKind kind) {
  const TEditSession* session = Session();
  if ((kind == ckUndo || kind == ckRedo) && session) {
    const IEditState& state = session->State();
    const auto stored = [&](int channel) {
      return state->Text(ChannelKey(TCurveChannel(channel)), QString());
    };
    // The step left the shown curve alone: show the first curve it changed.
    if (stored(fChannel) == fShown[size_t(fChannel)])
      for (int channel = 0; channel < CurveChannelCount; ++channel)
        if (stored(channel) != fShown[size_t(channel)]) {
          fChannel = TCurveChannel(channel);
          break;
        }
  }
  Refresh();
}
