// The main window's controls and menus: names, kinds, placement, settings and events. Texts that
// depend on the language are set by ApplyLanguage.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/CanvasRect.h"
#include "app/FormMain.h"
#include "app/MenuButton.h"
#include "app/PanelWidget.h"
#include "app/TrimmedLabel.h"
#include "core/FocusWheel.h"
#include "core/Theme.h"
#include "core/ThemeTokens.h"

namespace {

constexpr int BarHeight = 36;  // the tool bars of the side and of the filmstrip
constexpr int SmallButtonWidth = 28;
// With the 5 pixel margins above and below, a button of 26 fills the bar's height of 36 exactly. A
// change to one of the three numbers needs a change to the others.
constexpr int SmallButtonHeight = 26;
constexpr int PhotoInfoWidth = 260;
constexpr int ThumbTrackWidth = 120;
constexpr int ThumbTrackHeight = 22;
constexpr int TitleWidth = 120;
// The empty-folder hint keeps this far from the panel's edges, over the tree, which keeps 8.
constexpr int HintMargin = 28;
constexpr int TreeMargin = 8;
// Written as alpha, red, green, blue, with full alpha.
constexpr quint32 HintColor = 0xFF9A9A9A;

// The side panels and their tool bars are panels; the top bar and the status bar keep the window's
// colour. Colours come from the theme.
constexpr const char* FormStyle =
    "#PanelLeft, #PanelRight, #ToolBarCatalog, #ToolBarFolders, #ToolBarFilmstrip,"
    " #PanelFilmstrip { background-color: @ColorPanel; }"
    " #ToolBarTop, #StatusBarBottom { background-color: @ColorWindow; }"
    " #ToolBarCatalog QPushButton, #ToolBarFolders QPushButton { padding: 0; min-height: 0; }";

// The fixed size works together with FormStyle, which takes away the padding and least height of
// buttons in the catalogue and folder bars; without that rule the caption would have less room in
// so small a button.
QPushButton* NewSmallButton(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  button->setFixedSize(SmallButtonWidth, SmallButtonHeight);
  return button;
}

// The label starts empty. The object name is what style sheets and lookups by name find it by.
QLabel* NewLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

}  // namespace

// Builds from top to bottom: the top bar, the middle row of left panel, canvas and right panel,
// then the filmstrip with the status bar, and the menus last. The canvas and the right panel get
// only empty layouts here. Every widget has the window or one of its children as parent, so Qt
// deletes them with the window.
void TFormMain::BuildLayout() {
  setObjectName(QStringLiteral("FormMain"));
  setWindowTitle(QStringLiteral("Kelvo"));
  setMinimumSize(MinWidth, MinHeight);
  resize(DesignWidth, DesignHeight);
  // Centres the window in the part of the screen that task bars leave free. It uses size(), so the
  // resize has to come first. Without a primary screen the window system chooses the place.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  // The @ names are no Qt style syntax; they have to be replaced by real colours before the sheet
  // is set. The sheet also applies to children that are made later.
  setStyleSheet(FillThemeTokens(QLatin1String(FormStyle)));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(BuildTopBar());

  auto* middle = new QHBoxLayout;
  middle->setSpacing(0);
  middle->addWidget(BuildLeft());
  fRectCanvas = new TCanvasRect(ColorCanvas, this);
  fRectCanvas->setObjectName(QStringLiteral("RectCanvas"));
  auto* canvasLayout = new QVBoxLayout(fRectCanvas);
  canvasLayout->setContentsMargins(0, 0, 0, 0);
  // The canvas has the only stretch in this row and the side panels have fixed widths, so it takes
  // all the width gained or lost when the window is resized.
  middle->addWidget(fRectCanvas, 1);
  fPanelRight = NewPanel(this, "PanelRight");
  // This is the normal width; DevelopExpandedChanged switches between it and the wide one.
  fPanelRight->setFixedWidth(RightWidth);
  auto* rightLayout = new QVBoxLayout(fPanelRight);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->setSpacing(0);
  middle->addWidget(fPanelRight);
  column->addLayout(middle, 1);

  column->addWidget(BuildBottom());
  BuildMenus();
}

