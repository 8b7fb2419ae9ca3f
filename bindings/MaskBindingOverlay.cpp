// The mask binding's overlay side: the overlay mode, the mouse on the photo (gradients, handle
// drags, brush strokes, tone and colour picks), the subject tool and the painting of guides,
// handles and the brush cursor.
#include <QPainter>
#include <cmath>
#include <numbers>

#include "bindings/MaskBinding.h"
#include "bindings/ViewerOverlay.h"
#include "controls/DevelopPanel.h"
#include "core/ThemeTokens.h"
#include "engine/ColorGrade.h"
#include "engine/ColorMath.h"
#include "engine/MasksJson.h"
#include "engine/SubjectDetection.h"

namespace {

const QString MasksFocus = QStringLiteral("masks/list");
const QString NewMaskLabel = QStringLiteral("develop.edit.maskNew");
const QString AddLabel = QStringLiteral("develop.edit.maskAdd");

// Points of the brush's circle outline, of the radial gradient's ellipse.
constexpr int CirclePoints = 48;
constexpr int EllipseSegments = 72;
// A stroke point is kept only this far from the last one, in control units, and at least this
// share of the brush radius.
constexpr double MinStrokeStep = 2;
constexpr double StrokeStepShare = 0.15;
// The brush cursor's inner outline, drawn when the feather is above FeatherCoreAbove percent.
constexpr double FeatherCoreAbove = 2;
// White at alpha 0x90, in the alpha-first order QColor::fromRgba reads.
constexpr quint32 FeatherCore = 0x90FFFFFF;
// The luminosity pick's range around the picked lightness, and the ends it snaps to.
constexpr double LumHalfRange = 0.12;
constexpr double LumSnapLow = 0.03;
constexpr double LumSnapHigh = 0.97;
constexpr double LumPickFeather = 0.4;
constexpr double ColorPickRange = 20;
constexpr double ColorPickMinSat = 0.12;
// The sampled window reaches this far from the centre pixel.
constexpr int SampleReach = 2;
// Half the square root of 3, the sideways offset of the two lower corners of an equilateral
// triangle whose corners lie at distance 1 from its centre.
constexpr double SqrtThreeHalves = 0.8660254;

double Distance(QPointF a, QPointF b) {
  return std::hypot(a.x() - b.x(), a.y() - b.y());
}

double Radians(double degrees) {
  return degrees * std::numbers::pi / 180;
}

// The component in the list, or null when its mask or index is gone.
TMaskComponent* ComponentIn(TMasks& masks, int maskId, int comp) {
  const int index = FindMask(masks, maskId);
  if (index < 0) return nullptr;
  std::vector<TMaskComponent>& components = masks[size_t(index)].Components;
  // The pointer leads into the vector itself, so it lasts only until the list is replaced or this
  // mask gains or loses a component.
  return comp >= 0 && comp < int(components.size()) ? &components[size_t(comp)] : nullptr;
}

}  // namespace

bool TMaskBinding::NativeSize(int& width, int& height) const {
  return OverlayNativeSize(fViewer, width, height);
}

void TMaskBinding::RepaintOverlay() {
  if (fViewer) fViewer->InvalidateOverlay();
}

// Both callbacks capture this, so the old viewer has to drop them before the binding moves on;
// otherwise it would still call into a binding that now serves another viewer.
void TMaskBinding::SetViewer(TImageViewer* viewer) {
  if (viewer == fViewer) return;
  if (fViewer) {
    fViewer->OnOverlayMouse = nullptr;
    fViewer->OnOverlayPaint = nullptr;
    fViewer->SetOverlayMode(false);
    fViewer->InvalidateOverlay();
  }
  fViewer = viewer;
  if (fViewer) {
    fViewer->OnOverlayMouse = [this](TOverlayMouseKind kind, float x, float y, bool& taken,
                                     Qt::CursorShape& cursor) {
      ViewerMouse(kind, x, y, taken, cursor);
    };
    fViewer->OnOverlayPaint = [this](QPainter& painter) { ViewerPaint(painter); };
  }
  // Also reached with a null viewer, where UpdateOverlay returns at once.
  UpdateOverlay();
}

