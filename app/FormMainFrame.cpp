// The main window's frame: the language menu and the re-translation of every text, the status
// line, the module switch with the panels it shows, the enabling of the catalogue and folder
// controls, and the main menu with its Exit and About commands.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "app/FormAbout.h"
#include "app/FormMain.h"
#include "controls/DevelopPanel.h"
#include "controls/TextTabs.h"
#include "core/AppLocalization.h"
#include "core/Settings.h"
#include "core/TextMeasure.h"
#include "library/FolderTreeBinder.h"
#include "library/LibraryInfo.h"
#include "photodata/CatalogManager.h"
#include "presets/PresetPanel.h"

namespace {

constexpr float ModeTabFontSize = 13;
constexpr int ModeTabMinWidth = 72;
constexpr int ModeTabPadding = 32;

}  // namespace

// The text width is rounded up so that no fraction of a pixel is cut off, then padded, with 72 as
// the least width: 50.2 gives 51 + 32 = 83, while 30 gives 62 and so 72.
int TFormMain::ModeTabWidth(float measured) {
  return std::max(ModeTabMinWidth, int(std::ceil(measured)) + ModeTabPadding);
}

// Keeps the function that makes the text, not the text itself, so ApplyLanguage can call it again
// and the current message changes language with the rest. An empty function clears the line.
void TFormMain::SetStatus(std::function<QString()> text) {
  fStatusText = std::move(text);
  fLabelStatus->setText(fStatusText ? fStatusText() : QString());
}

void TFormMain::SetStatusKey(const QString& key) {
  SetStatus([key] { return Tr(key); });
}

// Key and argument are captured by value because the function outlives this call. On a change of
// language the sentence is translated again while the argument stays as given.
void TFormMain::SetStatusArg(const QString& key, const QString& argument) {
  SetStatus([key, argument] { return TrFmt(key, {argument}); });
}

// Reports the result of a command, but leaves the line as it is while fSaveFailed is set, so a
// message of success does not cover that state.
void TFormMain::SetResultArg(const QString& key, const QString& argument) {
  if (!fSaveFailed) SetStatusArg(key, argument);
}

QString TFormMain::StatusText() const {
  return fLabelStatus->text();
}

void TFormMain::ApplyLanguage() {
  for (int module = 0; module < AppModuleCount; ++module)
    fModeButtons[size_t(module)]->setText(Tr(QLatin1String(ModuleCaptionKeys[size_t(module)])));
  // The tab widths are measured from the captions, so this has to follow the loop that sets them.
  FitModeTabs();
  fButtonMenu->setToolTip(Tr(QStringLiteral("menu.tooltip")));

  // The search is recursive, so it also reaches the items inside the popup menus. An item without
  // a key keeps its text.
  for (QAction* item : findChildren<QAction*>()) {
    const QString key = item->property("TagString").toString();
    if (!key.isEmpty()) item->setText(Tr(key));
  }
  // Checking an item from code does not emit its triggered signal, so LanguageClick is not called
  // from here.
  for (int language = 0; language < AppLanguageCount; ++language)
    fLanguageItems[size_t(language)]->setChecked(Localizer().Language() == language);

  fTrackThumb->setToolTip(Tr(QStringLiteral("filmstrip.sizeHint")));
  fButtonCatalogNew->setToolTip(Tr(QStringLiteral("catalog.new.hint")));
  fButtonCatalogMenu->setToolTip(Tr(QStringLiteral("catalog.menu.hint")));
  fLabelFolders->setText(Tr(QStringLiteral("folders.title")));
  fButtonAddFolder->setToolTip(Tr(QStringLiteral("folders.addHint")));
  fButtonRemoveFolder->setToolTip(Tr(QStringLiteral("folders.removeHint")));
  UpdateEmptyHint();
  if (fViewer) fViewer->SetFitCaption(Tr(QStringLiteral("zoom.fit")));
  if (fStatusText) fLabelStatus->setText(fStatusText());
  if (fBinder) fBinder->Rebuild();
  UpdateFolderLabel();
  UpdatePhotoTexts();

  if (fInfo) fInfo->ApplyLanguage();
  if (fDevelop) fDevelop->ApplyLanguage();
  BindingsApplyLanguage();
  if (fPresets) fPresets->ApplyLanguage();
  if (fFilters) {
    fFilters->ApplyLanguage();
    fFilters->Reload();
    SetLeftTabTexts();
  }
  UpdateUndoMenu();
}

