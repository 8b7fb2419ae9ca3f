// The main window's creation and shut-down, in their fixed orders.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/CanvasRect.h"
#include "app/EditSessionCache.h"
#include "app/FormMain.h"
#include "app/ShellDialogs.h"
#include "app/WindowChrome.h"
#include "bindings/ColorBinding.h"
#include "bindings/CurveBinding.h"
#include "bindings/DetailBinding.h"
#include "bindings/DevelopBinding.h"
#include "bindings/GeometryBinding.h"
#include "bindings/MaskBinding.h"
#include "bindings/RetouchBinding.h"
#include "controls/ContextMenu.h"
#include "controls/DevelopPanel.h"
#include "core/ClockTimer.h"
#include "core/FontFamily.h"
#include "core/Settings.h"
#include "core/TextFold.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "core/WindowState.h"
#include "library/FolderTreeBinder.h"
#include "library/LibraryInfo.h"
#include "photo/DevelopedCache.h"
#include "photo/PhotoCache.h"
#include "photo/PhotoLoader.h"
#include "photodata/CatalogDb.h"
#include "photodata/CatalogManager.h"
#include "photodata/FolderIndex.h"
#include "photodata/MetadataLoader.h"
#include "presets/PresetImportCommand.h"
#include "presets/PresetPanel.h"

// Set by the constructor and cleared by the destructor, so it is null outside the window's
// lifetime.
TFormMain* FormMain = nullptr;

namespace {

constexpr float TitleFontSize = 19;
// The factor is 64-bit, so the cache budget cannot overflow an int: a preference of 4096 gives
// 4294967296 bytes.
constexpr qint64 Megabyte = 1048576;

// Finds the action by its object name and hangs the text key on it as a property. A name that
// matches no action is passed over silently, so a renamed menu item just loses its key.
void SetTagString(QWidget* form, const char* name, const char* key) {
  if (auto* item = form->findChild<QAction*>(QLatin1String(name)))
    item->setProperty("TagString", QLatin1String(key));
}

}  // namespace

// The order matters: BuildLayout comes first because FormCreate fills the widgets it lays out, and
// the key filter goes in last, so no key press reaches a half-built window.
TFormMain::TFormMain(TAppSettings& settings, QWidget* parent)
    : QWidget(parent), fSettings(settings), fImportHost(std::make_unique<TPresetImportHost>()) {
  FormMain = this;
  fImportHost->Window = this;
  fImportHost->ReloadPresets = [this] {
    if (fPresets) fPresets->Reload();
  };
  BuildLayout();
  FormCreate();
  qApp->installEventFilter(this);
}

TFormMain::~TFormMain() {
  FormDestroy();
  // The menu was created without a parent, so no widget deletes it and the window must do so
  // itself.
  if (fContextMenu) {
    fContextMenu->Close();
    delete fContextMenu.data();
  }
  // A window created later has put itself here, and its pointer must survive the end of this one.
  if (FormMain == this) FormMain = nullptr;
}

