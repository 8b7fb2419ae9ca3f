/*
 * Drives the main window as a whole, from the start with an empty or prepared data folder to the
 * saving of its settings when it is destroyed. Tests that need stored settings or catalogues write
 * them first, because the window reads them while it is made, and then look up controls by object
 * name and compare texts, sizes and states. Dialogs, file choosers and reports are replaced by
 * hooks, and delays by a manual clock. Hooks and sessions that live on a test's stack are detached
 * before the test ends.
 */
#include "app/FormMain.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include "app/CanvasRect.h"
#include "app/FormAbout.h"
#include "app/FormPreferences.h"
#include "app/StartActions.h"
#include "bindings/ColorBinding.h"
#include "bindings/CurveBinding.h"
#include "bindings/DetailBinding.h"
#include "bindings/DevelopBinding.h"
#include "bindings/GeometryBinding.h"
#include "bindings/MaskBinding.h"
#include "bindings/RetouchBinding.h"
#include "controls/ChipBar.h"
#include "controls/ColorWheel.h"
#include "controls/DevelopPanel.h"
#include "controls/KelvoSlider.h"
#include "core/Clock.h"
#include "core/TextMeasure.h"
#include "engine/EditSession.h"
#include "engine/RedEye.h"
#include "library/LibraryInfo.h"
#include "photodata/CatalogManager.h"
#include "presets/PresetImportCommand.h"
#include "tests/app/AppTestKit.h"
#include "tests/photo/ViewerKit.h"

namespace {

class FormMainTest : public TMainWindowTest {
 protected:
  // Looks through all descendants of the current window, so MakeWindow must have run. The result
  // is null both for an unknown name and for a control of another type than T.
  template <typename T = QWidget>
  T* Find(const char* name) {
    return fWindow->findChild<T*>(QLatin1String(name));
  }
  QAction* Item(const char* name) { return Find<QAction>(name); }
};

// The line a module sets when it is chosen. Many tests also compare with it to show that nothing
// else has been reported since.
const QString Library = QStringLiteral("Module: Library");

}  // namespace

TEST_F(FormMainTest, AFirstStartShowsTheEmptyLibrary) {
  TFormMain& window = MakeWindow();
  EXPECT_EQ(window.windowTitle(), "Kelvo");
  EXPECT_EQ(window.size(), QSize(1280, 800));
  EXPECT_EQ(window.minimumSize(), QSize(960, 600));
  EXPECT_EQ(window.Module(), amLibrary);
  EXPECT_TRUE(window.ModeButton(amLibrary)->isChecked());
  EXPECT_EQ(window.StatusText(), Library);
  // With no catalogue to open there is no index, yet the manager exists and just has no names.
  EXPECT_EQ(window.Index(), nullptr);
  ASSERT_NE(window.Manager(), nullptr);
  EXPECT_TRUE(window.Manager()->Names().isEmpty());

  auto* combo = Find<QComboBox>("ComboCatalog");
  EXPECT_EQ(combo->count(), 0);
  EXPECT_FALSE(combo->isEnabled());
  // Creating a catalogue is the one step possible here; the buttons that need an open one are off.
  EXPECT_TRUE(Find("ButtonCatalogNew")->isEnabled());
  for (const char* name : {"ButtonCatalogMenu", "ButtonAddFolder", "ButtonRemoveFolder"})
    EXPECT_FALSE(Find(name)->isEnabled()) << name;
  EXPECT_FALSE(Item("MenuRefresh")->isEnabled());
  EXPECT_FALSE(Item("MenuAddFolder")->isEnabled());
  const auto* hint = Find<QLabel>("LabelEmpty");
  EXPECT_EQ(hint->text(), "No catalogues yet.\nUse + to create one.");
  EXPECT_FALSE(hint->isHidden());
  EXPECT_EQ(Find<QLabel>("LabelFolder")->text(), "No folder selected");
  EXPECT_EQ(Find<QSlider>("TrackThumb")->value(), 96);
  EXPECT_EQ(Find<TCanvasRect>("RectCanvas")->FillColor(), 0xFF1C1C1Cu);
  EXPECT_EQ(Find<QLabel>("LabelTitle")->text(), "Kelvo");
  EXPECT_EQ(Find<QLabel>("LabelTitle")->font().pixelSize(), 19);
  EXPECT_TRUE(Find<QLabel>("LabelTitle")->font().bold());
}

