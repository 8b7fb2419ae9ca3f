/*
 * Chooses the interface language at start-up and changes it later, keeping the localizer and the
 * settings in step. The functions that take a localizer and settings do the work; the short
 * overloads pass in the process-wide objects and the program's own arguments.
 */
#include "core/AppLocalization.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

#include "core/Localizer.h"
#include "core/Settings.h"
#include "core/TextFold.h"

QString LoadLanguageText(TAppLanguage language) {
  QFile resource(QStringLiteral(":/lang/Lang_%1.json").arg(QLatin1String(LanguageCodes[language])));
  if (!resource.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(resource.readAll());
}

QString SystemLanguageCode() {
  return QLocale::system().name();
}

bool CommandLineLanguage(const QStringList& parameters, TAppLanguage& language) {
  const QString prefix = QStringLiteral("-lang=");
  for (const QString& parameter : parameters) {
    // A parameter shorter than the prefix is compared whole and simply does not match.
    if (SameTextAscii(parameter.left(prefix.size()), prefix))
      return TLocalizer::TryParseLanguageCode(parameter.mid(prefix.size()), language);
  }
  return false;
}

bool CommandLineLanguage(TAppLanguage& language) {
  // The first argument is the program's name and is dropped.
  return CommandLineLanguage(QCoreApplication::arguments().mid(1), language);
}

void InitLocalization(TLocalizer& localizer, TAppSettings& settings, const QStringList& parameters,
                      const QString& systemCode) {
  // Set before any SetLanguage call, so the resource loader is in place when the language is
  // chosen.
  localizer.SetTextProvider(LoadLanguageText);
  TAppLanguage language = alEnglish;
  // The settings are consulted only when the switch is absent or its code does not parse.
  // Returning early leaves the stored code untouched.
  if (CommandLineLanguage(parameters, language) ||
      TLocalizer::TryParseLanguageCode(settings.LanguageCode(), language)) {
    localizer.SetLanguage(language);
    return;
  }
  language = TLocalizer::ResolveInitialLanguage(QString(), systemCode);
  localizer.SetLanguage(language);
  // Storing the result lets the next start find it in the settings instead of asking the system
  // locale again.
  settings.SetLanguageCode(QLatin1String(LanguageCodes[language]));
  try {
    settings.Save();
  } catch (const EKelvoError&) {
    // The language is chosen again and saved at the next start.
  }
}

void InitLocalization() {
  InitLocalization(Localizer(), AppSettings(), QCoreApplication::arguments().mid(1),
                   SystemLanguageCode());
}

bool ChangeLanguage(TLocalizer& localizer, TAppSettings& settings, TAppLanguage language) {
  localizer.SetLanguage(language);
  settings.SetLanguageCode(QLatin1String(LanguageCodes[language]));
  try {
    settings.Save();
  } catch (const EKelvoError&) {
    // Only an EKelvoError becomes false; another exception would leave the function with the
    // language already changed.
    return false;
  }
  return true;
}

bool ChangeLanguage(TAppLanguage language) {
  return ChangeLanguage(Localizer(), AppSettings(), language);
}
