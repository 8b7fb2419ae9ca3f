/*
 * Fills the grading and mixer sections of the develop panel and keeps them in step with an edit
 * session. A control's tag, with the selected zone or band, gives the key, label and focus of its
 * edit. The session's listener leads to SessionChanged, and Refresh writes the state back into the
 * controls; a finished drag refreshes and reports by itself. Refresh also records a text signature
 * of each zone and band, by which undo and redo find what to select. The controls must be built
 * before a session is set.
 */
#include "bindings/ColorBinding.h"

#include <QLocale>
#include <cmath>

#include "controls/ChipBar.h"
#include "controls/ColorWheel.h"
#include "controls/DevelopPanel.h"
#include "controls/KelvoSlider.h"
#include "controls/SwatchBar.h"
#include "core/Localizer.h"

namespace {

constexpr float SliderGap = 4;
constexpr float WideGap = 8;

// Slider and wheel tags: they tell a control's edit key and label.
constexpr int TagHue = 0, TagSat = 1, TagLum = 2, TagBlend = 3, TagBalance = 4;
// Band tags count in property order: 10 hue, 11 saturation, 12 luminance. SliderEdit subtracts
// TagBandHue to get the index.
constexpr int TagBandHue = 10, TagBandLum = 12;
constexpr int TagWideLum = 20;        // plus the zone
constexpr int TagCompactWheel = 100;  // the wide wheels carry their zone

// The wide view: the zone swatches above four wheels, each with its luminance slider below.
constexpr int WideWheelTop = 56;
constexpr int WideLumInset = 4;
constexpr int WideLumTop = 192;
constexpr int WideLumWidth = 126;
constexpr int WideLumHeight = 49;

constexpr double BlendDefault = 50;
constexpr double MonoSat = -100;
// A band this desaturated or more counts as black and white.
constexpr double MonoLimit = -99.5;
// How far the ends of the band hue slider's track lie from the band's own hue, in degrees.
constexpr double BandSideHue = 30;
constexpr double BandValue = 0.92;

constexpr quint32 SatTrackFrom = 0xFF4A4A4A;
constexpr quint32 LumTrackFrom = 0xFF2A2A2A;
constexpr quint32 LumTrackTo = 0xFFE6E6E6;
// The first and last stops are the same red, because the hue circle closes there.
const std::vector<quint32> HueStops = {0xFFE04848, 0xFFE0E048, 0xFF48E048, 0xFF48E0E0,
                                       0xFF4848E0, 0xFFE048E0, 0xFFE04848};
// Neutral swatch colours of the shadows, midtones, highlights and global zones.
constexpr std::array<quint32, GradeZoneCount> ZoneGray = {0xFF454545, 0xFF808080, 0xFFBABABA,
                                                          0xFF808080};

const QString WholePhoto = QStringLiteral("g");
const QString Grading = QStringLiteral("grading");
const QString Mixer = QStringLiteral("mixer");
const QString GradingFocus = QStringLiteral("color/grading");
const QString MixerFocus = QStringLiteral("color/mixer");
const QString GradeLabel = QStringLiteral("develop.edit.gradeText");
const QString MixerLabel = QStringLiteral("develop.edit.mixerText");
const QString BlendKey = QStringLiteral("g.gradeBlend");
const QString BalanceKey = QStringLiteral("g.gradeBalance");
// Must stand before PropertyCaptions, which copies it when the constants of this file are
// initialized in order.
const QString LumCaption = QStringLiteral("develop.param.gradeLum");
// Captions of the hue, saturation and luminance sliders, by property.
const std::array<QString, 3> PropertyCaptions = {
    QStringLiteral("develop.param.gradeHue"), QStringLiteral("develop.param.gradeSat"), LumCaption};
// Same order as PropertyCaptions and as the tags 0 to 2, since one index serves all of them.
constexpr std::array<TColorProperty, 3> Properties = {cpHue, cpSat, cpLum};

// The three values of a zone or a band; all zero is neutral.
struct TColorValues {
  double Hue = 0;
  double Sat = 0;
  double Lum = 0;
};

QString ZoneKey(int zone, TColorProperty property) {
  return ParamKey(WholePhoto, GradeKey(TGradeZone(zone), property));
}

QString BandKey(int band, TColorProperty property) {
  return ParamKey(WholePhoto, MixerKey(TMixerBand(band), property));
}

// The order hue, saturation, luminance is fixed: ValuesOf reads the keys by position.
QStringList ZoneKeys(int zone) {
  return {ZoneKey(zone, cpHue), ZoneKey(zone, cpSat), ZoneKey(zone, cpLum)};
}

QStringList BandKeys(int band) {
  return {BandKey(band, cpHue), BandKey(band, cpSat), BandKey(band, cpLum)};
}

QString ZoneName(int zone) {
  return Tr(QLatin1String("develop.grade.zone.") + QLatin1String(GradeZoneIds[size_t(zone)]));
}

QString BandName(int band) {
  return Tr(QLatin1String("develop.mixer.band.") + QLatin1String(MixerBandIds[size_t(band)]));
}

// Needs three keys. A key that is not stored reads as 0, and so does everything without a state.
TColorValues ValuesOf(const IEditState& state, const QStringList& keys) {
  if (!state) return {};
  return {state->Num(keys[0], 0), state->Num(keys[1], 0), state->Num(keys[2], 0)};
}

// The values in the user's locale, shortest form, "hue/sat/lum"; "0/0/0" for a neutral one.
QString Signature(const TColorValues& values) {
  // The shortest form keeps enough digits to tell two different doubles apart, so even a small
  // change gives another signature. Hue 30, saturation 45 and luminance -10 give "30/45/-10".
  const QLocale locale;
  const auto text = [&](double v) {
    return locale.toString(v, 'g', QLocale::FloatingPointShortest);
  };
  return text(values.Hue) + u'/' + text(values.Sat) + u'/' + text(values.Lum);
}

// The value rounded to a whole number, with "+" above 0.
QString WholeText(double value) {
  const double whole = std::nearbyint(value);
  // Rounding -0.3 gives a negative zero, which is replaced by a plain 0 so that no minus sign
  // shows. Rounding before SignedText also keeps 0.3 from becoming "+0".
  return SignedText(whole == 0 ? 0 : whole, 0);
}

int Channel(double c) {
  // Values outside 0 to 1 are clamped before scaling: 0.92 gives 234.6 and so 235, and 1.2 gives
  // 255.
  return int(std::nearbyint(std::clamp(c, 0.0, 1.0) * 255));
}

quint32 RgbColor(double r, double g, double b) {
  return qRgba(Channel(r), Channel(g), Channel(b), 255);
}

quint32 Mix(quint32 a, quint32 b, double t) {
  // Blends each channel linearly, t = 0 giving a and t = 1 giving b. From the shadows' grey 69
  // towards 255, t = 0.5 gives 162. The result is opaque whatever the alpha of the inputs.
  const auto mix = [t](int x, int y) { return int(std::nearbyint(x * (1 - t) + y * t)); };
  return qRgba(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)), 255);
}