// The overlay needs a session and a panel. It is on in the masks and retouch tabs with or without
// a selection, but in the base and curve tabs only while a mask is selected.
void TMaskBinding::UpdateOverlay() {
  if (!fViewer) return;
  bool on = false;
  if (Session() && fPanel) {
    const TDevelopTab tab = fPanel->Tab();
    on = tab == dtMasks || tab == dtRetouch ||
         ((tab == dtBase || tab == dtCurve) && SelectedIndex() >= 0);
  }
  // The mode is set only when it changes, while the repaint is asked for each time because the
  // handles may have changed under the same mode.
  if (fViewer->OverlayMode() != on) fViewer->SetOverlayMode(on);
  fViewer->InvalidateOverlay();
}

// Handles are worked out in source pixels and then mapped to the control, so they follow the view.
// Stored x values are shares of the native width and y values of the height. Kinds other than
// linear and radial give no handles, and a bad index or unknown photo size gives an empty list.
std::vector<TMaskBinding::THandle> TMaskBinding::HandlesOf(int maskIndex) const {
  std::vector<THandle> handles;
  int w = 0, h = 0;
  if (maskIndex < 0 || maskIndex >= int(fMasks.size()) || !NativeSize(w, h)) return handles;
  const std::vector<TMaskComponent>& components = fMasks[size_t(maskIndex)].Components;
  for (int i = 0; i < int(components.size()); ++i) {
    const TMaskComponent& c = components[size_t(i)];
    const auto add = [&](THandleKind kind, double sx, double sy) {
      handles.push_back({i, kind, SourceToLocal(fViewer, sx, sy)});
    };
    if (c.Kind == mkLinear) {
      add(mhA, c.X1 * w, c.Y1 * h);
      add(mhB, c.X2 * w, c.Y2 * h);
      add(mhMid, (c.X1 + c.X2) / 2 * w, (c.Y1 + c.Y2) / 2 * h);
    } else if (c.Kind == mkRadial) {
      // Both radii are shares of the width, so equal numbers make a circle on a photo of any
      // shape. The RY handle sits a quarter turn on from RX: at angle 0 RX is to the right and RY
      // below the centre, at 90 degrees RX is below and RY to the left.
      const double a = Radians(c.Angle), cx = c.X1 * w, cy = c.Y1 * h;
      add(mhCenter, cx, cy);
      add(mhRX, cx + std::cos(a) * c.RX * w, cy + std::sin(a) * c.RX * w);
      add(mhRY, cx - std::sin(a) * c.RY * w, cy + std::cos(a) * c.RY * w);
    }
  }
  return handles;
}

// Returns an index into the given handles, not a component index, or -1 when none is within
// OverlayHitRadius.
int TMaskBinding::HandleAt(const std::vector<THandle>& handles, double x, double y) const {
  int hit = -1;
  double best = OverlayHitRadius;
  for (int i = 0; i < int(handles.size()); ++i) {
    const THandle& handle = handles[size_t(i)];
    const double d = Distance(handle.Pos, QPointF(x, y));
    // Ties go to the current component, which also keeps one at exactly the hit radius.
    if (d < best || (d == best && handle.Comp == fCompIndex)) {
      hit = i;
      best = d;
    }
  }
  return hit;
}

// Turns one mouse event into a step of the current drag: a press picks what to begin from the
// armed tool, moves go to UpdateDrag, and the release ends it. Without a session, or when the
// point does not convert to the photo, the event is ignored.
void TMaskBinding::ViewerMouse(TOverlayMouseKind kind, float x, float y, bool& taken,
                               Qt::CursorShape& cursor) {
  double sx = 0, sy = 0;
  if (!Session() || !LocalToSource(fViewer, x, y, sx, sy)) return;
  const QPointF local(x, y);
  // Done ahead of the switch so that the brush cursor follows the pointer during a stroke as well
  // as between strokes.
  if (fArmed == ToolBrush) {
    fHover = local;
    fHoverValid = true;
    RepaintOverlay();
  }
  switch (kind) {
    case omDown: {
      if (!Editable()) return;
      // Cleared first, so that Kind tells below whether this very press began a drag.
      fDrag = TDrag();
      switch (fArmed) {
        case ToolBrush:
          BeginBrush(sx, sy, local);
          break;
        // The two picks are complete with the press. No drag follows, so taken is set here instead
        // of from fDrag.Kind.
        case ToolLuminosity:
          CreateLuminosity(sx, sy);
          taken = true;
          return;
        case ToolColor:
          CreateColor(sx, sy);
          taken = true;
          return;
        case ToolLinear:
        case ToolRadial:
          BeginCreate(sx, sy, local);
          break;
        // With none of the drawing tools armed, a press can only grab a handle of the selected
        // mask. A miss leaves Kind at mdNone.
        default: {
          const int selected = SelectedIndex();
          const std::vector<THandle> handles = HandlesOf(selected);
          const int hit = HandleAt(handles, x, y);
          if (hit >= 0) BeginHandleDrag(handles[size_t(hit)], sx, sy, local);
          break;
        }
      }
      // The Begin methods return without a drag when the photo size is unknown or a list is full,
      // and the press is then reported as not taken.
      taken = fDrag.Kind != mdNone;
      return;
    }
    case omMove:
      if (fDrag.Kind != mdNone) {
        UpdateDrag(sx, sy, local);
      } else if (fArmed < 0) {
        if (Editable() && HandleAt(HandlesOf(SelectedIndex()), x, y) >= 0) {
          taken = true;
          cursor = Qt::SizeAllCursor;
        }
      } else {
        taken = true;
        cursor = Qt::CrossCursor;
      }
      return;
    case omUp:
      EndDrag();
      return;
  }
}