void TFormMain::FormCreate() {
  for (int language = 0; language < AppLanguageCount; ++language)
    fLanguageItems[size_t(language)]->setText(
        QString::fromUtf8(LanguageNativeNames[size_t(language)]));
  SetTagString(this, "MenuExport", "menu.export");
  SetTagString(this, "MenuCopyEdits", "menu.copyEdits");
  SetTagString(this, "MenuPasteEdits", "menu.pasteEdits");
  SetTagString(this, "MenuSyncEdits", "menu.syncEdits");
  fCopyGroups = DefaultCopyGroups;
  fPresetGroups = DefaultPresetGroups;
  fSyncGroups = DefaultCopyGroups;
  fSyncFilter = OpenPhotoFilter();
  SetTagString(this, "MenuAddFolder", "menu.addFolder");
  SetTagString(this, "MenuRefresh", "menu.refreshFolders");
  SetTagString(this, "MenuPreferences", "menu.preferences");
  SetTagString(this, "MenuLanguage", "menu.language");
  SetTagString(this, "MenuAbout", "menu.about");
  SetTagString(this, "MenuExit", "menu.exit");
  SetTagString(this, "MenuCatalogRename", "catalog.menu.rename");
  SetTagString(this, "MenuCatalogDelete", "catalog.menu.delete");

  // The title keeps the style's family but takes its own size, weight and colour.
  QFont title = DefaultFont(TitleFontSize);
  title.setBold(true);
  fLabelTitle->setFont(title);
  // HexRgb drops the alpha byte, so a colour of 0xFF102030 becomes #102030 in the style sheet.
  fLabelTitle->setStyleSheet(
      QStringLiteral("color: %1;").arg(QColor::fromRgba(ColorBrand).name(QColor::HexRgb)));

  fBinder = std::make_unique<TFolderTreeBinder>(nullptr, fTreeFolders);
  fBinder->OnSelect = [this](TFolderTreeBinder&) { FolderSelected(); };

  // The viewer, the side panels and the strip belong to their Qt parents, which delete them.
  // FormDestroy therefore only detaches or clears them, while it resets the members held by
  // unique_ptr.
  fViewer = new TImageViewer(fRectCanvas);
  fViewer->setObjectName(QStringLiteral("Viewer"));
  fRectCanvas->layout()->addWidget(fViewer);
  fViewer->OnNeedFullSize = [this] { ViewerNeedFullSize(); };

  fInfo = new TLibraryInfo(fPanelRight);
  fInfo->setObjectName(QStringLiteral("Info"));
  fPanelRight->layout()->addWidget(fInfo);
  fInfo->OnMarksChanged = [this] { MarksEdited(); };

  fDevelop = new TDevelopPanel(fPanelRight);
  fDevelop->setObjectName(QStringLiteral("Develop"));
  fPanelRight->layout()->addWidget(fDevelop);
  fDevelop->hide();

  CreatePresetSide();

  fSessions = std::make_unique<TEditSessionCache>(SessionRoom);

  fDevelopedStore = std::make_unique<TDevelopedStore>();
  fDevelopedStore->OnStored = [this](const QString& path, bool ok) { DevelopedStored(path, ok); };

  fSaveTimer = std::make_unique<TClockTimer>();
  fSaveTimer->SetInterval(SaveDelayMs);
  fSaveTimer->SetSingleShot(true);
  fSaveTimer->OnTimeout = [this] { SaveTimerTick(); };
  fLookTimer = std::make_unique<TClockTimer>();
  // A zero interval runs ApplyLook from the event loop, after the current handler has returned.
  // The flag falls before the call, so it is already down while the look is being applied.
  fLookTimer->SetInterval(0);
  fLookTimer->SetSingleShot(true);
  fLookTimer->OnTimeout = [this] {
    fLookQueued = false;
    ApplyLook();
  };

  CreateBindings();

  fMetaLoader = std::make_unique<TMetadataLoader>(MetadataRoom);
  fMetaLoader->OnResult = [this](const QString& path, const TPhotoMetadata& metadata) {
    MetadataResult(path, metadata);
  };
  fLoader = std::make_unique<TPhotoLoader>();
  fLoader->SetOnResult([this](const TPhotoResult& result) { PhotoResult(result); });
  fCache = std::make_unique<TPhotoCache>(qint64(fSettings.Prefs().Int(PrefPhotoCache)) * Megabyte);

  fStrip = new TFilmstrip(fPanelFilmstrip);
  fStrip->setObjectName(QStringLiteral("Strip"));
  fStripBox->addWidget(fStrip);
  fStrip->OnChange = [this] { FilmstripChange(); };
  fStrip->OnMarkEdit = [this](int index, TMarkField field, int value) {
    StripMarkEdit(index, field, value);
  };
  fStrip->OnContextMenu = [this](int index, QPointF at) { StripContextMenu(index, at); };
  fContextMenu = new TContextMenu;

  // Setting the slider emits its change signal at once, so the flag is up for just these calls. It
  // is lowered on the exception path too, or it would stay up for good.
  fApplyingSettings = true;
  try {
    if (fSettings.ThumbSize() > 0) fStrip->SetThumbSize(fSettings.ThumbSize());
    // The slider takes the size the strip reports, not the stored one, so both agree even when no
    // size was stored or the strip settled on another.
    fTrackThumb->setValue(fStrip->ThumbSize());
  } catch (...) {
    fApplyingSettings = false;
    throw;
  }
  fApplyingSettings = false;

  FitFilmstripPanel();
  ApplyPreferences();
  SetupWindowChrome();
  RestoreWindowState(this, fSettings.Window());
  fLanguageToken = Localizer().AddListener(this, [this](TLocalizer&) { LanguageChanged(); });
  fLanguageListening = true;
  ApplyLanguage();
  SelectModule(amLibrary);

  fManager = std::make_unique<TCatalogManager>(TCatalogManager::DefaultFolder());
  fManager->Refresh();
  const int unreadable = fManager->Unreadable();
  // The remembered catalog wins if it still exists, otherwise the first one listed. With B
  // remembered but only A and C present, A is opened; with no catalogs the name stays empty.
  QString name;
  if (fManager->Exists(fSettings.CatalogName()))
    name = fSettings.CatalogName();
  else if (!fManager->Names().isEmpty())
    name = fManager->Names().first();
  FillCatalogCombo(name);
  OpenCatalog(name);
  if (unreadable > 0)
    SetStatus(
        [unreadable] { return TrFmt(QStringLiteral("status.catalogsSkipped"), {unreadable}); });
}