// The colour of a zone's hue at full saturation, as its wheel shows it.
quint32 ZoneHueColor(double hue) {
  double r, g, b;
  WheelColor(hue, 100, r, g, b);
  return RgbColor(r, g, b);
}

quint32 HueColor(double hue) {
  double r, g, b;
  HsvToRgb(hue, 1, BandValue, r, g, b);
  return RgbColor(r, g, b);
}

// After undo or redo: the selected zone or band while the step left it alone, else the first
// whose values differ from those last shown.
template <size_t N>
int FollowChange(const IEditState& state, int selected, const std::array<QString, N>& shown,
                 QStringList (*keysOf)(int)) {
  // Compares the state after the step with the signatures of the last Refresh, so it must run
  // before the next one overwrites them.
  const auto changed = [&](int index) {
    return Signature(ValuesOf(state, keysOf(index))) != shown[size_t(index)];
  };
  // The selection is tested first, so a step that touched several zones or bands does not move it
  // away from one of them.
  if (changed(selected)) return selected;
  for (int index = 0; index < int(N); ++index)
    if (changed(index)) return index;
  return selected;
}

TChipBar* NewChipBar(TDevelopPanel* panel, const char* name) {
  auto* bar = new TChipBar(panel);
  bar->setObjectName(QLatin1String(name));
  return bar;
}

