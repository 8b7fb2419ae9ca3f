/*
 * Connects the red-eye controls and the mouse on the photo to the red-eye spots kept in the edit
 * session. The session's text is the source: RefreshControls parses it into fSpots and fills the
 * controls from that, also when the session reports a change. Edits go the other way, as a changed
 * copy of the list sent through Apply or through a gesture that is begun, updated and ended. Mouse
 * drags work on their own list, fDragSpots, taken at the press. Centres are shares of the native
 * width and height, radii shares of the width.
 */
#include "bindings/RetouchBinding.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "bindings/ViewerOverlay.h"
#include "controls/ChipBar.h"
#include "controls/DevelopPanel.h"
#include "controls/KelvoSlider.h"
#include "controls/RowList.h"
#include "core/Localizer.h"
#include "core/ThemeTokens.h"

namespace {

constexpr float SliderGap = 4;
constexpr float ItemGap = 8;
constexpr int CircleSegments = 48;
constexpr double SelectedLineWidth = 1.4;
// A spot is drawn at least this many control units wide.
constexpr double MinRadiusLocal = 2;
// The size slider shows the diameter in percent of the native width.
constexpr double SizePerRadius = 200;

const QString RedEyeFocus = QStringLiteral("retouch/redeye");
const QString RedEyeEditKey = QLatin1String(RedEyeKey);
const QString SectionId = QStringLiteral("redeye");

// An empty list deletes the key instead of storing an empty array, so a photo whose last spot was
// removed has no red-eye entry at all.
TEditChange SpotsChange(const TRedEyeSpots& spots) {
  return spots.empty() ? TEditChange::Delete(RedEyeEditKey)
                       : TEditChange::Json(RedEyeEditKey, RedEyeToJson(spots));
}

QString Rounded(double value) {
  return QString::number(qint64(std::nearbyint(value)));
}

double Distance(QPointF a, QPointF b) {
  return std::hypot(a.x() - b.x(), a.y() - b.y());
}

}  // namespace

// The controls must exist before the first refresh, which writes to them without checking.
TRetouchBinding::TRetouchBinding(TDevelopPanel* panel)
    : fPanel(panel),
      fLink([this](TEditSession&, TEditChangeKind, const QString&) { RefreshControls(); }) {
  BuildControls();
  RefreshControls();
}

// The session goes first because SetSession refreshes the controls, which still have to be
// connected to a live binding. After that the callbacks that capture this are cleared. With no
// panel the controls, created with it as parent, are not touched.
TRetouchBinding::~TRetouchBinding() {
  SetViewer(nullptr);
  SetSession(nullptr);
  if (!fPanel) return;
  DetachSection(fPanel->Section(dtRetouch, SectionId));
  fTool->OnPick = nullptr;
  fRemove->OnPick = nullptr;
  fList->OnPick = nullptr;
  DisconnectSlider(fSize);
  DisconnectSlider(fAmount);
}

