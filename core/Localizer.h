#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/AppTypes.h"
#include "core/TextFormat.h"

class TLocalizer;

// Gives the JSON text of a language's table; empty when there is none.
using TLanguageTextProvider = std::function<QString(TAppLanguage language)>;
// Called after each change of language.
using TLanguageListener = std::function<void(TLocalizer& sender)>;
// Returned by AddListener; removes that listener.
using TListenerToken = quint64;

// Looks texts up by language key in the current language, then in English, then gives the key
// itself. Each language's table is parsed from the provider's text at its first use and kept until
// Reload. Main thread only.
class TLocalizer {
 public:
  const TLanguageTextProvider& TextProvider() const { return fProvider; }
  void SetTextProvider(TLanguageTextProvider provider) { fProvider = std::move(provider); }

  TAppLanguage Language() const { return fLanguage; }
  // Makes the language current and calls every listener registered at that moment, in order of
  // registration. Setting the current language again calls nobody.
  void SetLanguage(TAppLanguage language);

  QString Tr(const QString& key);
  // The text formatted with the arguments; on a format error the text unformatted.
  QString TrFmt(const QString& key, const TFormatArgs& args);
  // key + ".one" when the count is singular in the current language, else key + ".other", through
  // TrFmt. The count is not added to the arguments: callers pass it, usually as "%0:d".
  QString TrPlural(const QString& key, qint64 count, const TFormatArgs& args);

  // A listener is known by its owner: a second registration for the same owner is ignored and
  // gives the first one's token. A listener removed while the others are being called is not
  // called any more.
  TListenerToken AddListener(const void* owner, TLanguageListener listener);
  void RemoveListener(TListenerToken token);

  // The keys of a language's table, in no particular order.
  QStringList Keys(TAppLanguage language);
  // Forgets all tables, so each is asked from the provider again at its next use.
  void Reload();

  // Trims blanks and control characters, lowers A to Z, cuts at the first "-" or "_" and compares
  // with LanguageCodes: " DE-at " is German, "pt_BR" and "" are nothing.
  static bool TryParseLanguageCode(const QString& code, TAppLanguage& language);
  // The stored code's language, else the system code's, else English.
  static TAppLanguage ResolveInitialLanguage(const QString& storedCode, const QString& systemCode);
  // French takes 0 and 1 as singular, every other language only 1.
  static bool IsSingular(TAppLanguage language, qint64 count);

 private:
  using TTable = QHash<QString, QString>;
  struct TListener {
    TListenerToken token;
    const void* owner;
    std::shared_ptr<const TLanguageListener> call;
  };

  const TTable& Table(TAppLanguage language);
  bool IsListening(TListenerToken token) const;

  TLanguageTextProvider fProvider;
  std::array<std::optional<TTable>, AppLanguageCount> fTables;
  TAppLanguage fLanguage = alEnglish;
  std::vector<TListener> fListeners;
  TListenerToken fLastToken = 0;
};

// The process-wide localizer, made on first use, and its look-ups.
TLocalizer& Localizer();
QString Tr(const QString& key);
QString TrFmt(const QString& key, const TFormatArgs& args);
QString TrPlural(const QString& key, qint64 count, const TFormatArgs& args);