TChipItem Chip(const char* textKey, const char* hintKey = nullptr) {
  TChipItem chip;
  chip.Text = Tr(QLatin1String(textKey));
  if (hintKey) chip.Hint = Tr(QLatin1String(hintKey));
  return chip;
}

}  // namespace

TColorBinding::TColorBinding(TDevelopPanel* panel)
    : fPanel(panel), fLink([this](TEditSession&, TEditChangeKind kind, const QString& focus) {
        SessionChanged(kind, focus);
      }) {
  // The controls have to exist before Refresh, and before any session whose listener would call
  // it.
  BuildControls();
  Refresh();
}

TColorBinding::~TColorBinding() {
  // Comes before the panel check, so the listener is removed from the session even when fPanel is
  // null.
  SetSession(nullptr);
  if (!fPanel) return;
  for (const QString& id : {Grading, Mixer})
    DetachSection(fPanel->Section(dtColor, id));
  // The handlers capture this binding, while the controls are children of the panel and can live
  // on after it.
  for (TKelvoSlider* slider : fSliders)
    DisconnectSlider(slider);
  for (TColorWheel* wheel : {fWheel, fWheels[0], fWheels[1], fWheels[2], fWheels[3]}) {
    wheel->OnBeginDrag = nullptr;
    wheel->OnChange = nullptr;
    wheel->OnEndDrag = nullptr;
    wheel->OnReset = nullptr;
  }
  for (TPickControl* control : std::initializer_list<TPickControl*>{
           fZones, fWideZones, fBands, fExpand, fWheelReset, fMono, fBandReset})
    control->OnPick = nullptr;
}

TKelvoSlider* TColorBinding::AddSlider(const QString& name, int tag, double min, double max,
                                       double defaultValue) {
  auto* slider = new TKelvoSlider(fPanel);
  slider->setObjectName(name);
  // Whole numbers only: a step of 1 and no decimals.
  slider->SetRange(min, max, defaultValue, 1, 0);
  // The edit is built from the tag at each event, so a compact slider follows the zone or band
  // selected by then. At the end of a drag the controls are refreshed before the edit is reported.
  ConnectSlider(
      slider, fLink, fSteps, fUpdating, [this, tag] { return SliderEdit(tag); },
      [this] {
        Refresh();
        ReportEnd();
      });
  fSliders.push_back(slider);
  return slider;
}

void TColorBinding::ConnectWheel(TColorWheel* wheel, int tag) {
  wheel->OnBeginDrag = [this, tag] { BeginWheel(tag); };
  wheel->OnChange = [this, wheel] { WheelChanged(wheel); };
  wheel->OnEndDrag = [this] { EndWheel(); };
  wheel->OnReset = [this, tag] {
    // ResetZone works on the selected zone, so a wide wheel selects its own first. For the compact
    // wheel this changes nothing.
    fZone = WheelZone(tag);
    ResetZone();
  };
}

