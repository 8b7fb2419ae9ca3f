#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WidgetKit.h"

class TFormMain;
struct TStartHooks;

// The program's start routine run with the parameters (after the program's name) and the hooks.
int RunProgram(const QStringList& parameters, const TStartHooks& hooks);
// Runs the program without parameters with the scenario inside its message loop, then closes its
// window; the program's exit code.
int RunScenario(const std::function<void(TFormMain& window)>& scenario);
// Empties the program's own catalogue folder and writes the catalogue "Trip" there on the photos'
// folder, which gets a generated NEF and RAF file; gives the catalogue folder.
QString WriteTripCatalog(const TTempFolder& photos);

// Runs tests/tools/screenshot with the options into the folder's "shot.png" on its data folder
// "home"; false, with the tool's error output, when it did not end well.
bool RunScreenshotTool(const TTempFolder& folder, const QStringList& options, std::string& errors);

// A data folder of the test's own: USERPROFILE points to a fresh folder for the scope, so the
// catalogue folder and every other data file lie there.
class TScopedHome {
 public:
  TScopedHome();
  ~TScopedHome();
  TScopedHome(const TScopedHome&) = delete;
  TScopedHome& operator=(const TScopedHome&) = delete;

  // The folder's "kelvo" data folder and a file in it.
  QString Data(const QString& name = {}) const;
  // A catalogue file of the data folder's "catalogs" folder, as the catalogue manager writes it.
  void WriteCatalog(const QString& name, const QStringList& folders = {}) const;
  // A ".json" file there that holds no catalogue.
  void WriteUnreadableCatalog(const QString& name) const;

 private:
  TTempFolder fFolder;
  bool fHad;
  QByteArray fOld;
};

// The main window on a data folder of its own with its own settings file, made as the start makes
// it (not shown).
class TMainWindowTest : public TWidgetTest {
 protected:
  // The settings are read from the data folder's settings.json (none: defaults) when made.
  TFormMain& MakeWindow();
  void TearDown() override;
  TScopedHome& Home() { return *fHome; }
  TAppSettings& Settings() { return *fSettings; }

  std::unique_ptr<TScopedHome> fHome = std::make_unique<TScopedHome>();
  std::unique_ptr<TAppSettings> fSettings;
  std::unique_ptr<TFormMain> fWindow;
};

// The main window on the catalogue "Trip", whose one folder holds the photos, shown in the strip.
// Empty files do: the commands read names and sidecars, not pictures.
class TPhotoFolderTest : public TMainWindowTest {
 protected:
  void OpenFolder(const QStringList& names);
  QString Photo(const QString& name) const { return fPhotos.File(name); }

  TTempFolder fPhotos;
};

class TContextMenu;
class TFormDialog;

// Presses the open menu's row of the key, as a person picks it; false when no such row is there.
bool PickMenuKey(TContextMenu& menu, const QString& key);

// Answers the program's text and confirmation dialogs in turn while it lives, as a person would:
// Type types its text into the field (replacing the selected default) and clicks OK, Ok clicks OK,
// Cancel clicks Cancel. A dialog with no answer left fails the test and is cancelled. What each
// dialog showed just before the click is kept.
class TDialogAnswers {
 public:
  struct TSeen {
    QString Title, Message, OkCaption, Input, Error;
    bool HasInput = false;
    bool OkEnabled = false;
  };

  TDialogAnswers();
  ~TDialogAnswers();
  TDialogAnswers(const TDialogAnswers&) = delete;
  TDialogAnswers& operator=(const TDialogAnswers&) = delete;

  TDialogAnswers& Type(const QString& text);
  TDialogAnswers& Ok();
  TDialogAnswers& Cancel();
  const std::vector<TSeen>& Seen() const { return fSeen; }
  bool Done() const { return fAnswers.empty(); }

 private:
  struct TAnswer {
    bool Accept = false;
    bool Typing = false;
    QString Text;
  };
  void Answer(TFormDialog& dialog);

  std::deque<TAnswer> fAnswers;
  std::vector<TSeen> fSeen;
};

// The folder chooser answers with the folders in turn while it lives (an empty one cancels);
// the folders it was opened in are kept.
class TFolderAnswers {
 public:
  explicit TFolderAnswers(QStringList folders);
  ~TFolderAnswers();
  TFolderAnswers(const TFolderAnswers&) = delete;
  TFolderAnswers& operator=(const TFolderAnswers&) = delete;
  const QStringList& StartFolders() const { return fStarts; }

 private:
  QStringList fFolders;
  QStringList fStarts;
};