// Every designed control and menu item carries its name, with the kind and size it is designed
// with.
TEST_F(FormMainTest, TheLayoutIsBuiltWithItsNames) {
  TFormMain& window = MakeWindow();
  window.show();
  // Sizes are final only after the layouts have run, so the window is shown and its events are
  // processed before anything is measured.
  QApplication::processEvents();
  const struct {
    const char* Name;
    int Width, Height;  // 0: not fixed
  } controls[] = {
      {"ToolBarTop", 1280, 40},     {"LabelTitle", 120, 40},        {"ButtonMenu", 40, 40},
      {"ModeLibrary", 0, 40},       {"ModeDevelop", 0, 40},         {"ModeLab", 0, 40},
      {"PanelBottom", 1280, 0},     {"StatusBarBottom", 1280, 22},  {"LabelStatus", 0, 0},
      {"LabelPhotoInfo", 20, 0},    {"PanelFilmstrip", 1280, 0},    {"ToolBarFilmstrip", 1280, 36},
      {"LabelFolder", 0, 0},        {"TrackThumb", 120, 22},        {"PanelLeft", 260, 0},
      {"PanelLibrary", 260, 0},     {"ToolBarCatalog", 260, 36},    {"ButtonCatalogMenu", 28, 26},
      {"ButtonCatalogNew", 28, 26}, {"ComboCatalog", 0, 26},        {"ToolBarFolders", 260, 36},
      {"LabelFolders", 0, 0},       {"ButtonRemoveFolder", 28, 26}, {"ButtonAddFolder", 28, 26},
      {"TreeFolders", 244, 0},      {"LabelEmpty", 204, 0},         {"PanelRight", 300, 0},
      {"RectCanvas", 720, 0}};
  for (const auto& c : controls) {
    const QWidget* control = Find(c.Name);
    ASSERT_NE(control, nullptr) << c.Name;
    // A 0 in the table skips the check for that direction, so a control with two zeros is tested
    // for its existence alone.
    if (c.Width) {
      EXPECT_EQ(control->width(), c.Width) << c.Name;
    }
    if (c.Height) {
      EXPECT_EQ(control->height(), c.Height) << c.Name;
    }
  }
  // Right to left along the top bar: the caption buttons at the edge, the menu button 8 before
  // them, the mode buttons before it.
  const char* captions[] = {"ButtonMinimize", "ButtonMaximize", "ButtonClose"};
  // Each button is 46 wide: the three start at 1142, 1188 and 1234, and the last ends at the
  // window's edge, 1280.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Find(captions[i])->geometry(), QRect(1280 - (3 - i) * 46, 0, 46, 40)) << captions[i];
  // right() is the last column inside the button, hence the - 1: 1280 - 138 - 8 - 1 = 1133.
  EXPECT_EQ(Find("ButtonMenu")->geometry().right(), 1280 - 3 * 46 - 8 - 1);
  EXPECT_EQ(Find("ModeLab")->geometry().right() + 1 + 8, Find("ButtonMenu")->x());
  EXPECT_EQ(Find("ModeDevelop")->geometry().right() + 1, Find("ModeLab")->x());
  EXPECT_EQ(Find("LabelTitle")->x(), 16);
  // The catalogue bar: combo, new, menu, 8 apart and 8 from the edges.
  EXPECT_EQ(Find("ComboCatalog")->x(), 8);
  EXPECT_EQ(Find("ButtonCatalogNew")->x(), 260 - 8 - 28 - 8 - 28);
  EXPECT_EQ(Find("ButtonCatalogMenu")->x(), 260 - 8 - 28);
  // Centred in the bar: (36 - 26) / 2 = 5.
  EXPECT_EQ(Find("ButtonCatalogMenu")->y(), 5);
  EXPECT_EQ(Find("TreeFolders")->x(), 8);
  EXPECT_FALSE(Find("ButtonMenu")->focusPolicy() & Qt::TabFocus);
  // Clicks on the hint go to the widget beneath it.
  EXPECT_TRUE(Find("LabelEmpty")->testAttribute(Qt::WA_TransparentForMouseEvents));

  const char* items[] = {"MenuUndo",      "MenuRedo",       "MenuSeparatorUndo", "MenuExport",
                         "MenuCopyEdits", "MenuPasteEdits", "MenuSyncEdits",     "MenuAddFolder",
                         "MenuRefresh",   "MenuSeparator1", "MenuPreferences",   "MenuLanguage",
                         "MenuAbout",     "MenuSeparator2", "MenuExit"};
  const QList<QAction*> actions = window.MainMenu()->actions();
  // Asserted before the loop, since a longer menu would read past the end of the names. Separators
  // are actions too and count here.
  ASSERT_EQ(actions.size(), qsizetype(std::size(items)));
  for (qsizetype i = 0; i < actions.size(); ++i)
    EXPECT_EQ(actions[i]->objectName(), items[i]) << i;
  // These two are not among the main menu's actions listed above, so they are looked up from the
  // window.
  for (const char* name : {"MenuCatalogRename", "MenuCatalogDelete"})
    EXPECT_NE(Item(name), nullptr) << name;
}