void TFormMain::LanguageChanged() {
  ApplyLanguage();
}

QAction* TFormMain::LanguageItem(TAppLanguage language) const {
  return fLanguageItems[size_t(language)];
}

void TFormMain::LanguageClick(QAction* sender) {
  const auto language = TAppLanguage(sender->property("Tag").toInt());
  if (!ChangeLanguage(Localizer(), fSettings, language))
    SetStatusKey(QStringLiteral("status.settingsSaveFailed"));
}

QAbstractButton* TFormMain::ModeButton(TAppModule module) const {
  return fModeButtons[size_t(module)];
}

void TFormMain::ModeClick(QAbstractButton* sender) {
  SelectModule(TAppModule(sender->property("Tag").toInt()));
}

void TFormMain::SelectModule(TAppModule module) {
  // Read before fModule changes, to tell at the end whether the need for a developed picture has
  // changed.
  const bool wasDevelop = WantsDevelop();
  fModule = module;
  // Keeps the tab right when the module is chosen from code and not by a click. The button group
  // reports clicks only, so this does not call back into ModeClick.
  ModeButton(module)->setChecked(true);

  fPanelLibrary->setVisible(module == amLibrary);
  if (fInfo) fInfo->setVisible(module == amLibrary);
  if (fDevelop) fDevelop->setVisible(module == amDevelop);
  if (fLeftTabs) fLeftTabs->setVisible(module == amDevelop);
  if (fPresets) fPresets->setVisible(module == amDevelop && fLeftTab == 0);
  if (fFilters) fFilters->setVisible(module == amDevelop && fLeftTab == 1);
  // Has to follow the change of fModule, on which the Add folder item depends.
  SyncControls();

  // The caption is looked up at every evaluation, so the line follows a change of language.
  SetStatus([module] {
    return TrFmt(QStringLiteral("status.module"),
                 {Tr(QLatin1String(ModuleCaptionKeys[size_t(module)]))});
  });
  // The photo is loaded again only if WantsDevelop gives another answer than before; a switch
  // between two modules that agree on it keeps the picture.
  if (!fPhotoPath.isEmpty() && wasDevelop != WantsDevelop()) LoadPhoto(fPhotoPath, true);
}

void TFormMain::FitModeTabs() {
  for (QAbstractButton* button : fModeButtons)
    button->setFixedWidth(ModeTabWidth(LayoutTextWidth(button->text(), ModeTabFontSize)));
}

// Most of these controls need an open catalogue. The New button stays on so that one can be made,
// and the combo box depends on the list of names alone, so a catalogue can be chosen while none is
// open.
void TFormMain::SyncControls() {
  const bool open = fIndex != nullptr;
  fComboCatalog->setEnabled(fManager && !fManager->Names().isEmpty());
  fButtonCatalogNew->setEnabled(true);
  fButtonCatalogMenu->setEnabled(open);
  fButtonAddFolder->setEnabled(open);
  fButtonRemoveFolder->setEnabled(open);
  fMenuRefresh->setEnabled(open);
  // Disabling the item also turns off its short cut, so Ctrl+O does nothing outside the Library.
  fMenuAddFolder->setEnabled(open && fModule == amLibrary);
}

// Starts from the button's lower right corner in screen coordinates, as the popup needs them, and
// moves left by MenuOffsetX; the menu's top left corner goes there.
QPoint TFormMain::MainMenuPoint() const {
  const QPoint corner =
      fButtonMenu->mapToGlobal(QPoint(fButtonMenu->width(), fButtonMenu->height()));
  return {corner.x() - MenuOffsetX, corner.y()};
}

void TFormMain::ButtonMenuClick() {
  fPopupMain->popup(MainMenuPoint());
}

// Goes through close() and so through the window's normal close event, which can still refuse.
void TFormMain::MenuExitClick() {
  close();
}

void TFormMain::MenuAboutClick() {
  TFormAbout::Execute(this);
}