// Adds the component to the caller's copy of the list and reports where it went. From ModeAdd on
// it joins the selected mask; with no selection, or when that mask already has MaxComponents, it
// starts a new mask instead. False means the list is full and unchanged.
bool TMaskBinding::PlaceComponent(TMasks& list, TMaskComponent component,
                                  TPlacement& placement) const {
  const int selected = SelectedIndex();
  if (fMode >= ModeAdd && selected >= 0 &&
      int(list[size_t(selected)].Components.size()) < MaxComponents) {
    // The op's number is the mode's less one, so the order of the modes and of TMaskOp must stay
    // in step.
    component.Op = TMaskOp(fMode - 1);
    TMask& mask = list[size_t(selected)];
    mask.Components.push_back(component);
    placement = {mask.Id, int(mask.Components.size()) - 1, AddLabel};
    return true;
  }
  if (int(list.size()) >= MaxMasks) return false;
  // The first component of a mask is forced to moAdd, whatever op the caller passed, also when a
  // full mask sent it here from Subtract or Intersect mode.
  component.Op = moAdd;
  const TMask mask = NewMask(NextMaskId(list), component);
  list.push_back(mask);
  placement = {mask.Id, 0, NewMaskLabel};
  return true;
}

void TMaskBinding::TargetMask(int maskId, int comp) {
  const QString target = MaskTargetKey(maskId);
  if (fPanel && fPanel->Target() != target) fPanel->SetTarget(target);
  // Written after SetTarget, so it holds comp even if the change of target sets another index.
  fCompIndex = comp;
}

// Replaces fDrag as a whole, which puts Moved, StrokeIndex and Text back to their defaults.
// Callers therefore fill in Original, Tool, Handle or the stroke fields after this call, not
// before.
void TMaskBinding::StartDrag(TDragKind kind, int maskId, int comp, double sx, double sy,
                             QPointF local, TMasks masks) {
  fDrag = TDrag();
  fDrag.Kind = kind;
  fDrag.MaskId = maskId;
  fDrag.Comp = comp;
  fDrag.StartX = sx;
  fDrag.StartY = sy;
  fDrag.StartLocal = local;
  fDrag.LastLocal = local;
  fDrag.Masks = std::move(masks);
}

// Opens the gesture and leaves it open for UpdateDrag and EndDrag. The list is sent before the
// panel is pointed at the mask, because a new mask's id means nothing to the session until then. A
// brush stroke sends its growing text, a gradient the whole list.
void TMaskBinding::ShowNewComponent(const TPlacement& placement) {
  Session()->BeginGesture(placement.LabelKey, {}, MasksFocus);
  Session()->UpdateGesture({fDrag.Text.Started()
                                ? TEditChange::Json(QLatin1String(MasksKey), fDrag.Text.Text())
                                : MasksChange(fDrag.Masks)});
  TargetMask(placement.MaskId, placement.Comp);
}