void TColorBinding::BuildControls() {
  for (const QString& id : {Grading, Mixer}) {
    TPanelSection* section = fPanel->Section(dtColor, id);
    section->Clear();
    section->OnReset = [this](TPanelSection* sender) { ResetSection(sender); };
    section->OnEffectChanged = [this](TPanelSection*) {
      if (OnLookChanged) OnLookChanged();
    };
  }
  TPanelSection* grading = fPanel->Section(dtColor, Grading);
  fExpand = NewChipBar(fPanel, "gradeExpand");
  // Only flips the panel's state; showing and hiding the controls is the work of ExpandedChanged.
  fExpand->OnPick = [this](int) {
    if (fPanel) fPanel->SetExpanded(!fPanel->Expanded());
  };
  grading->AddItem(fExpand, WideGap);
  // Creates fWide, so it has to run before the holder is added to the section.
  BuildWide();
  grading->AddItem(fWide, WideGap);
  fZones = new TSwatchBar(fPanel);
  fZones->setObjectName(QStringLiteral("gradeZones"));
  fZones->OnPick = [this](int index) { SelectZone(index); };
  grading->AddItem(fZones, SliderGap);
  fWheel = new TColorWheel(fPanel);
  fWheel->setObjectName(QStringLiteral("gradeWheel"));
  ConnectWheel(fWheel, TagCompactWheel);
  grading->AddItem(fWheel, WideGap);
  fHue = AddSlider(QStringLiteral("gradeHue"), TagHue, 0, 359, 0);
  fHue->SetTrackStops(HueStops);
  grading->AddItem(fHue, SliderGap);
  fSat = AddSlider(QStringLiteral("gradeSat"), TagSat, 0, 100, 0);
  grading->AddItem(fSat, SliderGap);
  fLum = AddSlider(QStringLiteral("gradeLum"), TagLum, -100, 100, 0);
  fLum->SetTrackGradient(LumTrackFrom, LumTrackTo);
  grading->AddItem(fLum, WideGap);
  fWheelReset = NewChipBar(fPanel, "gradeWheelReset");
  fWheelReset->OnPick = [this](int) { ResetZone(); };
  grading->AddItem(fWheelReset, WideGap);
  fBlend = AddSlider(QStringLiteral("gradeBlend"), TagBlend, 0, 100, BlendDefault);
  grading->AddItem(fBlend, SliderGap);
  fBalance = AddSlider(QStringLiteral("gradeBalance"), TagBalance, -100, 100, 0);
  grading->AddItem(fBalance, SliderGap);

  TPanelSection* mixer = fPanel->Section(dtColor, Mixer);
  fMono = NewChipBar(fPanel, "mixerMono");
  fMono->OnPick = [this](int) { SwitchMono(); };
  mixer->AddItem(fMono, WideGap);
  fBands = new TSwatchBar(fPanel);
  fBands->setObjectName(QStringLiteral("mixerBands"));
  fBands->SetShowCaptions(false);
  fBands->OnPick = [this](int index) {
    // Only an index of an existing band may reach fBand, since it later indexes the band tables.
    if (index < 0 || index >= MixerBandCount) return;
    fBand = TMixerBand(index);
    Refresh();
  };
  mixer->AddItem(fBands, WideGap);
  fBandHue = AddSlider(QStringLiteral("mixHue"), TagBandHue, -100, 100, 0);
  mixer->AddItem(fBandHue, SliderGap);
  // Tag 11, which SliderEdit turns into property 1, the saturation.
  fBandSat = AddSlider(QStringLiteral("mixSat"), TagBandHue + 1, -100, 100, 0);
  mixer->AddItem(fBandSat, SliderGap);
  fBandLum = AddSlider(QStringLiteral("mixLum"), TagBandLum, -100, 100, 0);
  mixer->AddItem(fBandLum, WideGap);
  fBandReset = NewChipBar(fPanel, "mixerBandReset");
  fBandReset->OnPick = [this](int) { ResetBand(); };
  mixer->AddItem(fBandReset, SliderGap);
  // Stands last because it sets texts on controls of both sections and then refreshes them.
  ApplyLanguage();
}