TEST_F(FormMainTest, TheMenuHasItsTextsShortCutsAndStates) {
  MakeWindow();
  // The states are those of a start without catalogue or photo. Export and Sync stay enabled even
  // then: they answer with a status line, as the short cut test shows.
  const struct {
    const char* Name;
    const char* Text;
    QKeySequence Shortcut;
    bool Enabled;
  } items[] = {
      {"MenuUndo", "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), false},
      {"MenuRedo", "Redo", QKeySequence(Qt::CTRL | Qt::Key_Y), false},
      {"MenuExport", "Export…", QKeySequence(Qt::CTRL | Qt::Key_E), true},
      {"MenuCopyEdits", "Copy edits…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), true},
      {"MenuPasteEdits", "Paste edits", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), false},
      {"MenuSyncEdits", "Sync edits…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), true},
      {"MenuAddFolder", "Add folder…", QKeySequence(Qt::CTRL | Qt::Key_O), false},
      {"MenuRefresh", "Refresh folders", QKeySequence(Qt::Key_F5), false},
      {"MenuPreferences", "Preferences…", QKeySequence(Qt::CTRL | Qt::Key_Comma), true},
      {"MenuLanguage", "Language", {}, true},
      {"MenuAbout", "About Kelvo", {}, true},
      {"MenuExit", "Exit", QKeySequence(Qt::ALT | Qt::Key_F4), true},
      {"MenuCatalogRename", "Rename catalogue…", {}, true},
      {"MenuCatalogDelete", "Delete catalogue…", {}, true},
  };
  for (const auto& c : items) {
    const QAction* item = Item(c.Name);
    ASSERT_NE(item, nullptr) << c.Name;
    EXPECT_EQ(item->text(), QString::fromUtf8(c.Text)) << c.Name;
    EXPECT_EQ(item->shortcut(), c.Shortcut) << c.Name;
    EXPECT_EQ(item->isEnabled(), c.Enabled) << c.Name;
  }
  const char* languages[] = {"MenuLangEn", "MenuLangIt", "MenuLangFr", "MenuLangEs", "MenuLangDe"};
  const char* names[] = {"English (UK)", "Italiano", "Français", "Español", "Deutsch"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Item(languages[i])->text(), QString::fromUtf8(names[i]));
    EXPECT_EQ(Item(languages[i])->isChecked(), i == 0) << languages[i];
    // The cast ties the order of both arrays to the values of TAppLanguage: English 0, Italian 1,
    // French 2, Spanish 3, German 4. Reordering the enum means reordering them.
    EXPECT_EQ(fWindow->LanguageItem(TAppLanguage(i)), Item(languages[i]));
  }
}

// Short cuts work with the menu closed, and not while their item is disabled.
TEST_F(FormMainTest, ShortCutsRunTheirEnabledItems) {
  TFormMain& window = MakeWindow();
  window.show();
  window.activateWindow();
  // Qt delivers short cuts to the active window only, so the test stops here if the window does
  // not become active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(window.StatusText(), "There are no photos to export");
  QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  // Paste is disabled, so its short cut must leave the export message standing. The Sync keys
  // after it then change the line, which shows that key presses still arrive.
  EXPECT_EQ(window.StatusText(), "There are no photos to export");
  QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(window.StatusText(), "No photo selected");
}

TEST_F(FormMainTest, TheMenuOpensBelowItsButtonAndToTheLeft) {
  TFormMain& window = MakeWindow();
  window.show();
  auto* button = Find<QPushButton>("ButtonMenu");
  // The button's lower right corner on the screen; the menu's left edge lies 230 to the left of
  // it.
  const QPoint corner = button->mapToGlobal(QPoint(button->width(), button->height()));
  EXPECT_EQ(window.MainMenuPoint(), QPoint(corner.x() - 230, corner.y()));
  button->click();
  EXPECT_TRUE(window.MainMenu()->isVisible());
  window.MainMenu()->close();
}

TEST_F(FormMainTest, ModeTabsAreFittedToTheirCaptions) {
  // The width is the caption plus 32, rounded up, and at least 72: 30 gives 62 and is raised to
  // 72, 40 gives exactly 72, 40.01 gives 72.01 and so 73, and 50.2 gives 82.2 and so 83.
  EXPECT_EQ(TFormMain::ModeTabWidth(30), 72);
  EXPECT_EQ(TFormMain::ModeTabWidth(40), 72);
  EXPECT_EQ(TFormMain::ModeTabWidth(40.01f), 73);
  EXPECT_EQ(TFormMain::ModeTabWidth(50.2f), 83);
  TFormMain& window = MakeWindow();
  // One window serves both languages, so the tabs must be fitted again when the language changes,
  // not just when the window is made.
  for (const TAppLanguage language : {alEnglish, alGerman}) {
    TScopedLanguage scoped(language);
    for (int module = 0; module < AppModuleCount; ++module) {
      const QAbstractButton* button = window.ModeButton(TAppModule(module));
      EXPECT_EQ(button->width(), TFormMain::ModeTabWidth(LayoutTextWidth(button->text(), 13)))
          << button->text().toStdString();
    }
  }
}

// Library shows the catalogue side and the information panel, Develop the develop panel, Lab
// neither; every choice, also of the module shown, sets the module's status line.
TEST_F(FormMainTest, ModulesShowTheirPanelsAndTheirStatus) {
  TFormMain& window = MakeWindow();
  const struct {
    TAppModule Module;
    bool Library, Develop;
    const char* Status;
  } cases[] = {{amDevelop, false, true, "Module: Develop"},
               {amLab, false, false, "Module: Lab"},
               {amLibrary, true, false, "Module: Library"}};
  for (const auto& c : cases) {
    window.ModeButton(c.Module)->click();
    EXPECT_EQ(window.Module(), c.Module);
    EXPECT_TRUE(window.ModeButton(c.Module)->isChecked());
    // isHidden() tells whether the panel itself was hidden. isVisible() would be false for all of
    // them, as this window is never shown.
    EXPECT_EQ(!Find("PanelLibrary")->isHidden(), c.Library) << c.Status;
    EXPECT_EQ(!window.Info()->isHidden(), c.Library) << c.Status;
    EXPECT_EQ(!window.DevelopPanel()->isHidden(), c.Develop) << c.Status;
    EXPECT_EQ(window.StatusText(), c.Status);
  }
  // Puts another text in the line, so that the Library text after the click can only come from the
  // click.
  window.SetStatusKey("status.foldersRefreshed");
  window.ModeButton(amLibrary)->click();  // the pressed button again
  EXPECT_EQ(window.StatusText(), Library);
}

TEST_F(FormMainTest, TheStatusLineFollowsTheLanguage) {
  TFormMain& window = MakeWindow();
  window.SelectModule(amDevelop);
  {
    TScopedLanguage german(alGerman);
    // The module's name is itself translated, so the argument has to be looked up again along with
    // the sentence around it.
    EXPECT_EQ(window.StatusText(), TrFmt("status.module", {Tr("module.develop")}));
    EXPECT_NE(window.StatusText(), "Module: Develop");
    EXPECT_EQ(window.ModeButton(amDevelop)->text(), Tr("module.develop"));
    EXPECT_EQ(Item("MenuExport")->text(), Tr("menu.export"));
    EXPECT_TRUE(Item("MenuLangDe")->isChecked());
    EXPECT_FALSE(Item("MenuLangEn")->isChecked());
    // A file name argument stays as it is.
    window.SetStatusArg("status.folderAdded", "/photos/Été 2024");
    EXPECT_EQ(window.StatusText(),
              TrFmt("status.folderAdded", {QStringLiteral("/photos/Été 2024")}));
  }
  // The line was set while German was active and now reads in English: the window keeps the key
  // and its arguments, not the finished text.
  EXPECT_EQ(window.StatusText(), "Folder added: /photos/Été 2024");
  window.SetStatusKey("status.foldersRefreshed");
  {
    TScopedLanguage french(alFrench);
    EXPECT_EQ(window.StatusText(), Tr("status.foldersRefreshed"));
    EXPECT_NE(window.StatusText(), "Folders refreshed");
  }
}

// Choosing a language translates everything at once and stores it; the active one is stored again
// and nothing is translated; a failed save is reported in the new language.
TEST_F(FormMainTest, ChoosingALanguageStoresIt) {
  TFormMain& window = MakeWindow();
  const QString file = Home().Data("settings.json");
  window.SetStatusKey("status.foldersRefreshed");
  Item("MenuLangEn")->trigger();
  EXPECT_EQ(Settings().LanguageCode(), "en");
  EXPECT_TRUE(QFile::exists(file));
  EXPECT_EQ(window.StatusText(), "Folders refreshed");

  Item("MenuLangDe")->trigger();
  EXPECT_EQ(Localizer().Language(), alGerman);
  EXPECT_EQ(window.ModeButton(amLibrary)->text(), Tr("module.library"));
  EXPECT_EQ(window.StatusText(), Tr("status.foldersRefreshed"));
  // Read back through a second settings object, to show that the choice reached the file and not
  // just the window's own settings.
  TAppSettings stored(file);
  stored.Load();
  EXPECT_EQ(stored.LanguageCode(), "de");

  // A settings file that cannot be written: its folder is a file.
  TTempFolder other;
  other.Write("blocked", "x");
  TAppSettings blocked(other.File("blocked/settings.json"));
  TFormMain failing(blocked);
  failing.findChild<QAction*>("MenuLangIt")->trigger();
  // The language changes although it could not be stored.
  EXPECT_EQ(Localizer().Language(), alItalian);
  EXPECT_EQ(failing.StatusText(), Tr("status.settingsSaveFailed"));
  // The menu item changed the language for the whole process, and no TScopedLanguage undoes that
  // here, so it is put back by hand for the tests that follow.
  Localizer().SetLanguage(alEnglish);
}

TEST_F(FormMainTest, TheCatalogueToOpenIsTheRememberedOneElseTheFirst) {
  Home().WriteCatalog("trip");
  Home().WriteCatalog("Alps");
  Home().WriteCatalog("zoo");
  // The remembered name is compared without regard to case, so "TRIP" finds "trip", and the list
  // shows the catalogue's own spelling. A name that no longer exists is treated like an empty one:
  // the first catalogue opens, without a message.
  const struct {
    const char* Remembered;
    const char* Selected;
  } cases[] = {{"Trip", "trip"}, {"TRIP", "trip"}, {"Gone", "Alps"}, {"", "Alps"}};
  for (const auto& c : cases) {
    TAppSettings settings(Home().Data("settings.json"));
    settings.SetCatalogName(c.Remembered);
    settings.Save();
    MakeWindow();
    auto* combo = Find<QComboBox>("ComboCatalog");
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "Alps");
    EXPECT_EQ(combo->itemText(1), "trip");
    EXPECT_EQ(combo->currentText(), c.Selected) << c.Remembered;
    EXPECT_EQ(fWindow->StatusText(), Library);
    fWindow->SyncControls();
    EXPECT_TRUE(combo->isEnabled());
    // Destroying a window saves its settings. It has to go before the next round writes the file,
    // or it would overwrite the name stored there.
    fWindow.reset();
  }
}