// Begins with a gradient of no real size, a radial at MinRadius or a linear with both ends on the
// press, which UpdateDrag then stretches. The reset at the top makes each early return count as no
// drag.
void TMaskBinding::BeginCreate(double sx, double sy, QPointF local) {
  fDrag = TDrag();
  int w = 0, h = 0;
  if (!NativeSize(w, h)) return;
  const TMaskComponent component =
      fArmed == ToolRadial ? NewRadialComponent(sx / w, sy / h, MinRadius, MinRadius, moAdd)
                           : NewLinearComponent(sx / w, sy / h, sx / w, sy / h, moAdd);
  TMasks list = fMasks;
  TPlacement placement;
  if (!PlaceComponent(list, component, placement)) return;
  StartDrag(mdCreate, placement.MaskId, placement.Comp, sx, sy, local, list);
  // Taken back from the list and not from component, because PlaceComponent may have changed the
  // op.
  fDrag.Original = *ComponentIn(list, placement.MaskId, placement.Comp);
  fDrag.Tool = fArmed;
  ShowNewComponent(placement);
}

// Needs a selected mask. That holds because HandlesOf gives no handles for index -1, so there is
// nothing to hit.
void TMaskBinding::BeginHandleDrag(const THandle& handle, double sx, double sy, QPointF local) {
  const TMask& mask = fMasks[size_t(SelectedIndex())];
  StartDrag(mdHandle, mask.Id, handle.Comp, sx, sy, local, fMasks);
  fDrag.Handle = handle.Kind;
  fDrag.Original = mask.Components[size_t(handle.Comp)];
  // Grabbing a handle makes its component the current one, which colours its handles and settles
  // later ties in HandleAt.
  fCompIndex = handle.Comp;
  Session()->BeginGesture(QStringLiteral("develop.edit.maskShape"), {}, MasksFocus);
}

void TMaskBinding::BeginBrush(double sx, double sy, QPointF local) {
  fDrag = TDrag();
  int w = 0, h = 0;
  if (!NativeSize(w, h)) return;
  // The size is a diameter in percent of the native width, so dividing by 200 gives the radius as
  // a share: 10 percent becomes 0.05, or 300 pixels on a photo 6000 wide.
  const TBrushStroke stroke = NewBrushStroke(fBrushShape, fBrushSizePct / 200,
                                             fBrushFeatherPct / 100, fBrushErase, sx / w, sy / h);
  TMasks list = fMasks;
  // The component to paint into: the one the last strokes went to, else in Add, Subtract or
  // Intersect mode the selected mask's current brush component of that op.
  TPlacement placement;
  // A remembered mask or component that has since been deleted gives null here and falls through
  // to the second choice.
  TMaskComponent* target = ComponentIn(list, fBrushMaskId, fBrushComp);
  if (target && target->Kind == mkBrush) {
    placement.MaskId = fBrushMaskId;
    placement.Comp = fBrushComp;
  } else {
    // ComponentIn may have found a component of another kind at the remembered place; without this
    // reset the stroke would go into it.
    target = nullptr;
    const int selected = SelectedIndex();
    if (fMode >= ModeAdd && selected >= 0) {
      TMaskComponent* current = ComponentIn(list, list[size_t(selected)].Id, fCompIndex);
      if (current && current->Kind == mkBrush && current->Op == TMaskOp(fMode - 1)) {
        target = current;
        placement.MaskId = list[size_t(selected)].Id;
        placement.Comp = fCompIndex;
      }
    }
  }
  int strokeIndex = 0;
  if (target) {
    // A full component starts no drag, so the press paints nothing.
    if (int(target->Strokes.size()) >= MaxStrokes) return;
    target->Strokes.push_back(stroke);
    strokeIndex = int(target->Strokes.size()) - 1;
    placement.LabelKey =
        QLatin1String(stroke.Erase ? "develop.edit.maskErase" : "develop.edit.maskBrush");
  } else {
    // Erasing needs a brush component to erase from.
    if (stroke.Erase || !PlaceComponent(list, NewBrushComponent(stroke, moAdd), placement)) return;
  }
  StartDrag(mdBrush, placement.MaskId, placement.Comp, sx, sy, local, list);
  fDrag.StrokeIndex = strokeIndex;
  // Started from the list that already holds the first point, so ShowNewComponent sends this text
  // and later moves only extend it.
  fDrag.Text.Start(fDrag.Masks, FindMask(fDrag.Masks, placement.MaskId), placement.Comp,
                   strokeIndex);
  ShowNewComponent(placement);
  // Remembered after ShowNewComponent, so a change of target there cannot replace it. The next
  // press then continues in this component instead of creating one per stroke.
  fBrushMaskId = placement.MaskId;
  fBrushComp = placement.Comp;
  // Moves add to the text and to fMasks only while both hold the stroke as the session does.
  const TBrushStroke* shown = ShownStroke();
  // If the strokes differ in length or the session's text is not ours, the growing text is dropped
  // and UpdateBrush sends the whole list on each kept point.
  if (!shown || shown->Points.size() != stroke.Points.size() ||
      Session()->State()->Text(QLatin1String(MasksKey), QString()) != fDrag.Text.Text())
    fDrag.Text = TGrowingStrokeText();
}

