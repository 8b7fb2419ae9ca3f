#pragma once

#include <QString>
#include <QStringList>

#include "core/AppTypes.h"

class TLocalizer;
class TAppSettings;

// Binds the process-wide localizer to the language tables compiled into the program, the "-lang="
// switch, the settings file and the system locale.

// The text of the resource ":/lang/Lang_<code>.json"; empty when there is none.
QString LoadLanguageText(TAppLanguage language);

// The system locale's name ("es_ES"); empty when there is none.
QString SystemLanguageCode();

// The first parameter beginning with "-lang=" (any letter case) decides: true with its language
// when its code parses. Later "-lang=" parameters are never looked at. The parameters exclude the
// program's own name.
bool CommandLineLanguage(const QStringList& parameters, TAppLanguage& language);
// The same for the running program's parameters.
bool CommandLineLanguage(TAppLanguage& language);

// Start-up: the localizer takes its tables from the resources and its language from the "-lang="
// switch (for this run only, nothing stored), else from the settings' language code, else from the
// system locale, else English. A language taken from the system locale or English is stored in
// the settings and they are saved at once; a failed save is ignored.
void InitLocalization(TLocalizer& localizer, TAppSettings& settings, const QStringList& parameters,
                      const QString& systemCode);
void InitLocalization();

// The user's choice: the language becomes current (listeners are called), its code is stored and
// the settings saved. False when the save failed; the language stays changed either way.
bool ChangeLanguage(TLocalizer& localizer, TAppSettings& settings, TAppLanguage language);
bool ChangeLanguage(TAppLanguage language);