// The title stands at the left, and the stretch after it pushes the module tabs and the menu
// button to the right edge.
QWidget* TFormMain::BuildTopBar() {
  fToolBarTop = NewPanel(this, "ToolBarTop");
  fToolBarTop->setFixedHeight(TopBarHeight);
  auto* row = new QHBoxLayout(fToolBarTop);
  row->setContentsMargins(16, 0, 8, 0);
  row->setSpacing(0);

  fLabelTitle = NewLabel(fToolBarTop, "LabelTitle");
  fLabelTitle->setText(QStringLiteral("Kelvo"));
  fLabelTitle->setFixedSize(TitleWidth, TopBarHeight);
  row->addWidget(fLabelTitle);
  row->addStretch(1);

  // The index is the module's number, which ModeClick casts back to TAppModule, so the names must
  // stay in the order of that enumeration.
  static constexpr std::array<const char*, AppModuleCount> modeNames = {"ModeLibrary",
                                                                        "ModeDevelop", "ModeLab"};
  fModeGroup = new QButtonGroup(this);
  fModeGroup->setExclusive(true);
  for (int module = 0; module < AppModuleCount; ++module) {
    auto* button = new QToolButton(fToolBarTop);
    button->setObjectName(QLatin1String(modeNames[size_t(module)]));
    button->setCheckable(true);
    // A click on a tab leaves the keyboard focus where it was, for example in the folder tree.
    button->setFocusPolicy(Qt::NoFocus);
    button->setProperty(StyleLookupProperty, QLatin1String(ModeTabStyle));
    // ModeClick reads the module from this property, so it must be set on each tab.
    button->setProperty("Tag", module);
    button->setFixedHeight(TopBarHeight);
    fModeGroup->addButton(button, module);
    fModeButtons[size_t(module)] = button;
    row->addWidget(button);
  }
  // buttonClicked comes from clicks, not from setChecked, so SelectModule can check a tab without
  // being called again.
  connect(fModeGroup, &QButtonGroup::buttonClicked, this,
          [this](QAbstractButton* button) { ModeClick(button); });

  row->addSpacing(8);
  fButtonMenu = new TMenuButton(fToolBarTop);
  fButtonMenu->setObjectName(QStringLiteral("ButtonMenu"));
  fButtonMenu->setFocusPolicy(Qt::NoFocus);
  fButtonMenu->setProperty(StyleLookupProperty, QLatin1String(MenuButtonStyle));
  fButtonMenu->setFixedSize(TopBarHeight, TopBarHeight);
  connect(fButtonMenu, &QPushButton::clicked, this, [this] { ButtonMenuClick(); });
  row->addWidget(fButtonMenu);
  return fToolBarTop;
}