// Looked up afresh on each move, since fMasks may have been rebuilt and an older pointer would
// dangle.
TBrushStroke* TMaskBinding::ShownStroke() {
  TMaskComponent* c = ComponentIn(fMasks, fDrag.MaskId, fDrag.Comp);
  return c && fDrag.StrokeIndex >= 0 && fDrag.StrokeIndex < int(c->Strokes.size())
             ? &c->Strokes[size_t(fDrag.StrokeIndex)]
             : nullptr;
}

// Rebuilds the dragged gradient from its shape at the press and the current pointer, then sends
// the whole list as one gesture step. Strokes go to UpdateBrush because they do accumulate points.
void TMaskBinding::UpdateDrag(double sx, double sy, QPointF local) {
  if (fDrag.Kind == mdBrush) {
    UpdateBrush(sx, sy, local);
    return;
  }
  int w = 0, h = 0;
  if (!NativeSize(w, h) || !ComponentIn(fDrag.Masks, fDrag.MaskId, fDrag.Comp)) return;
  // Once set, Moved stays set even if the pointer comes back to the press, so EndDrag no longer
  // treats the drag as a click.
  if (Distance(local, fDrag.StartLocal) > MoveSlop) fDrag.Moved = true;
  // Every step starts from the press, so nothing accumulates.
  TMaskComponent c = fDrag.Original;
  const double dx = sx - fDrag.StartX, dy = sy - fDrag.StartY;
  if (fDrag.Kind == mdCreate) {
    if (fDrag.Tool == ToolRadial) {
      // Both distances are divided by the width: 300 pixels across and 300 down on a photo 6000
      // wide give 0.05 and 0.05, a circle.
      c.RX = std::max(std::abs(dx) / w, MinRadius);
      c.RY = std::max(std::abs(dy) / w, MinRadius);
    } else {
      c.X2 = sx / w;
      c.Y2 = sy / h;
    }
  } else {
    switch (fDrag.Handle) {
      case mhA:
        c.X1 = sx / w;
        c.Y1 = sy / h;
        break;
      case mhB:
        c.X2 = sx / w;
        c.Y2 = sy / h;
        break;
      case mhMid:
        // The whole way since the press is added to both ends, so length and direction of the
        // gradient stay as they were.
        c.X1 += dx / w;
        c.X2 += dx / w;
        c.Y1 += dy / h;
        c.Y2 += dy / h;
        break;
      case mhCenter:
        c.X1 += dx / w;
        c.Y1 += dy / h;
        break;
      case mhRX: {
        // With the pointer 300 pixels right of and 300 below the centre, the radius is 424 pixels
        // and the angle 45 degrees. On the centre itself there is no direction, so the old angle
        // is kept.
        const double ex = sx - c.X1 * w, ey = sy - c.Y1 * h;
        c.RX = std::max(std::hypot(ex, ey) / w, MinRadius);
        // This handle also turns the ellipse.
        if (std::abs(ex) > 1e-6 || std::abs(ey) > 1e-6)
          c.Angle = std::atan2(ey, ex) * 180 / std::numbers::pi;
        break;
      }
      case mhRY: {
        // Only the part of the pointer's offset square to the RX axis counts, so this handle
        // changes the radius without turning the ellipse. At angle 0 an offset of 500 across and
        // -200 down gives 200 pixels.
        const double ex = sx - c.X1 * w, ey = sy - c.Y1 * h, a = Radians(c.Angle);
        c.RY = std::max(std::abs(-ex * std::sin(a) + ey * std::cos(a)) / w, MinRadius);
        break;
      }
    }
  }
  // fDrag.Masks stays as it was at the press; the new shape goes into a copy. The check at the top
  // has already shown that the component exists.
  TMasks list = fDrag.Masks;
  *ComponentIn(list, fDrag.MaskId, fDrag.Comp) = c;
  Session()->UpdateGesture({MasksChange(list)});
}

