#pragma once

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "app/CaptionButton.h"
#include "core/AppTypes.h"
#include "core/Localizer.h"
#include "engine/DevelopTypes.h"
#include "engine/EditGroups.h"
#include "engine/EditState.h"
#include "engine/LinearImage.h"
#include "library/Filmstrip.h"
#include "photo/GpuRenderer.h"
#include "photo/ImageViewer.h"
#include "photo/JpegLimits.h"
#include "photo/PhotoResult.h"
#include "photodata/PhotoFilter.h"
#include "photodata/PhotoMarks.h"

class QAbstractButton;
class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QStatusBar;
class QTreeWidget;
class QVBoxLayout;
class TAppSettings;
class TCanvasRect;
class TCatalogDb;
class TCatalogManager;
class TClockTimer;
class TColorBinding;
class TContextMenu;
class TCurveBinding;
class TDetailBinding;
class TDevelopBinding;
class TDevelopPanel;
class TDevelopedStore;
class TEditSession;
class TEditSessionCache;
class TFilmstrip;
class TFolderIndex;
class TFolderTreeBinder;
class TGeometryBinding;
class TMaskBinding;
class TRetouchBinding;
class TLibraryInfo;
class TMetadataLoader;
class TPhotoCache;
class TPhotoCacheEntry;
class TPhotoLoader;
class TPhotoMetadata;
class TPresetPanel;
class TTextTabs;
class TWindowChrome;
struct TPreset;
struct TPresetImportHost;

// Who reports that the look must be applied again: a binding (which also ends the before view),
// the develop panel, or nobody.
enum TLookSender { lsNone, lsBinding, lsDevelopPanel };

// How a sync went: the photos whose change was written, those whose change could not be written,
// and the first reason.
struct TSyncOutcome {
  qint64 Written = 0;
  qint64 Failed = 0;
  QString FirstError;
};

// The preset store's calls that tests stand in for; each starts as the store's own.
struct TPresetStoreCalls {
  std::function<void(const QString& collection)> DeleteCollection;
};
TPresetStoreCalls RealPresetStoreCalls();

// The state of the photo on screen.
enum TPhotoState { phNone, phLoading, phDeveloping, phReady, phNoPreview, phFailed };

// The main window: the top bar with the module buttons and the main menu, the catalogue and folder
// side, the photo canvas, the information and develop panels and the filmstrip with the status
// line. It owns every long-lived object of the running program and turns the user's commands into
// calls on them. The layout is built in code; every control and menu item carries its name as its
// objectName. Its methods are split by concern over the FormMain*.cpp files. Main thread only.
class TFormMain : public QWidget {
  Q_OBJECT

 public:
  static constexpr int DesignWidth = 1280;
  static constexpr int DesignHeight = 800;
  static constexpr int MinWidth = 960;
  static constexpr int MinHeight = 600;
  static constexpr int TopBarHeight = 40;
  static constexpr int LeftWidth = 260;
  static constexpr int RightWidth = 300;
  static constexpr int RightWideWidth = 560;
  static constexpr int StatusHeight = 22;
  static constexpr int FilmstripBarHeight = 36;
  static constexpr int LeftTabsHeight = 38;
  static constexpr int SessionRoom = 20;
  static constexpr int MetadataRoom = 300;
  static constexpr int SaveDelayMs = 500;
  // The main menu opens this far left of the menu button's bottom-right corner.
  static constexpr int MenuOffsetX = 230;

  // Builds the layout and runs FormCreate. The settings are the program's (AppSettings) or a
  // test's; they outlive the window.
  explicit TFormMain(TAppSettings& settings, QWidget* parent = nullptr);
  // Runs FormDestroy.
  ~TFormMain() override;

  // --- Start, creation and shut-down ---
  void FormCreate();
  void FormClose();
  void FormDestroy();
  // Before the window closes: every save that failed is tried once more (the shown photo's notes
  // and marks, the bound photo's edits, each photo whose edits could not be written); what still
  // fails is named in the close question. False when the user keeps the window open.
  bool MayClose();