// Stacks the filmstrip panel over the status bar. The status bar has a fixed height and the
// filmstrip the only stretch, so the filmstrip takes up any change in the panel's height.
QWidget* TFormMain::BuildBottom() {
  fPanelBottom = new QWidget(this);
  fPanelBottom->setObjectName(QStringLiteral("PanelBottom"));
  auto* column = new QVBoxLayout(fPanelBottom);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  fPanelFilmstrip = NewPanel(fPanelBottom, "PanelFilmstrip");
  auto* stripColumn = new QVBoxLayout(fPanelFilmstrip);
  stripColumn->setContentsMargins(0, 0, 0, 0);
  stripColumn->setSpacing(0);
  fToolBarFilmstrip = NewPanel(fPanelFilmstrip, "ToolBarFilmstrip");
  fToolBarFilmstrip->setFixedHeight(FilmstripBarHeight);
  auto* bar = new QHBoxLayout(fToolBarFilmstrip);
  bar->setContentsMargins(12, 0, 12, 0);
  bar->setSpacing(8);
  fLabelFolder = NewLabel(fToolBarFilmstrip, "LabelFolder");
  bar->addWidget(fLabelFolder, 1);
  fTrackThumb = new QSlider(Qt::Horizontal, fToolBarFilmstrip);
  fTrackThumb->setObjectName(QStringLiteral("TrackThumb"));
  fTrackThumb->setFocusPolicy(Qt::NoFocus);
  fTrackThumb->setRange(64, 160);
  // Range and value are set before the signal is connected. Both move the slider, from 0 to 64 and
  // then to 96, and would otherwise call ThumbSizeChange while the window is still being built and
  // the filmstrip has not been made.
  fTrackThumb->setValue(96);
  fTrackThumb->setFixedSize(ThumbTrackWidth, ThumbTrackHeight);
  connect(fTrackThumb, &QSlider::valueChanged, this, [this] { ThumbSizeChange(); });
  bar->addWidget(fTrackThumb);
  stripColumn->addWidget(fToolBarFilmstrip);
  // The filmstrip joins below the bar when it is made.
  fStripBox = new QVBoxLayout;
  fStripBox->setContentsMargins(8, 4, 8, 8);
  stripColumn->addLayout(fStripBox, 1);
  column->addWidget(fPanelFilmstrip, 1);

  fStatusBarBottom = new QStatusBar(fPanelBottom);
  fStatusBarBottom->setObjectName(QStringLiteral("StatusBarBottom"));
  fStatusBarBottom->setFixedHeight(StatusHeight);
  fStatusBarBottom->setSizeGripEnabled(true);
  fLabelStatus = NewLabel(fStatusBarBottom, "LabelStatus");
  fLabelStatus->setContentsMargins(12, 0, 0, 0);
  // The messages are shown through this label, which SetStatus writes to, and not through the
  // status bar's own showMessage, which would hide widgets added in this way while its text is up.
  fStatusBarBottom->addWidget(fLabelStatus, 1);
  fLabelPhotoInfo = new TTrimmedLabel(fStatusBarBottom);
  fLabelPhotoInfo->setObjectName(QStringLiteral("LabelPhotoInfo"));
  fLabelPhotoInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The 12 pixels are added for the right margin set below: of the 272 in all, 260 remain for the
  // text.
  fLabelPhotoInfo->setFixedWidth(PhotoInfoWidth + 12);
  fLabelPhotoInfo->setContentsMargins(0, 0, 12, 0);
  // A permanent widget stands at the right end of the bar, so the photo's details keep their place
  // whatever the length of the message at the left.
  fStatusBarBottom->addPermanentWidget(fLabelPhotoInfo);
  column->addWidget(fStatusBarBottom);
  return fPanelBottom;
}