// Appends one point to the stroke in fDrag.Masks, then tells the session in one of two ways: by
// extending the growing text, or by writing the whole list when that text is no longer usable.
void TMaskBinding::UpdateBrush(double sx, double sy, QPointF local) {
  int w = 0, h = 0;
  TMaskComponent* c = ComponentIn(fDrag.Masks, fDrag.MaskId, fDrag.Comp);
  if (!NativeSize(w, h) || !c || fDrag.StrokeIndex >= int(c->Strokes.size())) return;
  const double step = std::max(MinStrokeStep, StrokeStepShare * BrushRadiusLocal(local));
  // Measured from the last point kept, not the last event, so slow movement still adds a point
  // once the small steps add up.
  if (Distance(fDrag.LastLocal, local) < step) return;
  std::vector<double>& points = c->Strokes[size_t(fDrag.StrokeIndex)].Points;
  // Points is a flat run of x and y, two numbers to a point. A stroke at the limit ignores further
  // moves.
  if (int(points.size()) >= 2 * MaxStrokePoints) return;
  points.push_back(sx / w);
  points.push_back(sy / h);
  fDrag.LastLocal = local;
  fDrag.Moved = true;
  // Only the point's numbers are written, and fMasks gets them as reading the text would give.
  TBrushStroke* shown = fDrag.Text.Started() ? ShownStroke() : nullptr;
  double readX = 0, readY = 0;
  // The sizes must show fMasks exactly one point behind. They are compared before Append runs, so
  // a mismatch never extends the text.
  if (shown && shown->Points.size() + 2 == points.size() &&
      fDrag.Text.Append(sx / w, sy / h, readX, readY)) {
    const QString text = fDrag.Text.Text();
    shown->Points.push_back(readX);
    shown->Points.push_back(readY);
    // Text and points are both in place before UpdateGesture runs, so fMasks already agrees with
    // what is being sent.
    fMasksText = text;
    if (!Session()->UpdateGesture({TEditChange::Json(QLatin1String(MasksKey), text)})) {
      // Refused: fMasks goes back to what the session holds.
      fMasksText = Session()->State()->Text(QLatin1String(MasksKey), QString());
      fMasks = MasksFromJson(fMasksText);
    }
    return;
  }
  // Once dropped, the text is not restarted within this stroke, so its remaining points take this
  // slower path too.
  fDrag.Text = TGrowingStrokeText();
  Session()->UpdateGesture({MasksChange(fDrag.Masks)});
}

// Closes the gesture opened at the press. The session may be gone by now, so it is checked before
// each use, while the drag state is cleared either way.
void TMaskBinding::EndDrag() {
  if (fDrag.Kind == mdNone) return;
  TEditSession* session = Session();
  if (fDrag.Kind == mdCreate) {
    if (!fDrag.Moved) {
      // A click: the gradient gets its click size.
      TMaskComponent c = fDrag.Original;
      if (fDrag.Tool == ToolRadial) {
        c.RX = c.RY = ClickRadius;
      } else {
        c.X2 = c.X1;
        // The click gradient runs straight down from the press by a share of the photo's height.
        c.Y2 = c.Y1 + ClickGradientLength;
      }
      TMasks list = fDrag.Masks;
      if (TMaskComponent* target = ComponentIn(list, fDrag.MaskId, fDrag.Comp)) {
        *target = c;
        if (session) session->UpdateGesture({MasksChange(list)});
      }
    }
    // A gradient tool is good for one gradient and then disarms; the brush skips this branch and
    // stays armed for the next stroke.
    fArmed = -1;
    fMode = ModeNew;
  }
  // Cleared before EndGesture, so whatever that call sets off finds no drag under way.
  fDrag = TDrag();
  if (session) session->EndGesture();
  RefreshControls();
  Notify(true);
}

