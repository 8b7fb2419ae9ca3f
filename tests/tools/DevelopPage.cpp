/*
 * Runs the develop panel and the viewer as one live page, with the shared edit session as the
 * single source of undo steps. Look and geometry callbacks of the bindings end in QueueLook, which
 * defers to ApplyLook; that one gathers the look, detail and geometry again and hands them to the
 * viewer and the panel. Edit callbacks end in StepsChanged, which rewrites the undo and redo line.
 * The bindings must exist before the first picture is shown, because ShowPicture calls ApplyLook
 * at once.
 */
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "bindings/BindingProtocol.h"
#include "bindings/ColorBinding.h"
#include "bindings/CurveBinding.h"
#include "bindings/DetailBinding.h"
#include "bindings/DevelopBinding.h"
#include "bindings/GeometryBinding.h"
#include "bindings/MaskBinding.h"
#include "bindings/RetouchBinding.h"
#include "controls/DevelopPanel.h"
#include "engine/EditSession.h"
#include "photo/ImageViewer.h"
#include "photo/PhotoLoader.h"
#include "photo/ShotWhiteBalance.h"
#include "tests/tools/WidgetsPages.h"

namespace {

constexpr int PanelWidth = 300;
// The panel while the wide colour-grading view is on.
constexpr int WidePanelWidth = 560;
constexpr int PanelHeight = 760;
// Must stay above WidePanelWidth - PanelWidth (260), since the wide view takes that much from the
// viewer: 560 - 260 leaves it 300.
constexpr int ViewerWidth = 560;
constexpr int ViewerHeight = 420;

// A half-size linear image of a 6000 x 4000 photo: a sky-like gradient over a warm ground with a
// dark band, so that all four curves of the histogram show, and two red pupils in the sky for the
// red-eye tool.
ILinearImage SyntheticPicture() {
  constexpr int w = 600, h = 400;
  // The native size is ten times the stored one, so geometry is worked out for 6000 x 4000 while
  // just 600 x 400 pixels are filled.
  auto image = TLinearImage::Create(w, h, w * 10, h * 10);
  // The pointer advances three values per pixel and is not reset per row, so the loops rely on
  // rows that follow each other without padding.
  quint16* p = image->Pixels();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x, p += 3) {
      // Positions as fractions from 0 up to, but not including, 1. The casts matter: an integer
      // division would give 0 everywhere.
      const double u = double(x) / w, v = double(y) / h;
      double r, g, b;
      if (v < 0.55) {
        r = 0.15 + 0.2 * v, g = 0.3 + 0.25 * v, b = 0.75 - 0.3 * v;
      } else {
        r = 0.45 * u + 0.1, g = 0.25 * u + 0.08, b = 0.05;
      }
      // Applied after the sky or ground colour is chosen, so the band crosses both. With the
      // centre at 0.3 * 600 = 180 and a half-width of 0.04 * 600 = 24, it covers the columns less
      // than 24 pixels from 180.
      if (std::abs(u - 0.3) < 0.04) r *= 0.2, g *= 0.2, b *= 0.2;
      // The distance is measured in pixels, not fractions, so the pupils are round although the
      // image is wider than high. Their centres are at x = 420 and 456, y = 120, with a radius
      // just under 5 pixels; coming last, they replace the sky colour.
      for (const double eyeX : {0.7, 0.76})
        if (std::hypot((u - eyeX) * w, (v - 0.3) * h) < 5) r = 0.8, g = 0.05, b = 0.05;
      // Scales 0..1 to the full 16-bit range, so 0.8 becomes 52428. The limit of 1.0 keeps a
      // brighter formula from wrapping round in the quint16.
      p[0] = quint16(std::lround(std::min(1.0, r) * 65535));
      p[1] = quint16(std::lround(std::min(1.0, g) * 65535));
      p[2] = quint16(std::lround(std::min(1.0, b) * 65535));
    }
  return image;
}