void TRetouchBinding::BuildControls() {
  TPanelSection* section = fPanel->Section(dtRetouch, SectionId);
  section->Clear();
  section->OnReset = [this](TPanelSection*) { SectionReset(); };
  section->OnEffectChanged = [this](TPanelSection*) { Notify(false); };
  fTool = new TChipBar(fPanel);
  fTool->setObjectName(QStringLiteral("redEyeTool"));
  fTool->OnPick = [this](int) { ToolPicked(); };
  section->AddItem(fTool, ItemGap);
  fList = new TRowList(fPanel);
  fList->setObjectName(QStringLiteral("redEyeList"));
  fList->OnPick = [this](int index) { ListPicked(index); };
  section->AddItem(fList, ItemGap);
  const auto addSlider = [&](TKelvoSlider*& slider, const char* name, int tag, double min,
                             double max, double defaultValue, double step, int decimals,
                             float gap) {
    slider = new TKelvoSlider(fPanel);
    slider->setObjectName(QLatin1String(name));
    slider->SetRange(min, max, defaultValue, step, decimals);
    // slider is a reference that ends with this call, while the callbacks live on, so they capture
    // a copy of the pointer.
    TKelvoSlider* s = slider;
    slider->OnBeginDrag = [this, s, tag] { SliderBeginDrag(tag, s->Value()); };
    slider->OnChange = [this, s, tag] { SliderChange(tag, s->Value()); };
    slider->OnEndDrag = [this, s, tag] { SliderEndDrag(tag, s->Value()); };
    section->AddItem(slider, gap);
  };
  // The range of 0.2 to 20 is a diameter in percent of the width, that is a radius of 0.001 to
  // 0.1.
  addSlider(fSize, "redEyeSize", TagSize, 0.2, 20, DefaultRedEyeRadius * SizePerRadius, 0.1, 1,
            SliderGap);
  addSlider(fAmount, "redEyeAmount", TagAmount, 0, 100, 100, 1, 0, ItemGap);
  fRemove = new TChipBar(fPanel);
  fRemove->setObjectName(QStringLiteral("redEyeRemove"));
  fRemove->OnPick = [this](int) { RemovePicked(); };
  section->AddItem(fRemove, SliderGap);
  // Comes last because it writes captions and chips to all the controls made above.
  ApplyLanguage();
}

void TRetouchBinding::ApplyLanguage() {
  if (!fPanel) return;
  TChipItem tool;
  tool.Text = Tr(QStringLiteral("develop.redeye.tool"));
  tool.Hint = Tr(QStringLiteral("develop.redeye.toolHint"));
  fTool->SetItems({tool});
  TChipItem remove;
  remove.Text = Tr(QStringLiteral("develop.redeye.remove"));
  fRemove->SetItems({remove});
  fSize->SetCaption(Tr(QStringLiteral("develop.redeye.size")));
  fAmount->SetCaption(Tr(QStringLiteral("develop.redeye.amount")));
  RefreshControls();
}

// Drag, tool and selection belong to the old session's spots, so they are dropped before the link
// changes and the new list is read.
void TRetouchBinding::SetSession(TEditSession* session) {
  if (session == Session()) return;
  fSliderDragging = false;
  fDragKind = rdNone;
  fArmed = false;
  fSelected = -1;
  fLink.Set(session);
  RefreshControls();
}

void TRetouchBinding::SetViewer(TImageViewer* viewer) {
  fViewer = viewer;
}

void TRetouchBinding::Notify(bool edited) {
  if (edited && OnEdited) OnEdited();
  if (OnLookChanged) OnLookChanged();
}

void TRetouchBinding::RepaintOverlay() {
  if (fViewer) fViewer->InvalidateOverlay();
}

// Reads the spots anew from the session and rewrites all the controls. Without a session the list
// is empty and the sliders are disabled.
void TRetouchBinding::RefreshControls() {
  if (!fPanel) return;
  {
    // While the guard is alive SliderChange returns at once, so the SetValue calls below are not
    // taken for edits by the user.
    TUpdatingGuard guard(fUpdating);
    const TEditSession* session = Session();
    fSpots =
        session ? RedEyeFromJson(session->State()->Text(RedEyeEditKey, QString())) : TRedEyeSpots();
    const bool enabled = Editable();
    // Keeps the selection inside the new list: index 2 becomes 1 when two spots are left, and -1
    // when none is.
    fSelected = std::min(fSelected, int(fSpots.size()) - 1);
    QStringList rows;
    for (int i = 0; i < int(fSpots.size()); ++i)
      rows.append(TrFmt(QStringLiteral("develop.redeye.spotName"), {i + 1}));
    fList->SetItems(rows, fSelected, Tr(QStringLiteral("develop.redeye.empty")));
    fTool->SetSelected(0, fArmed);
    const bool selected = fSelected >= 0;
    // With no spot selected the sliders show the defaults a new spot falls back to.
    fSize->SetValue(selected ? fSpots[size_t(fSelected)].Radius * SizePerRadius
                             : DefaultRedEyeRadius * SizePerRadius);
    fAmount->SetValue(selected ? fSpots[size_t(fSelected)].Amount * 100 : 100);
    fSize->setEnabled(enabled && selected);
    fAmount->setEnabled(enabled && selected);
    fPanel->Section(dtRetouch, SectionId)->SetModified(!fSpots.empty());
  }
  RepaintOverlay();
}