// Averages a window of 5 by 5 pixels into values from 0 to 1, which evens out noise in a pick. On
// failure all three outputs are 0.
bool TMaskBinding::SamplePixel(double sx, double sy, double& r, double& g, double& b) const {
  r = g = b = 0;
  int w = 0, h = 0;
  if (!NativeSize(w, h)) return false;
  const ILinearImage& image = fViewer->Linear();
  const int iw = image->Width(), ih = image->Height();
  if (iw <= 0 || ih <= 0) return false;
  const double scale = image->Scale();
  // The image may be smaller than the photo, hence the scale. The clamp catches rounding past the
  // edge: 5999.5 at scale 0.5 rounds to 3000, one beyond the last column of a 3000 wide image.
  const int cx = std::clamp(int(std::nearbyint(sx * scale)), 0, iw - 1);
  const int cy = std::clamp(int(std::nearbyint(sy * scale)), 0, ih - 1);
  const quint16* pixels = image->Pixels();
  double sum[3] = {0, 0, 0};
  for (int dy = -SampleReach; dy <= SampleReach; ++dy)
    for (int dx = -SampleReach; dx <= SampleReach; ++dx) {
      // At the border the edge pixels are repeated, so the divisor stays 25. A pick on a corner
      // counts the corner pixel nine times.
      const int x = std::clamp(cx + dx, 0, iw - 1), y = std::clamp(cy + dy, 0, ih - 1);
      // Three 16-bit channels per pixel, rows packed without gaps. The index is computed as
      // qsizetype because a large image could overflow int.
      const quint16* p = pixels + (qsizetype(y) * iw + x) * 3;
      for (int k = 0; k < 3; ++k)
        sum[k] += p[k];
    }
  constexpr double count = (2 * SampleReach + 1) * (2 * SampleReach + 1);
  r = sum[0] / count / 65535;
  g = sum[1] / count / 65535;
  b = sum[2] / count / 65535;
  return true;
}

void TMaskBinding::CreateLuminosity(double sx, double sy) {
  double r = 0, g = 0, b = 0;
  if (!Editable() || !SamplePixel(sx, sy, r, g, b)) return;
  // The mean of the window's luminances, as the pixels' own weights give them.
  const float mean = float(0.288 * r + 0.7119 * g + 0.0001 * b);
  const double lum = EncodeLum(mean);
  double lo = lum - LumHalfRange, hi = lum + LumHalfRange;
  // A lightness of 0.14 gives 0.02 to 0.26, and the low end snaps to 0; 0.9 gives 0.78 to 1.02,
  // and the high end becomes 1. Picks near black or white thus include the very ends.
  if (lo < LumSnapLow) lo = 0;
  if (hi > LumSnapHigh) hi = 1;
  AddComponent(NewLuminosityComponent(std::max(lo, 0.0), std::min(hi, 1.0), LumPickFeather, moAdd));
}

void TMaskBinding::CreateColor(double sx, double sy) {
  double r = 0, g = 0, b = 0;
  if (!Editable() || !SamplePixel(sx, sy, r, g, b)) return;
  double hue = 0, saturation = 0;
  PixelHueSat(r, g, b, hue, saturation);
  // Only the hue comes from the photo, rounded to a whole number. Range and least saturation are
  // fixed, so a pale and a strong tone of one hue give the same component.
  AddComponent(NewColorComponent(std::nearbyint(hue), ColorPickRange, ColorPickMinSat,
                                 DefaultFeather, moAdd));
}

// Adds a finished component as a single edit, without a gesture. When there is no room it returns
// false and leaves the tool armed.
bool TMaskBinding::AddComponent(const TMaskComponent& component) {
  TMasks list = fMasks;
  TPlacement placement;
  if (!PlaceComponent(list, component, placement)) return false;
  fArmed = -1;
  // Must follow PlaceComponent, which reads fMode to choose between the selected mask and a new
  // one.
  fMode = ModeNew;
  Session()->Apply(placement.LabelKey, {}, {MasksChange(list)}, MasksFocus);
  TargetMask(placement.MaskId, placement.Comp);
  RefreshControls();
  return true;
}

void TMaskBinding::CreateSubject() {
  if (!Editable() || !fViewer || !fViewer->Linear()) return;
  TSubjectResult result;
  // When no subject is found, the masks, the mode and the armed tool stay as they are.
  if (!FindSubject(fViewer->Linear(), result)) {
    if (OnMessage) OnMessage(QStringLiteral("develop.mask.noSubject"));
    return;
  }
  // The message reports the detection, also when the list is full and nothing was added.
  AddComponent(NewSubjectComponent(result.W, result.H, result.Coverage, moAdd));
  if (OnMessage) OnMessage(QStringLiteral("develop.mask.subjectFound"));
}