  // --- Language, status line, module switch and main menu ---
  // The status line is a stored text function, evaluated again after a change of language.
  void SetStatus(std::function<QString()> text);
  void SetStatusKey(const QString& key);
  // A text argument is shown unchanged in every language.
  void SetStatusArg(const QString& key, const QString& argument);
  // SetStatusArg, held back while the open catalogue's last save has failed.
  void SetResultArg(const QString& key, const QString& argument);
  void ApplyLanguage();
  void LanguageChanged();
  QAction* LanguageItem(TAppLanguage language) const;
  void LanguageClick(QAction* sender);
  QAbstractButton* ModeButton(TAppModule module) const;
  void SelectModule(TAppModule module);
  void ModeClick(QAbstractButton* sender);
  void FitModeTabs();
  // A mode button's width for its caption's measured width at 13 px.
  static int ModeTabWidth(float measured);
  void SyncControls();
  bool WantsDevelop() const { return fModule == amDevelop; }
  void ButtonMenuClick();
  // Where the main menu opens, in global coordinates.
  QPoint MainMenuPoint() const;
  void MenuExitClick();
  void MenuAboutClick();

  // --- Preferences and the GPU ---
  void MenuPreferencesClick();
  void ApplyPreferences();
  void ApplyGpuPreference();
  void GpuNotice(TGpuNotice notice);
  void ShowGpuNotice(TGpuNotice notice);
  QString GpuPreferenceInfo();
  // The canvas colour of a value of "image.background": mid, black, or dark for any other.
  static quint32 BackgroundColor(qint32 choice);
  // Makes the GPU renderer when it is first wanted; tests and tools set its options or stand in a
  // renderer of their own. Unset: a renderer with the default options.
  static std::function<std::unique_ptr<TGpuRenderer>()> MakeGpu;

  // --- Title bar ---
  void SetupWindowChrome();
  // One caption button at the right end of the top bar, the buttons in their order.
  TCaptionButton* AddCaptionButton(TCaptionGlyph glyph, void (TFormMain::*handler)(), int order);
  int ChromeHitTest(QPointF point);
  void ChromeStateChanged();
  void ChromeMaxButton(bool hot, bool pressed);
  void CaptionMinimizeClick();
  void CaptionMaximizeClick();
  void CaptionCloseClick();

  // --- Photo loading and display ---
  void LoadPhoto(const QString& path, bool keepImage);
  void FilmstripChange();
  void PhotoResult(const TPhotoResult& result);
  void ViewerNeedFullSize();
  void RequestMetadata(const QString& path);
  void MetadataResult(const QString& path, const TPhotoMetadata& metadata);
  // Library: the photo with its saved edits; false when it has none or nothing could be shown.
  bool ShowEditedPreview(TPhotoCacheEntry* entry, bool keepImage);
  // The stored developed picture of the current photo for the state; false when there is none.
  bool ShowStoredDevelop(TPhotoCacheEntry* entry, const IEditState& state, bool keepImage);
  // A bitmap of height rows of width * 4 bytes B, G, R, A; EArgumentError when the data is short.
  static QImage BgraToBitmap(const QByteArray& data, int width, int height);
  // A JPEG as stored, not turned by its own orientation tag; null when it cannot be decoded or
  // declares a size beyond the bound, which is then refused before any decoding.
  static QImage JpegToBitmap(const QByteArray& data, const TJpegBound& bound);
  QString FailureText() const;
  QString PhotoInfoText() const;
  void UpdatePhotoTexts();
  // Sets key to 0 when it handled the key.
  void FormKeyDown(int& key, QChar& keyChar, Qt::KeyboardModifiers shift);