QWidget* TFormMain::BuildLeft() {
  fPanelLeft = NewPanel(this, "PanelLeft");
  fPanelLeft->setFixedWidth(LeftWidth);
  auto* leftColumn = new QVBoxLayout(fPanelLeft);
  leftColumn->setContentsMargins(0, 0, 0, 0);
  leftColumn->setSpacing(0);

  // The catalogue bar, the folder bar and the tree share one widget of their own inside the left
  // panel, so SelectModule can show or hide them with a single call and leave the panel itself in
  // place.
  fPanelLibrary = new QWidget(fPanelLeft);
  fPanelLibrary->setObjectName(QStringLiteral("PanelLibrary"));
  auto* column = new QVBoxLayout(fPanelLibrary);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  leftColumn->addWidget(fPanelLibrary);

  QWidget* catalogBar = NewPanel(fPanelLibrary, "ToolBarCatalog");
  catalogBar->setFixedHeight(BarHeight);
  auto* catalogRow = new QHBoxLayout(catalogBar);
  catalogRow->setContentsMargins(8, 5, 8, 5);
  catalogRow->setSpacing(8);
  fComboCatalog = new QComboBox(catalogBar);
  fComboCatalog->setObjectName(QStringLiteral("ComboCatalog"));
  fComboCatalog->setFixedHeight(SmallButtonHeight);
  WheelOnlyWithFocus(fComboCatalog);
  // This signal also comes when code fills the combo box or changes its index, not just when the
  // user picks an entry, so ComboCatalogChange must be ready for both unless the caller blocks the
  // signals.
  connect(fComboCatalog, &QComboBox::currentIndexChanged, this, [this] { ComboCatalogChange(); });
  catalogRow->addWidget(fComboCatalog, 1);
  fButtonCatalogNew = NewSmallButton(catalogBar, "ButtonCatalogNew", QStringLiteral("+"));
  connect(fButtonCatalogNew, &QPushButton::clicked, this, [this] { NewCatalogClick(); });
  catalogRow->addWidget(fButtonCatalogNew);
  fButtonCatalogMenu = NewSmallButton(catalogBar, "ButtonCatalogMenu", QStringLiteral("…"));
  connect(fButtonCatalogMenu, &QPushButton::clicked, this, [this] { CatalogMenuClick(); });
  catalogRow->addWidget(fButtonCatalogMenu);
  column->addWidget(catalogBar);

  QWidget* foldersBar = NewPanel(fPanelLibrary, "ToolBarFolders");
  foldersBar->setFixedHeight(BarHeight);
  auto* foldersRow = new QHBoxLayout(foldersBar);
  foldersRow->setContentsMargins(12, 5, 8, 5);
  foldersRow->setSpacing(8);
  fLabelFolders = NewLabel(foldersBar, "LabelFolders");
  foldersRow->addWidget(fLabelFolders, 1);
  fButtonAddFolder = NewSmallButton(foldersBar, "ButtonAddFolder", QStringLiteral("+"));
  connect(fButtonAddFolder, &QPushButton::clicked, this, [this] { AddFolderClick(); });
  foldersRow->addWidget(fButtonAddFolder);
  fButtonRemoveFolder = NewSmallButton(foldersBar, "ButtonRemoveFolder", QStringLiteral("-"));
  connect(fButtonRemoveFolder, &QPushButton::clicked, this, [this] { RemoveFolderClick(); });
  foldersRow->addWidget(fButtonRemoveFolder);
  column->addWidget(foldersBar);

  // The hint lies over the tree and lets the mouse through to it.
  auto* client = new QGridLayout;
  client->setContentsMargins(0, 0, 0, 0);
  auto* treeBox = new QVBoxLayout;
  treeBox->setContentsMargins(TreeMargin, TreeMargin, TreeMargin, TreeMargin);
  fTreeFolders = new QTreeWidget(fPanelLibrary);
  fTreeFolders->setObjectName(QStringLiteral("TreeFolders"));
  fTreeFolders->setHeaderHidden(true);
  treeBox->addWidget(fTreeFolders);
  client->addLayout(treeBox, 0, 0);
  auto* hintBox = new QVBoxLayout;
  hintBox->setContentsMargins(HintMargin, HintMargin, HintMargin, HintMargin);
  // Made after the tree and with the same parent, which puts it above the tree in the stacking
  // order. Made first, it would be hidden behind it.
  fLabelEmpty = NewLabel(fPanelLibrary, "LabelEmpty");
  fLabelEmpty->setAttribute(Qt::WA_TransparentForMouseEvents);
  fLabelEmpty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  fLabelEmpty->setWordWrap(true);
  // HexRgb leaves out the alpha, so the constant 0xFF9A9A9A becomes "#9a9a9a", a form that the
  // style sheet accepts.
  fLabelEmpty->setStyleSheet(
      QStringLiteral("color: %1;").arg(QColor::fromRgba(HintColor).name(QColor::HexRgb)));
  hintBox->addWidget(fLabelEmpty);
  client->addLayout(hintBox, 0, 0);
  column->addLayout(client, 1);
  return fPanelLeft;
}

// Makes one menu item with its name, short cut and first enabled state. The text stays empty here,
// as it depends on the language. The menu owns the item; the returned pointer lets the caller keep
// those whose state changes later. A null handler leaves the item unconnected, for callers that
// connect it in their own way.
QAction* TFormMain::AddMenuItem(QMenu* menu, const char* name, const QKeySequence& shortcut,
                                bool enabled, void (TFormMain::*handler)()) {
  QAction* item = menu->addAction(QString());
  item->setObjectName(QLatin1String(name));
  item->setShortcut(shortcut);
  item->setEnabled(enabled);
  // The lambda drops the checked flag that triggered carries, since the handlers take no
  // arguments.
  if (handler) connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  // The window holds the item too, so its short cut works while the menu is closed.
  if (!shortcut.isEmpty()) addAction(item);
  return item;
}