TEST_F(FormMainTest, UnreadableCataloguesAreCountedInTheStatusLine) {
  Home().WriteCatalog("Alps");
  Home().WriteUnreadableCatalog("broken");
  Home().WriteUnreadableCatalog("empty");
  TFormMain& window = MakeWindow();
  EXPECT_EQ(Find<QComboBox>("ComboCatalog")->count(), 1);
  // The count takes the place of the module's line at the start. Both files are left out of the
  // list, which holds just the readable catalogue.
  EXPECT_EQ(window.StatusText(), "2 catalogue file(s) could not be read and were ignored");
  TScopedLanguage german(alGerman);
  EXPECT_EQ(window.StatusText(), TrFmt("status.catalogsSkipped", {2}));
  EXPECT_NE(window.StatusText().indexOf(u'2'), -1);
}

// A saved size of 0 leaves the strip's own; any other is taken; neither is written back.
TEST_F(FormMainTest, TheSavedThumbnailSizeSetsStripAndSlider) {
  for (const int saved : {0, 130}) {
    TAppSettings settings(Home().Data("settings.json"));
    settings.SetThumbSize(saved);
    settings.Save();
    TFormMain& window = MakeWindow();
    const int expected = saved ? saved : 96;
    EXPECT_EQ(window.Strip()->ThumbSize(), expected);
    EXPECT_EQ(Find<QSlider>("TrackThumb")->value(), expected);
    // Showing the size on the slider at the start must not count as a change by the person: with 0
    // stored the slider stands at 96, but the setting stays 0.
    EXPECT_EQ(Settings().ThumbSize(), saved);
    EXPECT_FALSE(window.ApplyingSettings());
    // The panel grows with the thumbnails: 96 gives 228 and 130 gives 262. The 36 is the
    // filmstrip's tool bar and the 22 the status bar.
    EXPECT_EQ(Find("PanelBottom")->height(), expected + 48 + 14 + 36 + 12 + 22);

    // Moving the slider after the start, in contrast, reaches strip, settings and panel height at
    // once.
    Find<QSlider>("TrackThumb")->setValue(150);
    EXPECT_EQ(window.Strip()->ThumbSize(), 150);
    EXPECT_EQ(Settings().ThumbSize(), 150);
    EXPECT_EQ(Find("PanelBottom")->height(), 150 + 48 + 14 + 36 + 12 + 22);
    fWindow.reset();
  }
}