  // --- Edit sessions, autosave and the look ---
  void SelectEditSession(const QString& path);
  void FlushEdits();
  // Writes the session's edits to the photo's .dop and marks them saved; a failure is kept in
  // fUnsavedEdits and shown on the status line (reason: its text). A photo no longer there gets
  // nothing written and its session becomes read-only.
  bool SaveSessionEdits(const QString& path, TEditSession& session, QString* reason = nullptr);
  // What is left unsaved after one more try of each failed save: a line per photo.
  QStringList RetryUnsavedWork();
  // At shut-down: the status line goes with the window, so each photo whose edits could not be
  // saved is told in the modal shut-down message instead of losing them without a word.
  void ReportUnsavedEdits();
  void StoreDeveloped(const QString& path, bool missingOnly);
  void DevelopedStored(const QString& path, bool ok);
  void EditsEdited();
  void SaveTimerTick();
  void LookChanged(TLookSender sender);
  void ApplyLook();
  void ToggleBefore();
  void OverlayMouse(TOverlayMouseKind kind, float x, float y, bool& taken, Qt::CursorShape& cursor);
  void OverlayPaint(QPainter& painter);
  void SyncWhiteBalance(bool hasMeta, const TRawMetadata& meta);
  void DetailZoom100();
  void DevelopExpandedChanged();
  void DevelopTabChanged(TDevelopTab tab);
  // The display text of an undo step's label.
  static QString StepText(const QString& key, const QStringList& args);
  void UpdateUndoMenu();
  // The session bound to the develop editors (the base binding's), none without one.
  TEditSession* BoundSession() const;
  void MenuUndoClick();
  void MenuRedoClick();

  // --- Catalogues and folders ---
  void OpenCatalog(const QString& name);
  void CloseCatalog();
  void OpenCatalogDb();
  void CloseCatalogDb();
  void RememberCatalog(const QString& name);
  void FillCatalogCombo(const QString& select);
  void ComboCatalogChange();
  QString CatalogNameMessage(TCatalogNameError code) const;
  void NewCatalogClick();
  void CatalogMenuClick();
  void RenameCatalogClick();
  void DeleteCatalogClick();
  void SaveIndex();
  void IndexChanged();
  void UpdateEmptyHint();
  void FolderSelected();
  void ShowFolder(const QString& path);
  void UpdateFolderLabel();
  void AddFolderClick();
  void RemoveFolderClick();
  void MenuRefreshClick();
  // Sets key to 0 when it handled the key.
  void TreeFoldersKeyDown(int& key);

  // --- Filmstrip, marks and photo commands ---
  void FitFilmstripPanel();
  void ThumbSizeChange();
  void ShowPhotoMarks(const QString& path);
  void FlushMarks();
  void MarksEdited();
  void StripMarkEdit(int index, TMarkField field, int value);
  void IndexMarks(const QString& path, const TPhotoMarks& marks);
  void UpdateTagSuggestions();
  void StripContextMenu(int index, QPointF at);
  void PhotoRevert(const QString& path);
  void PhotoRotate(const QString& path, bool clockwise);
  void PhotoDelete(const QString& path);

  // True when the photo's RAW file is still there; else the status line says it is gone, and
  // nothing may be written beside it.
  bool PhotoThere(const QString& path);

  // --- Edit and export commands ---
  // The photo's session from the cache, else made from its .dop (an unreadable one counts as
  // none, one of a newer format makes it read-only) and added to the cache.
  TEditSession* SessionFor(const QString& path);
  IEditState CurrentEditState();
  // The photo's edits set to the snapshot's groups, through ApplyChangesTo.
  bool ApplyEditsTo(const QString& path, const TEditSnapshot& snapshot, const QString& labelKey,
                    const QStringList& labelArgs, QString* saveError = nullptr);
  // Applies the changes to the photo's session as one labelled step; true when its edits changed.
  // The bound photo is saved by the save timer; any other photo's .dop is written at once and,
  // when that write fails, saveError gets the reason (cleared otherwise) and the session stays
  // modified. A photo no longer there gets no step: false, its session read-only, saveError
  // saying it is gone.
  bool ApplyChangesTo(const QString& path, const TEditChanges& changes, const QString& labelKey,
                      const QStringList& labelArgs, QString* saveError = nullptr);
  void MenuExportClick();
  void MenuCopyEditsClick();
  void MenuPasteEditsClick();
  void MenuSyncEditsClick();
  // The sync's work once its targets are chosen: the snapshot applied to each as one step.
  TSyncOutcome SyncEditsTo(const QStringList& targets, const TEditSnapshot& snapshot);