// The brush radius in control units at this place on the photo, so it follows the zoom. The stroke
// spacing and the cursor share it, which keeps both in proportion. Falls back to 10 when the point
// cannot be converted.
double TMaskBinding::BrushRadiusLocal(QPointF local) const {
  constexpr double fallback = 10;
  int w = 0, h = 0;
  double sx = 0, sy = 0;
  if (!NativeSize(w, h) || !LocalToSource(fViewer, local.x(), local.y(), sx, sy)) return fallback;
  return LocalLength(fViewer, sx, sy, fBrushSizePct / 200 * w, 1);
}

void TMaskBinding::ViewerPaint(QPainter& painter) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (fArmed == ToolBrush && fHoverValid) PaintBrushCursor(painter);
  const int selected = SelectedIndex();
  int w = 0, h = 0;
  if (selected >= 0 && NativeSize(w, h)) {
    // Guides go first so that the handles lie on top of them. The size check above also covers
    // PaintGuides, which does not test it again.
    PaintGuides(painter, fMasks[size_t(selected)]);
    for (const THandle& handle : HandlesOf(selected))
      PaintHandle(painter, handle.Pos, handle.Comp == fCompIndex ? ColorAccent : GuideLine);
  }
  painter.restore();
}

void TMaskBinding::PaintGuides(QPainter& painter, const TMask& mask) const {
  int w = 0, h = 0;
  NativeSize(w, h);
  // Shapes are built in source pixels and mapped point by point, so they undergo the same view
  // transform as the handles.
  const auto mapped = [this](const QPolygonF& source) {
    QPolygonF local;
    for (const QPointF& p : source)
      local.append(SourceToLocal(fViewer, p.x(), p.y()));
    return local;
  };
  for (const TMaskComponent& c : mask.Components) {
    if (c.Kind == mkLinear) {
      const QPointF a(c.X1 * w, c.Y1 * h), b(c.X2 * w, c.Y2 * h);
      StrokeGuide(painter, mapped({a, b}));
      const double length = Distance(a, b);
      // With both ends on one spot there is no direction, and the division below would be by zero.
      if (length > 1e-6) {
        // Lines through both ends across the whole photo, square to the gradient.
        const double reach = std::hypot(double(w), double(h));
        const QPointF across(-(b.y() - a.y()) / length * reach, (b.x() - a.x()) / length * reach);
        for (const QPointF& end : {a, b})
          StrokeGuide(painter, mapped({end - across, end + across}));
      }
    } else if (c.Kind == mkRadial) {
      StrokeGuide(painter, mapped(EllipsePoints(QPointF(c.X1 * w, c.Y1 * h), c.RX * w, c.RY * w,
                                                Radians(c.Angle), EllipseSegments)));
    }
  }
}

// Each outline is built around the origin, moved to the pointer and closed by repeating its first
// point.
void TMaskBinding::PaintBrushCursor(QPainter& painter) const {
  const double r = BrushRadiusLocal(fHover);
  const auto outline = [&](double size) {
    QPolygonF points;
    switch (fBrushShape) {
      case bsSquare:
        points << QPointF(-size, -size) << QPointF(size, -size) << QPointF(size, size)
               << QPointF(-size, size);
        break;
      case bsTriangle:
        // One corner points up and all three lie at distance size from the pointer, so the
        // triangle fits the circle of the same size.
        points << QPointF(0, -size) << QPointF(SqrtThreeHalves * size, 0.5 * size)
               << QPointF(-SqrtThreeHalves * size, 0.5 * size);
        break;
      case bsCircle:
        points = EllipsePoints(QPointF(), size, size, 0, CirclePoints);
        // The last point is dropped because the shared code below closes the outline itself.
        points.removeLast();
        break;
    }
    points.translate(fHover);
    points.append(points.first());
    return points;
  };
  StrokeGuide(painter, outline(r));
  if (fBrushFeatherPct > FeatherCoreAbove) {
    painter.setPen(QPen(QColor::fromRgba(FeatherCore), 1));
    // The inner outline shrinks as the feather grows: with a radius of 50 and a feather of 40
    // percent it is drawn at 30.
    painter.drawPolyline(outline(r * (1 - fBrushFeatherPct / 100)));
  }
}