// Only puts the window state into the settings object. The file is written later, by the Save in
// FormDestroy.
void TFormMain::FormClose() {
  fSettings.SetWindow(CaptureWindowState(this, fSettings.Window()));
}

// Runs once, guarded by fDestroyed. Work is saved first, while the sessions, caches and catalog
// still exist, and the objects it depends on are released after it.
void TFormMain::FormDestroy() {
  if (fDestroyed) return;
  fDestroyed = true;
  if (fLookTimer) fLookTimer->Stop();
  fLookQueued = false;

  // The viewer and both preset panels let go of the GPU object before it is destroyed, so none is
  // left with a dangling pointer.
  if (fViewer) fViewer->SetGpu(nullptr);
  if (fGpu) fGpu->OnNotice = nullptr;
  for (TPresetPanel* panel : {fPresets, fFilters})
    if (panel) panel->SetGpu(nullptr);
  fGpu.reset();

  // FlushEdits needs the sessions and, to store the developed picture, fDevelopedStore and fCache.
  // The report then looks up which sessions are still modified. All of these must therefore
  // outlive both calls, and the bindings are freed before the sessions they edit.
  FlushEdits();
  ReportUnsavedEdits();
  fDevelopedStore.reset();
  fLibHist = QImage();
  FreeBindings();
  fSessions.reset();
  FlushMarks();
  fChrome.reset();

  if (fLanguageListening) Localizer().RemoveListener(fLanguageToken);
  fLanguageListening = false;
  // The tree binder and the strip are silenced before the teardown below, so a selection change
  // during it cannot start loading a folder or photo again.
  if (fBinder) fBinder->OnSelect = nullptr;
  if (fStrip) fStrip->OnChange = nullptr;

  // Nothing may stop the shut-down: a settings file that cannot be written is given up.
  try {
    fSettings.Save();
  } catch (...) {
  }

  fMetaLoader.reset();
  fLoader.reset();
  if (fViewer) fViewer->Clear();
  fCache.reset();
  fFailure.reset();
  fBinder.reset();
  CloseCatalogDb();
  fDb.reset();
  fIndex.reset();
  fManager.reset();
  if (fSaveTimer) fSaveTimer->Stop();
}

void TFormMain::closeEvent(QCloseEvent* event) {
  if (!MayClose()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

// Tries to save everything once more and asks only if something still fails. A single failed photo
// gives one line, its file name and the reason, and the dialog appears; an empty list closes
// without asking.
bool TFormMain::MayClose() {
  if (fDestroyed || fCloseAnswered) return true;
  const QStringList unsaved = RetryUnsavedWork();
  if (unsaved.isEmpty()) return true;
  // Cancel keeps every edit in its session, so the user can mend the folder and close again.
  if (!AskCloseAnyway(this, unsaved)) return false;
  // Remembered so that a further close event does not ask again, and so that ReportUnsavedEdits
  // does not repeat at shut-down what the user has already accepted.
  fCloseAnswered = true;
  return true;
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* keyEvent = static_cast<QKeyEvent*>(event);
  // A local copy that doubles as the "handled" mark: once it is 0, the folder tree's handler is
  // skipped and the filter returns true, which keeps the event from the control. Any other value
  // lets the key travel on as usual.
  int key = keyEvent->key();
  // Installed on the application: the window sees each key once, before the control with the
  // focus (or itself when no control has it), and the folder tree before its own handling.
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return false;
  // Qt offers a key the control ignored to its parents in turn, and each offer passes this filter.
  // Accepting only the focus widget keeps a short cut from running once per parent.
  if (widget != (QApplication::focusWidget() ? QApplication::focusWidget() : this)) return false;
  const QString text = keyEvent->text();
  // Keys such as the arrows carry no text, and front() on an empty string is not allowed, so they
  // pass a null character.
  QChar keyChar = text.isEmpty() ? QChar() : text.front();
  FormKeyDown(key, keyChar, keyEvent->modifiers());
  if (key != 0 && widget == fTreeFolders) TreeFoldersKeyDown(key);
  return key == 0;
}