TEST_F(FormMainTest, SyncControlsFollowsTheCatalogues) {
  TFormMain& window = MakeWindow();
  window.SyncControls();
  EXPECT_FALSE(Find("ComboCatalog")->isEnabled());
  Home().WriteCatalog("Alps");
  // The file was written behind the manager's back, so the manager must read the folder again
  // before SyncControls can see the catalogue.
  window.Manager()->Refresh();
  window.SyncControls();
  EXPECT_TRUE(Find("ComboCatalog")->isEnabled());
  // A catalogue in the list enables the combo but not the buttons that work on one, whichever
  // module is shown.
  for (const TAppModule module : {amDevelop, amLab, amLibrary}) {
    window.SelectModule(module);
    EXPECT_TRUE(Find("ButtonCatalogNew")->isEnabled());
    for (const char* name : {"ButtonCatalogMenu", "ButtonAddFolder", "ButtonRemoveFolder"})
      EXPECT_FALSE(Find(name)->isEnabled()) << name;
    EXPECT_FALSE(Item("MenuAddFolder")->isEnabled());
  }
}

TEST_F(FormMainTest, TheUndoStepTextTakesItsFirstArgument) {
  // The key is translated first, and an unknown key stands for itself. The first argument fills
  // the text's placeholder when there is one ("Folder added: /a") and otherwise follows after a
  // space ("Develop Vivid"). Further arguments are dropped.
  const struct {
    const char* Key;
    QStringList Args;
    const char* Text;
  } cases[] = {{"module.develop", {}, "Develop"},
               {"module.develop", {"Vivid", "x"}, "Develop Vivid"},
               {"status.folderAdded", {"/a", "/b"}, "Folder added: /a"},
               {"no.such.key", {"x"}, "no.such.key x"}};
  for (const auto& c : cases)
    EXPECT_EQ(TFormMain::StepText(c.Key, c.Args), c.Text) << c.Key;
}

