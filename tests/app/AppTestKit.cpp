/*
 * Drives the program from tests: it starts the whole program or only its main window, on data
 * files written beforehand, and answers the dialogs that come up. TScopedHome redirects
 * USERPROFILE, and the window fixtures build their settings and catalogue inside it before the
 * window is made. TDialogAnswers and TFolderAnswers work through global hooks that they set when
 * made and clear when destroyed, so only one of each kind can be active at a time.
 */
#include "tests/app/AppTestKit.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <vector>

#include "app/FormDialog.h"
#include "app/FormMain.h"
#include "app/ShellDialogs.h"
#include "app/Start.h"
#include "controls/ContextMenu.h"
#include "core/FileUtils.h"
#include "core/Json.h"
#include "library/FolderTreeBinder.h"
#include "tests/photo/RawFixture.h"

int RunProgram(const QStringList& parameters, const TStartHooks& hooks) {
  std::vector<QByteArray> texts = {QByteArrayLiteral("kelvo")};
  for (const QString& parameter : parameters)
    texts.push_back(parameter.toLocal8Bit());
  // The pointers are taken once the list of texts is complete, so its growth cannot disturb them.
  // The closing null is not counted in argc, as for a real main.
  std::vector<char*> argv;
  for (QByteArray& text : texts)
    argv.push_back(text.data());
  argv.push_back(nullptr);
  int argc = int(texts.size());
  return StartKelvo(argc, argv.data(), hooks);
}

bool RunScreenshotTool(const TTempFolder& folder, const QStringList& options, std::string& errors) {
  QProcess tool;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("KELVO_BUILD_DIR"), QStringLiteral(KELVO_BUILD));
  tool.setProcessEnvironment(environment);
  tool.start(QStringLiteral(KELVO_SCREENSHOT),
             QStringList{folder.File(QStringLiteral("shot.png")), QStringLiteral("--data"),
                         folder.File(QStringLiteral("home"))} +
                 options);
  // Waits up to 60 seconds. The error output is read before the outcome is judged, so the caller
  // gets it after a failure or a timeout too.
  const bool ended = tool.waitForFinished(60000);
  errors = tool.readAllStandardError().toStdString();
  return ended && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

int RunScenario(const std::function<void(TFormMain& window)>& scenario) {
  TStartHooks hooks;
  hooks.Started = [&scenario](TFormMain& window) {
    // The zero timer puts the scenario off until the message loop runs. With the window as its
    // context, it is dropped if the window is destroyed first. Capturing the scenario by reference
    // works because RunProgram returns only after the program has ended.
    QTimer::singleShot(0, &window, [&scenario, &window] {
      scenario(window);
      window.close();
    });
  };
  return RunProgram({}, hooks);
}

QString WriteTripCatalog(const TTempFolder& photos) {
  const QString catalogs = QDir(KelvoDataFolder()).filePath(QStringLiteral("catalogs"));
  // Every catalogue in the current data folder is deleted here, so that folder must be one the
  // test may wipe.
  QDir(catalogs).removeRecursively();
  TRawFixture{rfDng}.Write(photos.File(QStringLiteral("DSC_0001.nef")));
  TRawFixture{rfRaf}.Write(photos.File(QStringLiteral("DSCF0002.raf")));
  WriteTextAtomic(catalogs + QStringLiteral("/Trip.json"),
                  QStringLiteral("{\"folders\": [\"%1\"]}").arg(photos.Path()), false, true);
  return catalogs;
}

// The old value is saved before the body replaces it. Whether it was set at all is kept apart,
// since qgetenv gives an empty result for an unset variable as well.
TScopedHome::TScopedHome()
    : fHad(qEnvironmentVariableIsSet("USERPROFILE")), fOld(qgetenv("USERPROFILE")) {
  qputenv("USERPROFILE", fFolder.Path().toUtf8());
}

// Runs before the members are destroyed, so the variable no longer names the temporary folder when
// that object goes.
TScopedHome::~TScopedHome() {
  if (fHad)
    qputenv("USERPROFILE", fOld);
  else
    qunsetenv("USERPROFILE");
}

QString TScopedHome::Data(const QString& name) const {
  const QString data = QDir(fFolder.Path()).filePath(QStringLiteral("kelvo"));
  return name.isEmpty() ? data : QDir(data).filePath(name);
}

void TScopedHome::WriteCatalog(const QString& name, const QStringList& folders) const {
  // Folders /a and /b give "/a", "/b" between the brackets; no folders give an empty array, which
  // is still a valid catalogue text.
  QString list;
  for (const QString& folder : folders)
    list += (list.isEmpty() ? QString() : QStringLiteral(", ")) + u'"' + folder + u'"';
  WriteTextAtomic(Data(QStringLiteral("catalogs/%1.json").arg(name)),
                  QStringLiteral("{\"folders\": [%1]}").arg(list), false, true);
}