// The develop panel beside an image viewer, bound to one edit session through the bindings as the
// main window binds them: every step is printed with its label, Ctrl+Z and Ctrl+Y undo and redo,
// and each change draws the photo again from the bindings' look, detail settings and geometry.
// The viewer's overlay goes to the red-eye binding on the Retouch tab and to the mask binding on
// every other, so masks and red-eye spots are made on the photo. The photo is the RAW file of
// --photo, else a synthetic picture.
class TDevelopDemo : public QWidget {
 public:
  // The widgets and the session are made in the initializer list, so that Bind can wire them and
  // Layout can already ask the session for its labels. The picture comes last because drawing it
  // needs the bindings.
  explicit TDevelopDemo(const TWidgetsLog& log)
      : fLog(log),
        fPanel(new TDevelopPanel(this)),
        fViewer(new TImageViewer(this)),
        fSteps(new QLabel(this)),
        fMessage(new QLabel(this)),
        fSession(std::make_unique<TEditSession>()) {
    fPanel->setFixedSize(PanelWidth, PanelHeight);
    fViewer->setFixedSize(ViewerWidth, ViewerHeight);
    fViewer->SetFitCaption(Tr("zoom.fit"));
    fPanel->OnTabChange = [this](TDevelopPanel*, TDevelopTab tab) {
      fLog(QStringLiteral("tab ") + QLatin1String(DevelopTabIds[tab]));
      // The tab decides whether the viewer is in crop mode, so a switch needs a new look pass even
      // when no setting has changed.
      QueueLook();
    };
    fPanel->OnNewMask = [this](TDevelopPanel*) { fLog(QStringLiteral("new mask")); };
    fPanel->AddTargetListener(
        [this](TDevelopPanel*, const QString& target) { fLog("target " + target); });
    Bind();
    Layout();
    const QString photo = WidgetsOptions().Photo;
    if (photo.isEmpty())
      ShowPicture(SyntheticPicture());
    else
      LoadPhoto(photo);
  }

  // Releases the bindings in the reverse of Bind's order while the session, the panel and the
  // viewer they were given still exist. The session goes afterwards as a member, and the child
  // widgets last, in the QWidget destructor.
  ~TDevelopDemo() override {
    fDetail.reset();
    fRetouch.reset();
    fColor.reset();
    fMask.reset();
    fCurve.reset();
    fGeometry.reset();
    fBase.reset();
  }