void TColorBinding::BuildWide() {
  // A plain holder that paints nothing; shown only while the panel is expanded.
  fWide = new TSectionContent(fPanel);
  fWide->setObjectName(QStringLiteral("gradeWide"));
  fWide->resize(WideWidth, WideHeight);
  fWide->hide();
  fWideZones = new TSwatchBar(fWide);
  fWideZones->setObjectName(QStringLiteral("gradeWideZones"));
  fWideZones->setGeometry(0, 0, WideWidth, WideZonesHeight);
  fWideZones->OnPick = [this](int index) { SelectZone(index); };
  for (int zone = 0; zone < GradeZoneCount; ++zone) {
    auto* wheel = new TColorWheel(fWide);
    wheel->setObjectName(QStringLiteral("gradeWheel%1").arg(zone));
    wheel->setGeometry(zone * WideWheelSide, WideWheelTop, WideWheelSide, WideWheelSide);
    // The tag is the zone itself, 0 to 3, which WheelZone tells from the compact wheel's 100.
    ConnectWheel(wheel, zone);
    fWheels[size_t(zone)] = wheel;
    TKelvoSlider* lum =
        AddSlider(GradeKey(TGradeZone(zone), cpLum), TagWideLum + zone, -100, 100, 0);
    // AddSlider made it a child of the panel; in the holder it is hidden and shown with the
    // wheels. The geometry is set afterwards, since Qt moves a widget to (0, 0) when it gets a new
    // parent.
    lum->setParent(fWide);
    lum->SetTrackGradient(LumTrackFrom, LumTrackTo);
    lum->setGeometry(zone * WideWheelSide + WideLumInset, WideLumTop, WideLumWidth, WideLumHeight);
    fWideLum[size_t(zone)] = lum;
  }
}

void TColorBinding::ApplyLanguage() {
  fMono->SetItems({Chip("develop.mixer.mono", "develop.mixer.monoHint")});
  fExpand->SetItems({Chip("develop.grade.expand", "develop.grade.expandHint")});
  fWheelReset->SetItems({Chip("develop.grade.resetWheel")});
  fBandReset->SetItems({Chip("develop.mixer.resetBand")});
  for (TKelvoSlider* lum : fWideLum)
    lum->SetCaption(Tr("develop.param.gradeLumShort"));
  // Both arrays follow the order of PropertyCaptions, so one index sets the caption of a zone
  // slider and of its band counterpart.
  const std::array<TKelvoSlider*, 3> zoneSliders = {fHue, fSat, fLum};
  const std::array<TKelvoSlider*, 3> bandSliders = {fBandHue, fBandSat, fBandLum};
  for (size_t i = 0; i < PropertyCaptions.size(); ++i) {
    zoneSliders[i]->SetCaption(Tr(PropertyCaptions[i]));
    bandSliders[i]->SetCaption(Tr(PropertyCaptions[i]));
  }
  fBlend->SetCaption(Tr("develop.param.gradeBlend"));
  fBalance->SetCaption(Tr("develop.param.gradeBalance"));
  // The swatches carry translated zone and band names, which Refresh builds anew.
  Refresh();
}

void TColorBinding::ExpandedChanged() {
  if (!fPanel) return;
  const bool wide = fPanel->Expanded();
  fWide->setVisible(wide);
  for (QWidget* compact : std::initializer_list<QWidget*>{fZones, fWheel, fHue, fSat, fLum})
    compact->setVisible(!wide);
  // Blend and balance serve both views, so they are resized rather than hidden.
  for (TKelvoSlider* slider : {fBlend, fBalance})
    slider->resize(wide ? WideWidth : CompactWidth, slider->height());
  fExpand->SetSelected(0, wide);
  // Comes after the visibility and widths are set, so that the layout works with the new ones.
  fPanel->Section(dtColor, Grading)->Relayout();
}

void TColorBinding::SetSession(TEditSession* session) {
  // Compared before the link moves on, because afterwards Session() is already the new session.
  const bool alike = ShowAlike(Session(), session);
  if (!fLink.Set(session)) return;
  // A drag in progress belonged to the old session; later wheel events must not be taken as
  // updates of a gesture in the new one.
  fWheelDragging = false;
  fSteps.Reset();
  // The signatures and controls of a session that shows alike are already those of this one.
  if (alike) return;
  fZoneSig.fill(QString());
  fBandSig.fill(QString());
  Refresh();
}