// Makes the catalogue's small menu and the main menu. Items that change while the program runs are
// kept in fields; the others are reached through their handlers alone.
void TFormMain::BuildMenus() {
  fPopupCatalog = new QMenu(this);
  fPopupCatalog->setObjectName(QStringLiteral("PopupCatalog"));
  AddMenuItem(fPopupCatalog, "MenuCatalogRename", {}, true, &TFormMain::RenameCatalogClick);
  AddMenuItem(fPopupCatalog, "MenuCatalogDelete", {}, true, &TFormMain::DeleteCatalogClick);

  fPopupMain = new QMenu(this);
  fPopupMain->setObjectName(QStringLiteral("PopupMain"));
  QMenu* menu = fPopupMain;
  // Undo and Redo start disabled, as there is nothing to undo yet; UpdateUndoMenu, which
  // ApplyLanguage also calls, looks after them from then on.
  fMenuUndo = AddMenuItem(menu, "MenuUndo", QKeySequence(Qt::CTRL | Qt::Key_Z), false,
                          &TFormMain::MenuUndoClick);
  // Ctrl+Y is this item's short cut; Ctrl+Shift+Z does the same by way of FormKeyDown.
  fMenuRedo = AddMenuItem(menu, "MenuRedo", QKeySequence(Qt::CTRL | Qt::Key_Y), false,
                          &TFormMain::MenuRedoClick);
  menu->addSeparator()->setObjectName(QStringLiteral("MenuSeparatorUndo"));
  AddMenuItem(menu, "MenuExport", QKeySequence(Qt::CTRL | Qt::Key_E), true,
              &TFormMain::MenuExportClick);
  AddMenuItem(menu, "MenuCopyEdits", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), true,
              &TFormMain::MenuCopyEditsClick);
  fMenuPasteEdits =
      AddMenuItem(menu, "MenuPasteEdits", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), false,
                  &TFormMain::MenuPasteEditsClick);
  AddMenuItem(menu, "MenuSyncEdits", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), true,
              &TFormMain::MenuSyncEditsClick);
  // Made enabled, but SyncControls decides afterwards: this item needs an open catalogue and the
  // Library module, Refresh just the catalogue.
  fMenuAddFolder = AddMenuItem(menu, "MenuAddFolder", QKeySequence(Qt::CTRL | Qt::Key_O), true,
                               &TFormMain::AddFolderClick);
  fMenuRefresh = AddMenuItem(menu, "MenuRefresh", QKeySequence(Qt::Key_F5), true,
                             &TFormMain::MenuRefreshClick);
  menu->addSeparator()->setObjectName(QStringLiteral("MenuSeparator1"));
  AddMenuItem(menu, "MenuPreferences", QKeySequence(Qt::CTRL | Qt::Key_Comma), true,
              &TFormMain::MenuPreferencesClick);

  fMenuLanguageList = new QMenu(menu);
  // The name goes to the entry that stands for the submenu in the main menu, not to the submenu
  // itself.
  fMenuLanguageList->menuAction()->setObjectName(QStringLiteral("MenuLanguage"));
  menu->addMenu(fMenuLanguageList);
  // The position in this list is the language's number. It becomes the Tag that LanguageClick
  // casts to TAppLanguage and the index into fLanguageItems, so the order must match the
  // enumeration.
  static constexpr std::array<const char*, AppLanguageCount> languageNames = {
      "MenuLangEn", "MenuLangIt", "MenuLangFr", "MenuLangEs", "MenuLangDe"};
  auto* languages = new QActionGroup(this);
  // Exclusive, so checking one language removes the mark from the one before.
  languages->setExclusive(true);
  for (int language = 0; language < AppLanguageCount; ++language) {
    // No handler is passed, because LanguageClick needs to know which item was chosen; the
    // connection below hands it over.
    QAction* item =
        AddMenuItem(fMenuLanguageList, languageNames[size_t(language)], {}, true, nullptr);
    item->setCheckable(true);
    item->setProperty("Tag", language);
    languages->addAction(item);
    connect(item, &QAction::triggered, this, [this, item] { LanguageClick(item); });
    fLanguageItems[size_t(language)] = item;
  }

  AddMenuItem(menu, "MenuAbout", {}, true, &TFormMain::MenuAboutClick);
  menu->addSeparator()->setObjectName(QStringLiteral("MenuSeparator2"));
  // The item puts Alt+F4 on the same path as the menu's Exit, which is MenuExitClick and its
  // close().
  AddMenuItem(menu, "MenuExit", QKeySequence(Qt::ALT | Qt::Key_F4), true,
              &TFormMain::MenuExitClick);
}