TEST_F(FormMainTest, ClosingStoresThePlacementAndDestroyingSavesTheSettings) {
  TFormMain& window = MakeWindow();
  // Opening the catalogue at the start has remembered it; closing writes nothing more.
  QFile::remove(Home().Data("settings.json"));
  window.show();
  window.close();
  // Closing puts the placement into the settings in memory. It reaches the disk when the window is
  // destroyed, which the second settings object then confirms.
  EXPECT_TRUE(Settings().Window().Valid);
  EXPECT_EQ(Settings().Window().Width, 1280);
  EXPECT_EQ(Settings().Window().Height, 800);
  EXPECT_FALSE(QFile::exists(Home().Data("settings.json")));  // only FormDestroy writes
  fWindow.reset();
  TAppSettings stored(Home().Data("settings.json"));
  stored.Load();
  EXPECT_TRUE(stored.Window().Valid);
  EXPECT_EQ(stored.Window().Width, 1280);

  // A settings file that cannot be written is given up without a word.
  TTempFolder other;
  other.Write("blocked", "x");
  TAppSettings blocked(other.File("blocked/settings.json"));
  // The window is made and destroyed within the one expression, so the save on destruction also
  // runs inside the check.
  EXPECT_NO_THROW(std::make_unique<TFormMain>(blocked).reset());
}

// Actions due together run in the order queued: the preferences before the about box.
TEST_F(FormMainTest, QueuedActionsRunAfterTheirDelaysInOrder) {
  // Time moves only through Advance, so the test can stop 1 ms before an action is due and no real
  // waiting is needed.
  TManualClock clock;
  TFormMain& window = MakeWindow();
  QStringList seen;
  TFormAbout::ExecuteHook = [&](TFormAbout&) { seen << "about"; };
  TFormPreferences::ExecuteHook = [&](TFormPreferences&) {
    seen << "preferences";
    return false;
  };
  TStartActions actions;
  // The command line names the about box first, yet the preferences run first: the order comes
  // from parsing, not from the order of the switches. Both are due at 1500, the export at 1500 +
  // 4499 + 1 = 6000.
  actions.Queue(ParseCommandLine({"-about", "-prefs", "-export"}).Actions);
  clock.Advance(1499);
  EXPECT_TRUE(seen.isEmpty());
  EXPECT_EQ(window.StatusText(), Library);
  clock.Advance(1);
  EXPECT_EQ(seen, QStringList({"preferences", "about"}));
  clock.Advance(4499);
  EXPECT_EQ(window.StatusText(), Library);
  clock.Advance(1);
  EXPECT_EQ(window.StatusText(), "There are no photos to export");
  // Both hooks are static and hold references to this test's locals, so they must not outlive it.
  TFormAbout::ExecuteHook = nullptr;
  TFormPreferences::ExecuteHook = nullptr;
}