// Writes the session's state into the controls, with defaults and disabled editing when there is
// no session. It makes no edits: the guard stops slider events, and wheel events count only during
// a wheel drag. It must also run when only the selected zone or band changed, since the compact
// controls show that one.
void TColorBinding::Refresh() {
  if (!fPanel) return;
  const TEditSession* session = Session();
  const IEditState state = session ? session->State() : nullptr;
  const bool editable = CanEdit(session);
  const bool gesture = Gesture();
  TUpdatingGuard guard(fUpdating);

  std::vector<TSwatchItem> zones;
  QStringList gradeKeys = {BlendKey, BalanceKey};
  for (int zone = 0; zone < GradeZoneCount; ++zone) {
    const QStringList keys = ZoneKeys(zone);
    gradeKeys += keys;
    const TColorValues values = ValuesOf(state, keys);
    fZoneSig[size_t(zone)] = Signature(values);
    const QString name = ZoneName(zone);
    // The swatch goes from the zone's grey at saturation 0 to the full hue at 100. A hue alone
    // does not mark it, as it shows no colour without saturation.
    zones.push_back({name, name,
                     Mix(ZoneGray[size_t(zone)], ZoneHueColor(values.Hue), values.Sat / 100),
                     values.Sat != 0 || values.Lum != 0});
    TColorWheel* wheel = fWheels[size_t(zone)];
    // During a gesture the wheels keep their own position instead of being set from the state; the
    // sliders are set either way.
    if (!gesture) {
      wheel->SetHue(values.Hue);
      wheel->SetSat(values.Sat);
    }
    wheel->setEnabled(editable);
    fWideLum[size_t(zone)]->SetValue(values.Lum);
    fWideLum[size_t(zone)]->setEnabled(editable);
  }
  fZones->SetItems(zones, fZone);
  fWideZones->SetItems(zones, fZone);
  // Counts stored keys and not effects, so a stored hue marks the section although its swatch
  // stays unmarked.
  fPanel->Section(dtColor, Grading)->SetModified(AnyStored(state, gradeKeys));

  const TColorValues zone = ValuesOf(state, ZoneKeys(fZone));
  if (!gesture) {
    fWheel->SetHue(zone.Hue);
    fWheel->SetSat(zone.Sat);
  }
  fHue->SetValue(zone.Hue);
  fSat->SetValue(zone.Sat);
  fLum->SetValue(zone.Lum);
  fSat->SetTrackGradient(SatTrackFrom, ZoneHueColor(zone.Hue));
  // Blend rests at 50 and not at 0, so the fallback has to be the same default that its slider and
  // its edit use.
  fBlend->SetValue(state ? state->Num(BlendKey, BlendDefault) : BlendDefault);
  fBalance->SetValue(state ? state->Num(BalanceKey, 0) : 0);
  fWheel->setEnabled(editable);

  std::vector<TSwatchItem> bands;
  // One band above -99.5 is enough to clear mono. Without a state the saturations read as 0, so
  // the chip is off.
  bool anyMarked = false, mono = true;
  for (int band = 0; band < MixerBandCount; ++band) {
    const TColorValues values = ValuesOf(state, BandKeys(band));
    fBandSig[size_t(band)] = Signature(values);
    // Unlike a zone, a band is marked by its hue alone, because a hue shift changes the picture by
    // itself.
    const bool marked = fBandSig[size_t(band)] != QLatin1String("0/0/0");
    anyMarked = anyMarked || marked;
    mono = mono && values.Sat <= MonoLimit;
    bands.push_back({QString(), BandName(band), HueColor(MixerBandHue[size_t(band)]), marked});
  }
  fBands->SetItems(bands, fBand);
  fPanel->Section(dtColor, Mixer)->SetModified(anyMarked);
  fMono->SetSelected(0, mono);

  const TColorValues band = ValuesOf(state, BandKeys(fBand));
  const double centre = MixerBandHue[size_t(fBand)];
  const quint32 bandColor = HueColor(centre);
  fBandHue->SetValue(band.Hue);
  fBandSat->SetValue(band.Sat);
  fBandLum->SetValue(band.Lum);
  fBandSat->SetTrackGradient(SatTrackFrom, bandColor);
  fBandLum->SetTrackGradient(LumTrackFrom, bandColor);
  // The track runs from 30 degrees below the band's hue to 30 above, with the band's own colour in
  // the middle.
  fBandHue->SetTrackStops(
      {HueColor(centre - BandSideHue), bandColor, HueColor(centre + BandSideHue)});
  for (TKelvoSlider* slider : {fHue, fSat, fLum, fBlend, fBalance, fBandHue, fBandSat, fBandLum})
    slider->setEnabled(editable);
}

