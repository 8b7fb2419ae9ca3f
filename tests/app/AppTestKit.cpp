#include "tests/app/AppTestKit.h"

#include <QDir>
#include <vector>

#include "app/FormMain.h"
#include "app/Start.h"
#include "core/FileUtils.h"
#include "core/Json.h"
#include "tests/photo/RawFixture.h"

int RunProgram(const QStringList& parameters, const TStartHooks& hooks) {
  std::vector<QByteArray> texts = {QByteArrayLiteral("kelvo")};
  for (const QString& parameter : parameters)
    texts.push_back(parameter.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& text : texts)
    argv.push_back(text.data());
  argv.push_back(nullptr);
  int argc = int(texts.size());
  return StartKelvo(argc, argv.data(), hooks);
}

QString WriteTripCatalog(const TTempFolder& photos) {
  const QString catalogs = QDir(KelvoDataFolder()).filePath(QStringLiteral("catalogs"));
  QDir(catalogs).removeRecursively();
  TRawFixture{rfDng}.Write(photos.File(QStringLiteral("DSC_0001.nef")));
  TRawFixture{rfRaf}.Write(photos.File(QStringLiteral("DSCF0002.raf")));
  WriteTextAtomic(catalogs + QStringLiteral("/Trip.json"),
                  QStringLiteral("{\"folders\": [\"%1\"]}").arg(photos.Path()), false, true);
  return catalogs;
}

TScopedHome::TScopedHome()
    : fHad(qEnvironmentVariableIsSet("USERPROFILE")), fOld(qgetenv("USERPROFILE")) {
  qputenv("USERPROFILE", fFolder.Path().toUtf8());
}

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

void TMainWindowTest::TearDown() {
  fWindow.reset();
  fSettings.reset();
  fHome.reset();
}
