#pragma once

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "bindings/BindingProtocol.h"
#include "core/Localizer.h"
#include "engine/EditSession.h"
#include "engine/Masks.h"
#include "engine/MasksJson.h"
#include "photo/ImageViewer.h"

class QLineEdit;
class QObject;
class QPainter;
class TChipBar;
class TDevelopPanel;
class TKelvoSlider;
class TRowList;

// The photo's local masks, one JSON list under the edit key "masks", on the Masks tab and on the
// image viewer's overlay. The panel side lists the masks (the panel's edit target is the selected
// mask), names, duplicates, inverts and deletes them, combines and removes their components and
// edits density, feather and the luminosity and colour ranges; the overlay side draws gradients,
// drags their handles, paints brush strokes, picks tones and colours from the photo and finds the
// subject. Every step carries the focus "masks/list". A mask's own adjustments are ordinary keys
// under "m" and its id, which the other bindings edit while it is the target; they go and come with
// the mask on delete and duplicate.
//
// The binding alone switches the viewer's overlay mode, for the red-eye tool too. The shape,
// eraser, size and feather of the brush and the show-mask chip are not part of the edit state and
// work without a session. Free it before the panel. Main thread only.
class TMaskBinding {
 public:
  // Tool chips, and what Armed() holds (-1: none). The subject tool acts at once and never stays
  // armed.
  enum TTool { ToolLinear, ToolRadial, ToolBrush, ToolLuminosity, ToolColor, ToolSubject };
  // Mode chips: a component made in Add, Subtract or Intersect goes into the selected mask with the
  // op of index mode - 1.
  enum TMode { ModeNew, ModeAdd, ModeSubtract, ModeIntersect };

  static constexpr double DefaultBrushSizePct = 6;
  static constexpr double DefaultBrushFeatherPct = 50;
  // A linear gradient made by a click reaches this share of the height down; a radial one gets
  // both radii as this share of the width; no radius drags below MinRadius.
  static constexpr double ClickGradientLength = 0.25;
  static constexpr double ClickRadius = 0.15;
  static constexpr double MinRadius = 0.005;
  // Control units a press must travel before a gradient drag counts as moved.
  static constexpr double MoveSlop = 3;

  explicit TMaskBinding(TDevelopPanel* panel);
  ~TMaskBinding();
  TMaskBinding(const TMaskBinding&) = delete;
  TMaskBinding& operator=(const TMaskBinding&) = delete;

  TEditSession* Session() const { return fLink.Session(); }
  // Nothing for the current session; otherwise drops the drag, the armed tool, the brush
  // continuation and the mode, follows the new one and refreshes. Fires nothing.
  void SetSession(TEditSession* session);
  void ApplyLanguage();
  // The selected mask's id while the show-mask chip is on and the target is a listed mask, else 0.
  int ShowMaskId() const;

  // Hooks the viewer's overlay mouse and paint to this binding (the old viewer's are emptied and
  // its overlay mode switched off); a router may take the hooks over afterwards. None detaches.
  void SetViewer(TImageViewer* viewer);
  TImageViewer* Viewer() const { return fViewer; }
  // The overlay mode: on with a session while the tab is Masks or Retouch, or Base or Curve with a
  // listed mask as target. Repaints the overlay.
  void UpdateOverlay();
  void ViewerMouse(TOverlayMouseKind kind, float x, float y, bool& taken, Qt::CursorShape& cursor);
  void ViewerPaint(QPainter& painter);

  const TMasks& Masks() const { return fMasks; }
  int Armed() const { return fArmed; }
  int Mode() const { return fMode; }
  int CompIndex() const { return fCompIndex; }
  bool ShowMask() const { return fShowMask; }
  TBrushShape BrushShape() const { return fBrushShape; }
  bool BrushErase() const { return fBrushErase; }
  double BrushSizePct() const { return fBrushSizePct; }
  double BrushFeatherPct() const { return fBrushFeatherPct; }

  TChipBar* Tools() const { return fTools; }
  TChipBar* Shapes() const { return fShapes; }
  TChipBar* BrushOpts() const { return fBrushOpts; }
  TChipBar* Modes() const { return fModes; }
  TChipBar* View() const { return fView; }
  TChipBar* Actions() const { return fActions; }
  TChipBar* Ops() const { return fOps; }
  TChipBar* CompActions() const { return fCompActions; }
  TRowList* List() const { return fList; }
  TRowList* Comps() const { return fComps; }
  QLineEdit* NameBox() const { return fName; }

  // The end of a slider or overlay drag (then OnLookChanged).
  std::function<void()> OnEdited;
  // The look must be built again: the target, the shown mask or a drag changed.
  std::function<void()> OnLookChanged;
  // The subject tool's outcome as a language key.
  std::function<void(const QString& key)> OnMessage;

 private:
  // The slider tags: density, feather, brush size, brush feather, tones from and to, hue, range,
  // minimum saturation.
  enum TSliderTag {
    TagDensity = 0,
    TagFeather = 1,
    TagBrushSize = 2,
    TagBrushFeather = 3,
    TagLumLo = 5,
    TagLumHi = 6,
    TagHue = 7,
    TagRange = 8,
    TagSat = 9
  };
  enum TDragKind { mdNone, mdCreate, mdHandle, mdBrush };
  // A linear gradient's full-effect end, zero-effect end and midpoint; a radial gradient's centre
  // and the ends of its two radii.
  enum THandleKind { mhA, mhB, mhMid, mhCenter, mhRX, mhRY };
  struct THandle {
    int Comp = 0;
    THandleKind Kind = mhA;
    QPointF Pos;  // control units
  };
  struct TDrag {
    TDragKind Kind = mdNone;
    int MaskId = 0;
    int Comp = 0;
    THandleKind Handle = mhA;
    double StartX = 0, StartY = 0;  // source pixels of the press
    QPointF StartLocal;
    TMaskComponent Original;  // the component at the press
    TMasks Masks;             // the list the drag edits
    int Tool = -1;
    bool Moved = false;
    int StrokeIndex = 0;
    QPointF LastLocal;  // of the stroke's last point
    // The list's text while a brush stroke grows; not started when a move must write it whole.
    TGrowingStrokeText Text;
  };
  // Where a new component went: its mask, its index there and the step's label key.
  struct TPlacement {
    int MaskId = 0;
    int Comp = 0;
    QString LabelKey;
  };