void TScopedHome::WriteUnreadableCatalog(const QString& name) const {
  WriteTextAtomic(Data(QStringLiteral("catalogs/%1.json").arg(name)), QStringLiteral("{ not json"),
                  false, false);
}

TFormMain& TMainWindowTest::MakeWindow() {
  fSettings = std::make_unique<TAppSettings>(Home().Data(QStringLiteral("settings.json")));
  fSettings->Load();
  fWindow = std::make_unique<TFormMain>(*fSettings);
  return *fWindow;
}

// The window goes first because it was made on the settings object, and the home goes last because
// the settings file lies in it.
void TMainWindowTest::TearDown() {
  fWindow.reset();
  fSettings.reset();
  fHome.reset();
}

// The photos, the catalogue and the settings naming it must all be on disk before MakeWindow,
// which reads the settings file. The local settings object serves only to write that file.
void TPhotoFolderTest::OpenFolder(const QStringList& names) {
  for (const QString& name : names)
    fPhotos.Write(name, {});
  Home().WriteCatalog(QStringLiteral("Trip"), {fPhotos.Path()});
  TAppSettings settings(Home().Data(QStringLiteral("settings.json")));
  settings.SetCatalogName(QStringLiteral("Trip"));
  settings.Save();
  MakeWindow();
  fWindow->Binder()->SelectPath(fPhotos.Path());
  fWindow->FolderSelected();
}

// The hook holds this object's address, so the object must stay where it is for as long as the
// hook is set.
TDialogAnswers::TDialogAnswers() {
  TFormDialog::ExecuteHook = [this](TFormDialog& dialog) { Answer(dialog); };
}

TDialogAnswers::~TDialogAnswers() {
  TFormDialog::ExecuteHook = nullptr;
}

// Each call queues the answer to one whole dialog and can be chained: Type("a").Cancel() confirms
// the first dialog with "a" and cancels the second.
TDialogAnswers& TDialogAnswers::Type(const QString& text) {
  fAnswers.push_back({true, true, text});
  return *this;
}

TDialogAnswers& TDialogAnswers::Ok() {
  fAnswers.push_back({true, false, {}});
  return *this;
}

TDialogAnswers& TDialogAnswers::Cancel() {
  fAnswers.push_back({false, false, {}});
  return *this;
}

void TDialogAnswers::Answer(TFormDialog& dialog) {
  if (fAnswers.empty()) {
    ADD_FAILURE() << "unexpected dialog " << dialog.windowTitle().toStdString();
    dialog.CancelButton()->click();
    return;
  }
  // Taken off the queue before the click, so a further dialog opened by that click would get the
  // next answer and not this one again.
  const TAnswer answer = fAnswers.front();
  fAnswers.pop_front();
  if (answer.Typing) {
    // The default is selected when the dialog shows, so typing replaces it.
    if (!answer.Text.isEmpty())
      QTest::keyClicks(dialog.Input(), answer.Text);
    else
      dialog.Input()->clear();
  }
  // Recorded after the typing and before the click, so the error text and the OK button's state
  // are those the typed text led to.
  fSeen.push_back({dialog.windowTitle(), dialog.MessageLabel()->text(), dialog.OkButton()->text(),
                   dialog.Input()->text(), dialog.ErrorLabel()->text(), !dialog.Input()->isHidden(),
                   dialog.OkButton()->isEnabled()});
  (answer.Accept ? dialog.OkButton() : dialog.CancelButton())->click();
}

TFolderAnswers::TFolderAnswers(QStringList folders) : fFolders(std::move(folders)) {
  // Each call uses up one folder. Once the list is empty the answer is an empty path, the same as
  // cancelling, and the start folder is still recorded.
  ChooseFolderHook = [this](const QString&, const QString& start) {
    fStarts.append(start);
    return fFolders.isEmpty() ? QString() : fFolders.takeFirst();
  };
}

TFolderAnswers::~TFolderAnswers() {
  ChooseFolderHook = nullptr;
}

// Finds the row by probing the menu one pixel at a time from the top and presses the first point
// whose row has the key, halfway across. Points where RowAt gives a negative number belong to no
// row and are passed over. The result is that of the press.
bool PickMenuKey(TContextMenu& menu, const QString& key) {
  if (!menu.IsOpen()) return false;
  const QRectF bounds = menu.Bounds();
  for (int y = 0; y < int(bounds.height()); ++y) {
    const int row = menu.RowAt(float(y));
    if (row >= 0 && menu.Items()[size_t(row)].Key == key)
      return Press(&menu, QPointF(bounds.width() / 2, y));
  }
  return false;
}