// The preset import's button asks for files and imports them with one report; a cancel does
// nothing. The command line's import takes its one file.
TEST_F(FormMainTest, PresetImportRunsOnTheStore) {
  TFormMain& window = MakeWindow();
  std::vector<QStringList> reports;
  QStringList chosen;
  // Captures the list by reference, so the test changes the answer by assigning to it. While it is
  // empty the chooser acts as cancelled.
  window.PresetImportHost().ChooseFiles = [&chosen](QWidget*) { return chosen; };
  window.PresetImportHost().ShowReport = [&reports](const std::vector<TImportResult>& results,
                                                    qint32, qint32) {
    QStringList files;
    for (const TImportResult& result : results)
      files << result.Source;
    reports.push_back(files);
  };
  window.PresetImport();
  EXPECT_TRUE(reports.empty());

  TTempFolder folder;
  // Neither file is a preset, but a refused file still has its entry in the report, so the counts
  // below hold without a valid preset.
  folder.Write("a.xmp", "not a preset");
  folder.Write("b.xmp", "nor this");
  chosen = {folder.File("a.xmp"), folder.File("b.xmp")};
  window.PresetImport();
  // Run carries the action out at once, without the queue, so its report is already there on the
  // next line.
  TStartActions::Run({saImportPresets, 6000, 0, folder.File("b.xmp")}, window);
  // Two imports give two reports, however many files each one had. Asserted, because the next
  // lines index the list.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].size(), 2);
  EXPECT_EQ(reports[1].size(), 1);
}

// The bindings are made on the develop panel; the crop frame's drags reach the geometry binding.
TEST_F(FormMainTest, TheBindingsAreMadeOnTheDevelopPanel) {
  TFormMain& window = MakeWindow();
  ASSERT_NE(window.Binding(), nullptr);
  ASSERT_NE(window.GeoBinding(), nullptr);
  ASSERT_NE(window.CurveBinding(), nullptr);
  ASSERT_NE(window.DetailBinding(), nullptr);
  ASSERT_NE(window.MaskBinding(), nullptr);
  ASSERT_NE(window.RetouchBinding(), nullptr);
  EXPECT_EQ(window.MaskBinding()->Viewer(), window.Viewer());
  EXPECT_EQ(window.RetouchBinding()->Viewer(), window.Viewer());
  EXPECT_FALSE(window.Binding()->Sliders().empty());
  // window() is the top-level widget, so this holds only if the slider was really placed inside
  // this window and not left without a parent.
  EXPECT_EQ(window.Binding()->Sliders().front()->window(), &window);
  EXPECT_EQ(window.CurveBinding()->Editor()->window(), &window);
  // These are checked for being set, not called; the overlay test below calls the mouse handler.
  EXPECT_TRUE(window.Viewer()->OnCropBegin);
  EXPECT_TRUE(window.Viewer()->OnCropDrag);
  EXPECT_TRUE(window.Viewer()->OnCropEnd);
  EXPECT_TRUE(window.Viewer()->OnOverlayMouse);
  EXPECT_TRUE(window.Viewer()->OnOverlayPaint);
  EXPECT_EQ(window.BoundSession(), nullptr);
}

// The wide colour-grading view widens the right panel and shows the colour binding's four wheels;
// leaving the Color tab narrows it again.
TEST_F(FormMainTest, TheWideViewWidensTheRightPanel) {
  TFormMain& window = MakeWindow();
  ASSERT_NE(window.ColorBinding(), nullptr);
  auto* right = window.findChild<QWidget*>("PanelRight");
  ASSERT_NE(right, nullptr);
  window.DevelopPanel()->SetTab(dtColor);
  // The wide view needs both the Color tab and the expanded state. Leaving the tab is enough to
  // end it: the test never switches the expanded state off.
  window.DevelopPanel()->SetExpanded(true);
  EXPECT_EQ(right->width(), 560);
  EXPECT_FALSE(window.ColorBinding()->Wide()->isHidden());
  EXPECT_TRUE(window.ColorBinding()->Wheel()->isHidden());
  window.DevelopPanel()->SetTab(dtBase);
  EXPECT_EQ(right->width(), 300);
  EXPECT_TRUE(window.ColorBinding()->Wide()->isHidden());
}