  // --- Preset commands and the left tabs ---
  QString PresetTitle(const TPreset& preset) const;
  void UpdatePresetSource();
  void SetLeftTabTexts();
  void LeftTabPicked(int index);
  void PresetApply(const TPreset& preset);
  void PresetPreview(const TPreset& preset, bool active);
  void TestPresetPreview(int index);
  void PresetNew();
  void PresetUpdate(const TPreset& preset);
  void PresetRename(const TPreset& preset);
  void PresetDelete(const TPreset& preset);
  void PresetDeleteCollection(const QString& collection);
  void PresetImport();
  void ImportPresetFiles(const QStringList& files);
  // The preset import's view of this window; tests replace its file chooser and report.
  TPresetImportHost& PresetImportHost() { return *fImportHost; }
  TPresetStoreCalls& PresetStore() { return fPresetStore; }

  // --- Read by tests and tools ---
  TAppModule Module() const { return fModule; }
  QString StatusText() const;
  TAppSettings& Settings() const { return fSettings; }
  TCatalogManager* Manager() const { return fManager.get(); }
  TFolderIndex* Index() const { return fIndex.get(); }
  TCatalogDb* Db() const { return fDb.get(); }
  TFolderTreeBinder* Binder() const { return fBinder.get(); }
  const QStringList& Files() const { return fFiles; }
  TContextMenu* ContextMenu() const;
  TImageViewer* Viewer() const { return fViewer; }
  TFilmstrip* Strip() const { return fStrip; }
  TLibraryInfo* Info() const { return fInfo; }
  TDevelopPanel* DevelopPanel() const { return fDevelop; }
  TDevelopBinding* Binding() const { return fBinding.get(); }
  TGeometryBinding* GeoBinding() const { return fGeoBinding.get(); }
  TCurveBinding* CurveBinding() const { return fCurveBinding.get(); }
  TMaskBinding* MaskBinding() const { return fMaskBinding.get(); }
  TColorBinding* ColorBinding() const { return fColorBinding.get(); }
  TRetouchBinding* RetouchBinding() const { return fRetouchBinding.get(); }
  TDetailBinding* DetailBinding() const { return fDetailBinding.get(); }
  TEditSessionCache* Sessions() const { return fSessions.get(); }
  TPhotoLoader* Loader() const { return fLoader.get(); }
  TPhotoCache* Cache() const { return fCache.get(); }
  const QString& PhotoPath() const { return fPhotoPath; }
  TPhotoState PhotoState() const { return fPhotoState; }
  const QString& EditPath() const { return fEditPath; }
  const QImage& LibHist() const { return fLibHist; }
  bool ShowingBefore() const { return fShowBefore; }
  bool SavePending() const;
  TTextTabs* LeftTabs() const { return fLeftTabs; }
  TPresetPanel* Presets() const { return fPresets; }
  TPresetPanel* Filters() const { return fFilters; }
  bool PresetPreviewing() const { return fPresetPreviewing; }
  QMenu* MainMenu() const { return fPopupMain; }
  TGpuRenderer* Gpu() const { return fGpu.get(); }
  TWindowChrome* Chrome() const { return fChrome.get(); }
  bool ApplyingSettings() const { return fApplyingSettings; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  QWidget* BuildTopBar();
  QWidget* BuildBottom();
  QWidget* BuildLeft();
  void BuildMenus();
  QAction* AddMenuItem(QMenu* menu, const char* name, const QKeySequence& shortcut, bool enabled,
                       void (TFormMain::*handler)());
  // FormCreate step 10: the built-in preset files, the left tabs and the two preset panels.
  void CreatePresetSide();
  // A status line naming the preset by its title in the language of the moment.
  void SetPresetStatus(const QString& key, const TPreset& preset);
  // The edit-groups dialog for a preset, starting from the groups; false when cancelled.
  bool AskPresetGroups(TEditGroups& groups);
  // The current photo's edits of the groups, pending edits saved first.
  TEditSnapshot PhotoSnapshot(TEditGroups groups);
  // The one place where the develop bindings are made on the develop panel, each wired right
  // after it is made, followed by the viewer's overlay and crop events and the develop panel's
  // events. Bindings still to come join here in their order.
  void CreateBindings();
  // The bindings freed in the reverse order of their creation, before the edit sessions.
  void FreeBindings();
  // ApplyLanguage of each binding that exists, in the order of their creation.
  void BindingsApplyLanguage();
  // Every binding exists: the last one made is there.
  bool BindingsMade() const;
  // The session (none included) handed to each binding in the order of their creation.
  void BindingsSetSession(TEditSession* session);

  TAppSettings& fSettings;

  // Designed controls, named as their objectName.
  QWidget* fToolBarTop = nullptr;
  QLabel* fLabelTitle = nullptr;
  QPushButton* fButtonMenu = nullptr;
  std::array<QAbstractButton*, AppModuleCount> fModeButtons{};
  QButtonGroup* fModeGroup = nullptr;
  QWidget* fPanelBottom = nullptr;
  QStatusBar* fStatusBarBottom = nullptr;
  QLabel* fLabelStatus = nullptr;
  QLabel* fLabelPhotoInfo = nullptr;
  // The photo line the label was last sized for; none before the first.
  std::optional<QString> fPhotoInfoSized;
  QWidget* fPanelFilmstrip = nullptr;
  QVBoxLayout* fStripBox = nullptr;  // where the filmstrip lies, with its margins
  QWidget* fToolBarFilmstrip = nullptr;
  QLabel* fLabelFolder = nullptr;
  QSlider* fTrackThumb = nullptr;
  QWidget* fPanelLeft = nullptr;
  QWidget* fPanelLibrary = nullptr;
  QComboBox* fComboCatalog = nullptr;
  QPushButton* fButtonCatalogNew = nullptr;
  QPushButton* fButtonCatalogMenu = nullptr;
  QLabel* fLabelFolders = nullptr;
  QPushButton* fButtonAddFolder = nullptr;
  QPushButton* fButtonRemoveFolder = nullptr;
  QTreeWidget* fTreeFolders = nullptr;
  QLabel* fLabelEmpty = nullptr;
  QWidget* fPanelRight = nullptr;
  TCanvasRect* fRectCanvas = nullptr;
  QMenu* fPopupCatalog = nullptr;
  QMenu* fPopupMain = nullptr;
  QMenu* fMenuLanguageList = nullptr;
  QAction* fMenuUndo = nullptr;
  QAction* fMenuRedo = nullptr;
  QAction* fMenuPasteEdits = nullptr;
  QAction* fMenuAddFolder = nullptr;
  QAction* fMenuRefresh = nullptr;
  std::array<QAction*, AppLanguageCount> fLanguageItems{};

  // The window's own state and objects, in the order of their roles.
  TAppModule fModule = amLibrary;
  std::unique_ptr<TCatalogManager> fManager;
  std::unique_ptr<TFolderIndex> fIndex;
  std::unique_ptr<TCatalogDb> fDb;
  std::unique_ptr<TFolderTreeBinder> fBinder;
  bool fUpdatingCombo = false;
  QString fLastBrowseDir;
  bool fSaveFailed = false;
  std::function<QString()> fStatusText;
  TImageViewer* fViewer = nullptr;
  std::unique_ptr<TPhotoLoader> fLoader;
  std::unique_ptr<TPhotoCache> fCache;
  QStringList fFiles;
  QString fFolderPath;
  bool fFolderMissing = false;
  TFilmstrip* fStrip = nullptr;
  TLibraryInfo* fInfo = nullptr;
  TDevelopPanel* fDevelop = nullptr;
  ILinearImage fHistogramImage;
  QImage fLibHist;
  // Unparented while closed, so held here and freed with the window.
  QPointer<TContextMenu> fContextMenu;
  std::unique_ptr<TDevelopedStore> fDevelopedStore;
  // The preset side: made by the preset commands' creation step, absent until then.
  TPresetPanel* fPresets = nullptr;
  TPresetPanel* fFilters = nullptr;
  TTextTabs* fLeftTabs = nullptr;
  int fLeftTab = 0;
  TEditGroups fPresetGroups;
  bool fPresetPreviewing = false;
  std::unique_ptr<TDevelopBinding> fBinding;
  std::unique_ptr<TGeometryBinding> fGeoBinding;
  std::unique_ptr<TCurveBinding> fCurveBinding;
  std::unique_ptr<TMaskBinding> fMaskBinding;
  std::unique_ptr<TColorBinding> fColorBinding;
  std::unique_ptr<TRetouchBinding> fRetouchBinding;
  std::unique_ptr<TDetailBinding> fDetailBinding;
  std::unique_ptr<TEditSessionCache> fSessions;
  QString fEditPath;
  TEditGroups fCopyGroups;
  TEditGroups fSyncGroups;
  TPhotoFilter fSyncFilter;
  bool fShowBefore = false;
  qint64 fBeforeTick = 0;
  bool fBeforeSwitched = false;  // the first switch is never a bounce, whatever the clock reads
  std::unique_ptr<TClockTimer> fSaveTimer;
  // The failure text of each photo whose edits could not be saved, until a save succeeds; the
  // status line goes with the window, so the shut-down reports what is left.
  QMap<QString, QString> fUnsavedEdits;
  std::unique_ptr<TMetadataLoader> fMetaLoader;
  QString fMetaPath;
  QString fMarksPath;
  TPhotoMarks fMarks;
  bool fMarksReadOnly = false;
  QString fMarksFailure;  // why the shown photo's marks could not be saved
  bool fApplyingSettings = false;
  QString fPhotoPath;
  TPhotoState fPhotoState = phNone;
  TRawMetadata fPhotoMeta;
  bool fHasPhotoMeta = false;
  std::unique_ptr<TPhotoResult> fFailure;
  std::unique_ptr<TGpuRenderer> fGpu;
  bool fGpuWanted = false;
  bool fLookQueued = false;
  // The one queued look application; stopped first at shut-down.
  std::unique_ptr<TClockTimer> fLookTimer;
  std::unique_ptr<TPresetImportHost> fImportHost;
  std::unique_ptr<TWindowChrome> fChrome;
  TCaptionButton* fButtonMinimize = nullptr;
  TCaptionButton* fButtonMaximize = nullptr;
  TCaptionButton* fButtonClose = nullptr;
  TPresetStoreCalls fPresetStore = RealPresetStoreCalls();
  TListenerToken fLanguageToken = 0;
  bool fLanguageListening = false;
  bool fDestroyed = false;
  bool fCloseAnswered = false;  // the user closed with unsaved work: shut-down tells no more
};

// The photo's folder as the catalogue index stores it: without a trailing "/".
QString IndexFolder(const QString& path);

// The main window while it exists; deferred calls reach the window's handlers through it.
extern TFormMain* FormMain;