// Tests the tag ranges in rising order, so the order of the branches matters. Tag 11 gives 11 - 10
// = 1, the saturation of the selected band; tag 22 gives 22 - 20 = 2, the luminance of zone 2
// whichever zone is selected. Default stays 0 except for blend.
TSliderEdit TColorBinding::SliderEdit(int tag) const {
  TSliderEdit edit;
  QString argument;
  if (tag <= TagLum) {
    edit.Key = ZoneKey(fZone, Properties[size_t(tag)]);
    argument = ZoneName(fZone) + u' ' + Tr(PropertyCaptions[size_t(tag)]);
  } else if (tag == TagBlend) {
    edit.Key = BlendKey;
    edit.Default = BlendDefault;
    argument = Tr("develop.param.gradeBlend");
  } else if (tag == TagBalance) {
    edit.Key = BalanceKey;
    argument = Tr("develop.param.gradeBalance");
  } else if (tag <= TagBandLum) {
    const int property = tag - TagBandHue;
    edit.Key = BandKey(fBand, Properties[size_t(property)]);
    argument = BandName(fBand) + u' ' + Tr(PropertyCaptions[size_t(property)]);
  } else {
    // The wide luminance sliders name the full caption, not their short one.
    const int zone = tag - TagWideLum;
    edit.Key = ZoneKey(zone, cpLum);
    argument = ZoneName(zone) + u' ' + Tr(LumCaption);
  }
  const bool mixer = tag >= TagBandHue && tag <= TagBandLum;
  edit.LabelKey = mixer ? MixerLabel : GradeLabel;
  edit.Focus = mixer ? MixerFocus : GradingFocus;
  // Each key merges only with itself, so typed changes of two sliders stay separate steps.
  edit.MergeKey = edit.Key;
  // The name is captured as text, so the label keeps the zone or band of this call even if the
  // selection changes. A value of 12 adds " +12" to it.
  edit.Argument = [argument](double value) { return argument + u' ' + WholeText(value); };
  return edit;
}

TGradeZone TColorBinding::WheelZone(int tag) const {
  return tag < TagCompactWheel ? TGradeZone(tag) : fZone;
}

void TColorBinding::BeginWheel(int tag) {
  TEditSession* session = Session();
  if (!CanEdit(session)) return;
  // Held for the whole drag, so that its updates go to the zone where it began, whatever becomes
  // selected meanwhile.
  fDragZone = WheelZone(tag);
  fZone = fDragZone;
  // Only the selection moves here; a full refresh follows at the end of the drag.
  fZones->SetSelected(fZone);
  fWideZones->SetSelected(fZone);
  fWheelDragging = true;
  session->BeginGesture(GradeLabel, {ZoneName(fZone)}, GradingFocus);
}

void TColorBinding::WheelChanged(const TColorWheel* wheel) {
  if (!fWheelDragging) return;
  TEditSession* session = Session();
  if (!session) return;
  // Hue and saturation go into one update because a single wheel move changes both. A value of 0
  // deletes its key, which reads back as 0.
  session->UpdateGesture({ValueChange(ZoneKey(fDragZone, cpHue), wheel->Hue(), 0),
                          ValueChange(ZoneKey(fDragZone, cpSat), wheel->Sat(), 0)});
}