void TRetouchBinding::ToolPicked() {
  if (!Editable()) return;
  fArmed = !fArmed;
  fTool->SetSelected(0, fArmed);
}

void TRetouchBinding::ListPicked(int index) {
  fSelected = index;
  RefreshControls();
}

void TRetouchBinding::RemovePicked() {
  if (!Editable() || fSelected < 0 || fSelected >= int(fSpots.size())) return;
  TRedEyeSpots list = fSpots;
  list.erase(list.begin() + fSelected);
  // Cleared before Apply, since a refresh during that call would otherwise select the spot that
  // moved into the freed place.
  fSelected = -1;
  Session()->Apply(QStringLiteral("develop.edit.redEyeRemove"), {}, {SpotsChange(list)},
                   RedEyeFocus);
}

void TRetouchBinding::SectionReset() {
  if (!Editable() || fSpots.empty() || !fPanel) return;
  fSelected = -1;
  ApplySectionReset(Session(), fPanel->Section(dtRetouch, SectionId)->Tag(),
                    {TEditChange::Delete(RedEyeEditKey)});
}

// Gives a copy of the list with one value of the selected spot changed, and the label that goes
// with it. Tags other than TagSize mean the amount. Without a valid selection the copy is
// unchanged and the label empty.
TRedEyeSpots TRetouchBinding::ListWith(int tag, double value, QString& labelKey) const {
  TRedEyeSpots list = fSpots;
  labelKey.clear();
  if (fSelected < 0 || fSelected >= int(list.size())) return list;
  TRedEyeSpot& spot = list[size_t(fSelected)];
  if (tag == TagSize) {
    // A slider value of 5 is a radius of 0.025 before the limits are applied.
    spot.Radius = std::clamp(value / SizePerRadius, MinRedEyeRadius, MaxRedEyeRadius);
    labelKey = QStringLiteral("develop.edit.redEyeSize");
  } else {
    spot.Amount = std::clamp(value / 100, 0.0, 1.0);
    labelKey = QStringLiteral("develop.edit.redEyeAmount");
  }
  return list;
}

void TRetouchBinding::SliderBeginDrag(int tag, double value) {
  if (!Editable() || fSelected < 0 || fSelected >= int(fSpots.size())) return;
  QString labelKey;
  // Called for the label alone; the list it returns is not needed until the first change.
  ListWith(tag, value, labelKey);
  fSliderDragging = true;
  Session()->BeginGesture(labelKey, {Rounded(value)}, RedEyeFocus);
}

// During a drag each value updates the open gesture; a change without a drag is an edit of its
// own.
void TRetouchBinding::SliderChange(int tag, double value) {
  if (fUpdating || !Editable() || fSelected < 0 || fSelected >= int(fSpots.size())) return;
  QString labelKey;
  const TRedEyeSpots list = ListWith(tag, value, labelKey);
  if (fSliderDragging) {
    Session()->UpdateGesture({SpotsChange(list)});
    return;
  }
  // The last argument is the same for repeated changes of one setting on one spot, and differs for
  // the other slider or another spot.
  Session()->Apply(labelKey, {Rounded(value)}, {SpotsChange(list)}, RedEyeFocus,
                   QStringLiteral("redeye.") + labelKey + QString::number(fSelected));
}

void TRetouchBinding::SliderEndDrag(int, double value) {
  if (!fSliderDragging) return;
  fSliderDragging = false;
  if (TEditSession* session = Session()) {
    // The label was given the value at the start of the drag, so it is replaced with the final one
    // before the gesture closes.
    session->SetGestureLabel({Rounded(value)});
    session->EndGesture();
  }
  Notify(true);
}

double TRetouchBinding::RadiusLocal(const TRedEyeSpot& spot) const {
  constexpr double fallback = 10;
  int w = 0, h = 0;
  if (!OverlayNativeSize(fViewer, w, h)) return fallback;
  return LocalLength(fViewer, spot.X * w, spot.Y * h, spot.Radius * w, MinRadiusLocal);
}