 private:
  // In the main window's order, so that the base binding follows every change first.
  void Bind() {
    fBase = std::make_unique<TDevelopBinding>(fPanel);
    fGeometry = std::make_unique<TGeometryBinding>(fPanel);
    fCurve = std::make_unique<TCurveBinding>(fPanel);
    fMask = std::make_unique<TMaskBinding>(fPanel);
    fColor = std::make_unique<TColorBinding>(fPanel);
    fRetouch = std::make_unique<TRetouchBinding>(fPanel);
    fDetail = std::make_unique<TDetailBinding>(fPanel);
    fBase->OnEdited = [this] { StepsChanged(); };
    fBase->OnLookChanged = [this] { QueueLook(); };
    fGeometry->OnEdited = [this] { StepsChanged(); };
    fGeometry->OnChanged = [this] { QueueLook(); };
    fCurve->OnEdited = [this] { StepsChanged(); };
    fCurve->OnLookChanged = [this] { QueueLook(); };
    fMask->OnEdited = [this] { StepsChanged(); };
    fMask->OnLookChanged = [this] { QueueLook(); };
    fMask->OnMessage = [this](const QString& key) {
      fMessage->setText(Tr(key));
      fLog("message " + key);
    };
    fRetouch->OnEdited = [this] { StepsChanged(); };
    fRetouch->OnLookChanged = [this] { QueueLook(); };
    fColor->OnEdited = [this] { StepsChanged(); };
    fColor->OnLookChanged = [this] { QueueLook(); };
    fPanel->OnExpandedChange = [this](TDevelopPanel*) {
      // The viewer gives up what the panel takes, as the main window's canvas does.
      const int extra = fPanel->Expanded() ? WidePanelWidth - PanelWidth : 0;
      fPanel->setFixedWidth(PanelWidth + extra);
      fViewer->setFixedWidth(ViewerWidth - extra);
      fSteps->setMinimumWidth(ViewerWidth - extra);
      adjustSize();
      // Called once the panel has its new width, so the colour binding finds the final size.
      fColor->ExpandedChanged();
      fLog(fPanel->Expanded() ? QStringLiteral("wide view") : QStringLiteral("compact view"));
    };
    fDetail->OnEdited = [this] { StepsChanged(); };
    fDetail->OnLookChanged = [this] { QueueLook(); };
    fDetail->OnZoom100 = [this] { fViewer->Zoom100(); };
    fViewer->OnCropBegin = [this](TCropHandle handle) { fGeometry->CropBegin(handle); };
    fViewer->OnCropDrag = [this](TCropHandle handle, double dx, double dy) {
      fGeometry->CropDrag(handle, dx, dy);
    };
    fViewer->OnCropEnd = [this] { fGeometry->CropEnd(); };
    fMask->SetViewer(fViewer);
    fRetouch->SetViewer(fViewer);
    // The overlay router: red eye on the Retouch tab, masks on every other.
    fViewer->OnOverlayMouse = [this](TOverlayMouseKind kind, float x, float y, bool& taken,
                                     Qt::CursorShape& cursor) {
      if (fPanel->Tab() == dtRetouch)
        fRetouch->ViewerMouse(kind, x, y, taken, cursor);
      else
        fMask->ViewerMouse(kind, x, y, taken, cursor);
    };
    fViewer->OnOverlayPaint = [this](QPainter& painter) {
      if (fPanel->Tab() == dtRetouch)
        fRetouch->ViewerPaint(painter);
      else
        fMask->ViewerPaint(painter);
    };
    // Sessions are handed out after the callbacks and the viewer are set, so anything a binding
    // reports while it takes the session already reaches this page.
    fBase->SetSession(fSession.get());
    fGeometry->SetSession(fSession.get());
    fCurve->SetSession(fSession.get());
    fMask->SetSession(fSession.get());
    fColor->SetSession(fSession.get());
    fRetouch->SetSession(fSession.get());
    fDetail->SetSession(fSession.get());

    // Redo has two shortcuts, Ctrl+Y and Ctrl+Shift+Z. The actions look up fSession when they run.
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { fSession->Undo(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { fSession->Redo(); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { fSession->Redo(); }},
    };
    // The connection keeps its own copy of the action, so the local array may go at the end of
    // Bind. The shortcuts are children of the page and are deleted with it.
    for (const auto& [sequence, action] : keys)
      QObject::connect(new QShortcut(sequence, this), &QShortcut::activated, this, action);
  }

  void Layout() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(fPanel, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->addWidget(fViewer);
    fSteps->setWordWrap(true);
    fSteps->setMinimumWidth(ViewerWidth);
    column->addWidget(fSteps);
    auto* buttons = new QHBoxLayout;
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"Undo", [this] { fSession->Undo(); }},
        {"Redo", [this] { fSession->Redo(); }},
        {"Target the last mask",
         [this] {
           // Calling back() on an empty list is undefined, so without masks the button does
           // nothing.
           if (!fPanel->Masks().empty())
             fPanel->SetTarget(MaskTargetKey(fPanel->Masks().back().Id));
         }},
        {"Fit", [this] { fViewer->ZoomFit(); }},
    };
    for (const auto& [text, action] : actions) {
      auto* button = new QPushButton(QString::fromLatin1(text));
      // A click leaves the keyboard focus where it was, so the focused control keeps receiving
      // keys.
      button->setFocusPolicy(Qt::NoFocus);
      QObject::connect(button, &QPushButton::clicked, action);
      buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addWidget(fMessage);
    column->addStretch(1);
    row->addLayout(column);
    row->addStretch(1);
    // Fills the steps label for the first time, before any edit has been made.
    StepsChanged();
  }

  void LoadPhoto(const QString& path) {
    fViewer->SetMessage(QFileInfo(path).fileName());
    fViewer->SetBusy(true);
    fLoader = std::make_unique<TPhotoLoader>();
    fLoader->SetOnResult([this](const TPhotoResult& result) {
      // Only two stages are acted on: a failure falls back to the synthetic picture so the page
      // stays usable, and the developed stage brings the linear image. Results of other stages are
      // ignored.
      if (result.Stage == psFailed) {
        fLog("photo: " + result.ErrorMessage);
        fViewer->SetBusy(false);
        fViewer->SetMessage(result.ErrorMessage);
        ShowPicture(SyntheticPicture());
      } else if (result.Stage == psDeveloped) {
        const TRawMetadata& meta = result.Metadata;
        // Set before ShowPicture, whose immediate ApplyLook builds the look from the base binding.
        // Without metadata the default white balance is used.
        fBase->SetWhiteBalance(result.HasMetadata ? ShotWhiteBalance(meta) : DefaultWhiteBalance());
        fViewer->SetBusy(false);
        ShowPicture(result.Linear);
      }
    });
    fLoader->Load(path, true, true, true);
  }