// The viewer's overlay goes to the red-eye binding on the Retouch tab and to the mask binding on
// every other; the subject tool's report reaches the status line.
TEST_F(FormMainTest, TheOverlayGoesToTheRedEyeBindingOnTheRetouchTabElseToTheMaskBinding) {
  TFormMain& window = MakeWindow();
  TImageViewer* viewer = window.Viewer();
  // The viewer needs a size and a picture before a picture position can be turned into a local
  // one.
  viewer->resize(600, 400);
  viewer->SetLinear(FlatLinear(300, 200, 600, 400));
  TEditSession session(
      EmptyEditState()->Apply({TEditChange::Json("redeye", RedEyeToJson({{0.5, 0.5, 0.05, 1}}))}));
  // Both bindings get the same session, so the tab alone decides which of them receives the press.
  window.MaskBinding()->SetSession(&session);
  window.RetouchBinding()->SetSession(&session);
  // The middle of the 600 × 400 picture, which is where the correction at 0.5, 0.5 lies.
  const QPointF spot = viewer->PictureToLocal(300, 200);
  const auto press = [&] {
    // The handler reports through references. Starting from false, a press that nobody takes comes
    // back as false; the release after it ends any drag the press began.
    bool taken = false;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    viewer->OnOverlayMouse(omDown, float(spot.x()), float(spot.y()), taken, cursor);
    viewer->OnOverlayMouse(omUp, float(spot.x()), float(spot.y()), taken, cursor);
    return taken;
  };
  window.DevelopPanel()->SetTab(dtRetouch);
  EXPECT_TRUE(press());  // on the spot
  EXPECT_EQ(window.RetouchBinding()->Selected(), 0);
  // The same point is pressed again with the same session, so a refusal here means the red-eye
  // binding was not asked.
  window.DevelopPanel()->SetTab(dtMasks);
  EXPECT_FALSE(press());  // no mask tool armed

  window.MaskBinding()->Tools()->OnPick(TMaskBinding::ToolSubject);
  EXPECT_EQ(window.StatusText(), Tr("develop.mask.noSubject"));
  // The session lives on this test's stack while the window belongs to the fixture and outlives
  // it, so both bindings must let go of it first.
  window.MaskBinding()->SetSession(nullptr);
  window.RetouchBinding()->SetSession(nullptr);
}

// Undo and Redo name the step they would take; without a session, or with a read-only one, both
// are disabled.
TEST_F(FormMainTest, TheUndoMenuFollowsTheBoundSession) {
  TFormMain& window = MakeWindow();
  TEditSession session;
  session.Apply("module.develop", {}, {TEditChange::Number("g.exposure", 1)}, "g.exposure");
  window.Binding()->SetSession(&session);
  // The session was changed and bound directly, so the menu is brought up to date by hand after
  // each such step.
  window.UpdateUndoMenu();
  EXPECT_EQ(Item("MenuUndo")->text(), "Undo Develop");
  EXPECT_TRUE(Item("MenuUndo")->isEnabled());
  EXPECT_EQ(Item("MenuRedo")->text(), "Redo");
  EXPECT_FALSE(Item("MenuRedo")->isEnabled());

  // The undone step moves to the other side: Undo loses its name and is disabled, while Redo takes
  // both over.
  session.Undo();
  window.UpdateUndoMenu();
  EXPECT_EQ(Item("MenuUndo")->text(), "Undo");
  EXPECT_FALSE(Item("MenuUndo")->isEnabled());
  EXPECT_EQ(Item("MenuRedo")->text(), "Redo Develop");
  EXPECT_TRUE(Item("MenuRedo")->isEnabled());
  {
    TScopedLanguage german(alGerman);
    // A change of language renews the named caption, step name included, without another call of
    // UpdateUndoMenu.
    EXPECT_EQ(Item("MenuRedo")->text(), TrFmt("menu.redoNamed", {Tr("module.develop")}));
  }

  session.SetReadOnly(true);
  window.UpdateUndoMenu();
  // Redo had a step to take just before, so it is the read-only state that disables it.
  EXPECT_FALSE(Item("MenuUndo")->isEnabled());
  EXPECT_FALSE(Item("MenuRedo")->isEnabled());
  window.Binding()->SetSession(nullptr);
}

// The photo line keeps to the trailing edge and one line, cut at a character when too long.
TEST_F(FormMainTest, ThePhotoLineIsTrimmedAtTheTrailingEdge) {
  MakeWindow();
  auto* label = Find<QLabel>("LabelPhotoInfo");
  // A fixed size makes the positions below independent of the window's layout.
  label->setFixedSize(272, 22);
  label->setText("6000 × 4000");
  const QImage shortLine = RenderWidget(label);
  const QRect shortInk = InkBounds(shortLine);
  // The short text starts in the right half and ends about 12 before the edge, at 260.
  EXPECT_GT(shortInk.left(), 150);
  EXPECT_NEAR(shortInk.right(), 272 - 12, 3);
  // Far wider than the label: the ink must then start near the left edge, still keep the 12 at the
  // right, and stay lower than two lines would be.
  label->setText(QString(80, u'M'));
  const QRect longInk = InkBounds(RenderWidget(label));
  EXPECT_LT(longInk.left(), 30);
  EXPECT_LE(longInk.right(), 272 - 12);
  EXPECT_LT(longInk.height(), 16);
}