// Finds the spot under the pointer and whether its rim handle was hit, in which case resize is
// true. Rims are tested for all spots before any body, so a handle lying over another spot can
// still be grabbed. Returns -1 when nothing is near.
int TRetouchBinding::SpotAt(double x, double y, bool& resize) const {
  resize = false;
  int w = 0, h = 0;
  if (!OverlayNativeSize(fViewer, w, h) || fSpots.empty()) return -1;
  const QPointF point(x, y);
  // Rim handles first, the latest spot's before the earlier ones'.
  for (int i = int(fSpots.size()) - 1; i >= 0; --i) {
    const TRedEyeSpot& spot = fSpots[size_t(i)];
    const QPointF c = SourceToLocal(fViewer, spot.X * w, spot.Y * h);
    if (Distance(c + QPointF(RadiusLocal(spot), 0), point) <= OverlayHitRadius) {
      resize = true;
      return i;
    }
  }
  // Then the nearest body, the earlier spot on equal distance.
  int hit = -1;
  double best = 0;
  for (int i = 0; i < int(fSpots.size()); ++i) {
    const TRedEyeSpot& spot = fSpots[size_t(i)];
    const double d = Distance(SourceToLocal(fViewer, spot.X * w, spot.Y * h), point);
    // Small spots are widened to OverlayHitRadius to stay easy to hit. The test for hit < 0 is
    // needed because best starts at 0, which no distance could undercut.
    if (d <= std::max(RadiusLocal(spot), OverlayHitRadius) && (hit < 0 || d < best)) {
      hit = i;
      best = d;
    }
  }
  return hit;
}

// A spot under the pointer comes before the armed tool, so a press on one moves or resizes it, and
// only a press elsewhere creates a new spot.
void TRetouchBinding::ViewerMouse(TOverlayMouseKind kind, float x, float y, bool& taken,
                                  Qt::CursorShape& cursor) {
  double sx = 0, sy = 0;
  if (!Session() || !LocalToSource(fViewer, x, y, sx, sy)) return;
  const QPointF local(x, y);
  bool resize = false;
  switch (kind) {
    case omDown: {
      if (!Editable()) return;
      const int hit = SpotAt(x, y, resize);
      if (hit >= 0)
        BeginDrag(hit, resize, sx, sy, local);
      else if (fArmed)
        BeginCreate(sx, sy, local);
      // BeginCreate may refuse, as when the list is full; the press is then reported as not taken.
      taken = fDragKind != rdNone;
      return;
    }
    case omMove:
      if (fDragKind != rdNone) {
        UpdateDrag(sx, sy, local);
      } else if (Editable() && SpotAt(x, y, resize) >= 0) {
        taken = true;
        cursor = resize ? Qt::SizeHorCursor : Qt::SizeAllCursor;
      } else if (fArmed) {
        taken = true;
        cursor = Qt::CrossCursor;
      }
      return;
    case omUp:
      EndDrag();
      return;
  }
}

void TRetouchBinding::BeginCreate(double sx, double sy, QPointF local) {
  fDragKind = rdNone;
  int w = 0, h = 0;
  if (!OverlayNativeSize(fViewer, w, h) || int(fSpots.size()) >= MaxRedEyes) return;
  TRedEyeSpot spot;
  // When no red eye is detected at the press, a spot of default size and full amount is put there,
  // so the press still gives a result.
  if (!DetectRedEye(fViewer->Linear(), sx / w, sy / h, spot))
    spot = {sx / w, sy / h, DefaultRedEyeRadius, 1};
  fDragSpots = fSpots;
  fDragSpots.push_back(spot);
  fDragIndex = int(fDragSpots.size()) - 1;
  fDragKind = rdCreate;
  fDragStart = spot;
  fDragStartX = sx;
  fDragStartY = sy;
  fDragStartLocal = local;
  fDragMoved = false;
  Session()->BeginGesture(QStringLiteral("develop.edit.redEyeNew"), {}, RedEyeFocus);
  // Sent at the press already, so a plain click is enough to create the spot.
  Session()->UpdateGesture({SpotsChange(fDragSpots)});
  // Set after the list was sent, because RefreshControls cuts fSelected back to the spots it has
  // read.
  fSelected = fDragIndex;
}