  // The order counts: ApplyLook returns early without fPicture, and the geometry needs the source
  // size before it is built. The viewer gets the pixels last, when look, detail and geometry
  // already fit them.
  void ShowPicture(const ILinearImage& picture) {
    fPicture = picture;
    fGeometry->SetSourceSize(picture->NativeWidth(), picture->NativeHeight());
    ApplyLook();
    fViewer->SetLinear(picture);
  }

  // One look application per burst of changes, as the main window queues it.
  void QueueLook() {
    if (fLookQueued) return;
    fLookQueued = true;
    // A zero timer fires when control is back in the event loop, so ten slider callbacks in one go
    // cost one ApplyLook. With this as context, a pending call is dropped when the page is
    // destroyed.
    QTimer::singleShot(0, this, [this] { ApplyLook(); });
  }

  void ApplyLook() {
    // Cleared first, so a change reported during this pass queues another one instead of being
    // lost.
    fLookQueued = false;
    if (!fPicture) return;
    const int w = fPicture->NativeWidth(), h = fPicture->NativeHeight();
    // Uses the native size, not the stored one: 6000 x 4000 for the synthetic picture.
    const IDevelopLook look = fBase->BuildLook(w, h, fMask->ShowMaskId());
    fViewer->SetLook(look);
    fMask->UpdateOverlay();
    fViewer->SetDetail(fDetail->BuildSettings());
    // On the geometry tab the viewer gets the cropping variant of the geometry along with the crop
    // rectangle. The panel is given the other variant on every tab.
    const bool cropping = fPanel->Tab() == dtGeometry;
    fViewer->SetGeometry(fGeometry->BuildGeometry(cropping));
    fViewer->SetCropMode(cropping);
    fViewer->SetCropRect(fGeometry->CropRectPx());
    fPanel->ShowImage(fPicture, look, fGeometry->BuildGeometry(false));
  }

  void StepsChanged() {
    QString key;
    QStringList args;
    QString text = fSession->UndoLabel(key, args)
                       ? TrFmt("menu.undoNamed", {StepLabelText(key, args)})
                       : Tr("menu.undo");
    // Built before the RedoLabel call below, which reuses key and args.
    const QString undo = key.isEmpty() ? QString() : StepLabelText(key, args);
    // Compared with the previous label, so notifications that leave the same step on top do not
    // log it again. After an undo, the step that is now on top is logged if its label differs.
    if (undo != fLastUndo && !undo.isEmpty()) fLog("step " + undo);
    fLastUndo = undo;
    if (fSession->RedoLabel(key, args))
      text += QStringLiteral("   |   ") + TrFmt("menu.redoNamed", {StepLabelText(key, args)});
    fSteps->setText(
        QStringLiteral("%1   (%2 steps)").arg(text).arg(fSession->History().UndoCount()));
  }

  TWidgetsLog fLog;
  TDevelopPanel* fPanel;
  TImageViewer* fViewer;
  QLabel* fSteps;
  QLabel* fMessage;
  // Declared before the bindings, so by member order too it outlives them.
  std::unique_ptr<TEditSession> fSession;
  std::unique_ptr<TDevelopBinding> fBase;
  std::unique_ptr<TGeometryBinding> fGeometry;
  std::unique_ptr<TCurveBinding> fCurve;
  std::unique_ptr<TMaskBinding> fMask;
  std::unique_ptr<TColorBinding> fColor;
  std::unique_ptr<TRetouchBinding> fRetouch;
  std::unique_ptr<TDetailBinding> fDetail;
  std::unique_ptr<TPhotoLoader> fLoader;
  // Null until ShowPicture runs; ApplyLook does nothing until then.
  ILinearImage fPicture;
  // True from QueueLook until the next ApplyLook, whether that comes from the timer or directly
  // from ShowPicture.
  bool fLookQueued = false;
  QString fLastUndo;
};

}  // namespace

QWidget* MakeDevelopPage(const TWidgetsLog& log) {
  return new TDevelopDemo(log);
}
