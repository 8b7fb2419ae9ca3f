#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/Settings.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WidgetKit.h"

class TFormMain;
struct TStartHooks;

// The program's start routine run with the parameters (after the program's name) and the hooks.
int RunProgram(const QStringList& parameters, const TStartHooks& hooks);
// Empties the program's own catalogue folder and writes the catalogue "Trip" there on the photos'
// folder, which gets a generated NEF and RAF file; gives the catalogue folder.
QString WriteTripCatalog(const TTempFolder& photos);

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