// Keeps the spot as it was at the press in fDragStart; nothing is sent to the session until the
// pointer has moved past ClickSlop.
void TRetouchBinding::BeginDrag(int index, bool resize, double sx, double sy, QPointF local) {
  fSelected = index;
  fDragSpots = fSpots;
  fDragIndex = index;
  fDragKind = resize ? rdResize : rdMove;
  fDragStart = fSpots[size_t(index)];
  fDragStartX = sx;
  fDragStartY = sy;
  fDragStartLocal = local;
  fDragMoved = false;
  Session()->BeginGesture(QStringLiteral("develop.edit.redEyeMove"), {}, RedEyeFocus);
  RefreshControls();
}

void TRetouchBinding::UpdateDrag(double sx, double sy, QPointF local) {
  int w = 0, h = 0;
  if (fDragKind == rdNone || !OverlayNativeSize(fViewer, w, h)) return;
  if (Distance(local, fDragStartLocal) > ClickSlop) fDragMoved = true;
  // Below the slop nothing is sent, so a click with a slight tremble keeps the detected centre and
  // radius.
  if (!fDragMoved) return;
  TRedEyeSpot spot = fDragStart;
  switch (fDragKind) {
    case rdCreate:
      // Centred on the press, not on a detected centre.
      spot.X = fDragStartX / w;
      spot.Y = fDragStartY / h;
      // Dragging 60 pixels away on a photo 6000 wide gives a radius of 0.01. The amount stays as
      // set at the press.
      spot.Radius = std::clamp(std::hypot(sx - fDragStartX, sy - fDragStartY) / w, MinRedEyeRadius,
                               MaxRedEyeRadius);
      break;
    case rdMove:
      spot.X += (sx - fDragStartX) / w;
      spot.Y += (sy - fDragStartY) / h;
      break;
    case rdResize:
      // Measured from the spot's centre in any direction, so the pointer need not stay on the
      // right where the handle is drawn.
      spot.Radius = std::clamp(std::hypot(sx - spot.X * w, sy - spot.Y * h) / w, MinRedEyeRadius,
                               MaxRedEyeRadius);
      break;
    case rdNone:
      break;
  }
  // The spot is rebuilt from fDragStart each time, so overwriting it in the list adds up no
  // rounding errors.
  fDragSpots[size_t(fDragIndex)] = spot;
  Session()->UpdateGesture({SpotsChange(fDragSpots)});
}

void TRetouchBinding::EndDrag() {
  if (fDragKind == rdNone) return;
  if (fDragKind == rdCreate) fSelected = fDragIndex;
  // Cleared before EndGesture, so anything that call sets off finds no drag in progress.
  fDragKind = rdNone;
  if (TEditSession* session = Session()) session->EndGesture();
  RefreshControls();
  Notify(true);
}

void TRetouchBinding::ViewerPaint(QPainter& painter) {
  int w = 0, h = 0;
  if (!OverlayNativeSize(fViewer, w, h)) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < int(fSpots.size()); ++i) {
    const TRedEyeSpot& spot = fSpots[size_t(i)];
    const QPointF c = SourceToLocal(fViewer, spot.X * w, spot.Y * h);
    const double r = RadiusLocal(spot);
    const bool selected = i == fSelected;
    // Centre and radius are already in control units here, so the outline is not mapped again.
    StrokeGuide(painter, EllipsePoints(c, r, r, 0, CircleSegments),
                selected ? ColorAccent : GuideLine, selected ? SelectedLineWidth : GuideLineWidth);
    // SpotAt tests for the rim handle at this same point, so the two must change together.
    PaintHandle(painter, c + QPointF(r, 0), selected ? ColorAccent : GuideLine);
  }
  painter.restore();
}