  // Panel side.
  // The edit change that stores the list, or deletes the key for an empty one.
  static TEditChange MasksChange(const TMasks& masks);
  void BuildControls();
  void AddSlider(TKelvoSlider*& slider, int sectionIndex, const char* name, int tag, double min,
                 double max, double defaultValue, double step, int decimals, float gap);
  void RefreshControls();
  void TargetChanged();
  void Notify(bool edited);
  bool Editable() const { return CanEdit(Session()); }
  int SelectedId() const;
  int SelectedIndex() const;
  QString MaskName(const TMask& mask) const;
  QStringList KeysOfMask(int id) const;
  void ApplyMasks(const QString& labelKey, const QStringList& args, const TEditChanges& changes);
  void SelectMask(int id);
  void ToolPicked(int index);
  void ShapePicked(int index);
  void BrushOptPicked();
  void ModePicked(int index);
  void ViewPicked();
  void ListPicked(int index);
  void CompPicked(int index);
  void ActionPicked(int index);
  void DeleteMask(int id);
  void DuplicateMask(int id);
  void OpPicked(int index);
  void CompActionPicked();
  void CommitName();
  TMasks ListWith(int tag, double value, QString& labelKey) const;
  void SliderBeginDrag(int tag, double value);
  void SliderChange(int tag, double value);
  void SliderEndDrag(int tag, double value);
  void Disconnect();

  // Overlay side.
  bool NativeSize(int& width, int& height) const;
  void RepaintOverlay();
  std::vector<THandle> HandlesOf(int maskIndex) const;
  int HandleAt(const std::vector<THandle>& handles, double x, double y) const;
  bool PlaceComponent(TMasks& list, TMaskComponent component, TPlacement& placement) const;
  // Empties the drag and starts one of the kind on the list.
  void StartDrag(TDragKind kind, int maskId, int comp, double sx, double sy, QPointF local,
                 TMasks masks);
  // Opens the drag's step and shows its list with the new stroke or component, whose mask becomes
  // the target.
  void ShowNewComponent(const TPlacement& placement);
  void BeginCreate(double sx, double sy, QPointF local);
  void BeginHandleDrag(const THandle& handle, double sx, double sy, QPointF local);
  void BeginBrush(double sx, double sy, QPointF local);
  void UpdateDrag(double sx, double sy, QPointF local);
  void UpdateBrush(double sx, double sy, QPointF local);
  // The growing stroke as fMasks shows it, or null.
  TBrushStroke* ShownStroke();
  void EndDrag();
  void TargetMask(int maskId, int comp);
  bool SamplePixel(double sx, double sy, double& r, double& g, double& b) const;
  void CreateLuminosity(double sx, double sy);
  void CreateColor(double sx, double sy);
  bool AddComponent(const TMaskComponent& component);
  void CreateSubject();
  double BrushRadiusLocal(QPointF local) const;
  void PaintBrushCursor(QPainter& painter) const;
  void PaintGuides(QPainter& painter, const TMask& mask) const;

  QPointer<TDevelopPanel> fPanel;
  TSessionLink fLink;
  QPointer<TImageViewer> fViewer;
  TMasks fMasks;
  QString fMasksText;  // the session's text that fMasks holds
  TChipBar* fTools = nullptr;
  TChipBar* fModes = nullptr;
  TChipBar* fView = nullptr;
  TChipBar* fActions = nullptr;
  TChipBar* fOps = nullptr;
  TChipBar* fCompActions = nullptr;
  TChipBar* fShapes = nullptr;
  TChipBar* fBrushOpts = nullptr;
  TRowList* fList = nullptr;
  TRowList* fComps = nullptr;
  QLineEdit* fName = nullptr;
  std::unique_ptr<QObject> fNameFilter;
  TKelvoSlider* fDensity = nullptr;
  TKelvoSlider* fFeather = nullptr;
  TKelvoSlider* fBrushSize = nullptr;
  TKelvoSlider* fBrushFeather = nullptr;
  TKelvoSlider* fLumLo = nullptr;
  TKelvoSlider* fLumHi = nullptr;
  TKelvoSlider* fColorHue = nullptr;
  TKelvoSlider* fColorRange = nullptr;
  TKelvoSlider* fColorSat = nullptr;
  TBrushShape fBrushShape = bsCircle;
  bool fBrushErase = false;
  double fBrushSizePct = DefaultBrushSizePct;
  double fBrushFeatherPct = DefaultBrushFeatherPct;
  int fBrushMaskId = 0;
  int fBrushComp = -1;
  QPointF fHover;
  bool fHoverValid = false;
  int fArmed = -1;
  int fMode = ModeNew;
  bool fShowMask = false;
  int fCompIndex = 0;
  bool fUpdating = false;
  bool fRefreshing = false;
  bool fSliderDragging = false;
  TDrag fDrag;
  TListenerToken fTargetToken = 0;
};