void TColorBinding::EndWheel() {
  if (!fWheelDragging) return;
  // Cleared first, so that a repeated end does nothing and wheel changes made by Refresh are
  // ignored.
  fWheelDragging = false;
  if (TEditSession* session = Session()) session->EndGesture();
  Refresh();
  ReportEnd();
}

// Needed after drags, because the session does not notify its listeners when a gesture ends.
void TColorBinding::ReportEnd() {
  if (OnEdited) OnEdited();
  if (OnLookChanged) OnLookChanged();
}

void TColorBinding::SelectZone(int zone) {
  // Anything but an existing zone is ignored, since fZone indexes the zone tables and builds keys.
  if (zone < 0 || zone >= GradeZoneCount) return;
  fZone = TGradeZone(zone);
  Refresh();
}

void TColorBinding::ResetZone() {
  TEditSession* session = Session();
  if (!CanEdit(session)) return;
  const TEditChanges deletions = StoredDeletions(session->State(), ZoneKeys(fZone));
  // When nothing was stored or no step was made, there is no change event to count on. The refresh
  // then puts the wheels back to the state and shows a zone that the wheel's reset has just
  // selected.
  if (deletions.empty() || !session->Apply(QStringLiteral("develop.edit.gradeReset"),
                                           {ZoneName(fZone)}, deletions, GradingFocus))
    Refresh();
}

void TColorBinding::ResetBand() {
  TEditSession* session = Session();
  if (!CanEdit(session)) return;
  // Only stored keys are deleted, so resetting a neutral band adds no undo step.
  const TEditChanges deletions = StoredDeletions(session->State(), BandKeys(fBand));
  if (deletions.empty()) return;
  session->Apply(QStringLiteral("develop.edit.mixerReset"), {BandName(fBand)}, deletions,
                 MixerFocus);
}

// Switches all bands together in one step. They count as black and white only if every saturation
// is at or below -99.5; a single band at -50 makes the next press set all of them to -100.
void TColorBinding::SwitchMono() {
  TEditSession* session = Session();
  if (!CanEdit(session)) return;
  const IEditState& state = session->State();
  QStringList satKeys;
  bool on = true;
  for (int band = 0; band < MixerBandCount; ++band) {
    satKeys.append(BandKey(band, cpSat));
    on = on && state->Num(satKeys.last(), 0) <= MonoLimit;
  }
  TEditChanges changes;
  if (on)
    changes = StoredDeletions(state, satKeys);
  else
    for (const QString& key : satKeys)
      changes.push_back(TEditChange::Number(key, MonoSat));
  if (changes.empty()) return;
  session->Apply(QStringLiteral("develop.edit.mono"), {}, changes, MixerFocus);
}

void TColorBinding::ResetSection(TPanelSection* section) {
  TEditSession* session = Session();
  if (!CanEdit(session)) return;
  QStringList keys;
  // Both sections share this handler. The section's tag is its row in DevelopSectionDefs, and a
  // row that is not grading is taken as the mixer.
  if (QLatin1String(DevelopSectionDefs[size_t(section->Tag())].Id) == Grading) {
    keys << BlendKey << BalanceKey;
    for (int zone = 0; zone < GradeZoneCount; ++zone)
      keys += ZoneKeys(zone);
  } else {
    for (int band = 0; band < MixerBandCount; ++band)
      keys += BandKeys(band);
  }
  ApplySectionReset(session, section->Tag(), StoredDeletions(session->State(), keys));
}

void TColorBinding::SessionChanged(TEditChangeKind kind, const QString& focus) {
  const TEditSession* session = Session();
  // Only undo and redo may move the selection, and only in the section named by the step's focus.
  // This happens before Refresh, which replaces the signatures that FollowChange compares with.
  if ((kind == ckUndo || kind == ckRedo) && session) {
    const IEditState& state = session->State();
    if (focus == GradingFocus)
      fZone = TGradeZone(FollowChange(state, fZone, fZoneSig, &ZoneKeys));
    else if (focus == MixerFocus)
      fBand = TMixerBand(FollowChange(state, fBand, fBandSig, &BandKeys));
  }
  Refresh();
}
