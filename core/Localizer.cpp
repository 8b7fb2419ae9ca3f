/*
 * Turns text keys into texts of the current language and tells listeners when that language
 * changes. A plural look-up picks a key suffix and goes through the formatting look-up, which in
 * turn uses the plain one. Tables are parsed on first use and kept until they are reloaded. The
 * free functions at the end share one instance.
 */
#include "core/Localizer.h"

#include "core/Json.h"
#include "core/TextFold.h"

void TLocalizer::SetLanguage(TAppLanguage language) {
  if (language == fLanguage) return;
  fLanguage = language;
  // Listeners may add or remove listeners while being called, so the loop runs over a copy; the
  // check by token skips one removed by an earlier call.
  const std::vector<TListener> snapshot = fListeners;
  for (const TListener& listener : snapshot)
    if (IsListening(listener.token)) (*listener.call)(*this);
}

bool TLocalizer::IsListening(TListenerToken token) const {
  for (const TListener& listener : fListeners)
    if (listener.token == token) return true;
  return false;
}

// An owner already registered keeps its first listener and gets the old token back; the new
// listener is dropped. A null owner is never matched, so each such call adds an entry.
TListenerToken TLocalizer::AddListener(const void* owner, TLanguageListener listener) {
  for (const TListener& known : fListeners)
    if (owner && known.owner == owner) return known.token;
  fListeners.push_back(
      {++fLastToken, owner, std::make_shared<const TLanguageListener>(std::move(listener))});
  return fLastToken;
}

void TLocalizer::RemoveListener(TListenerToken token) {
  std::erase_if(fListeners, [token](const TListener& l) { return l.token == token; });
}

const TLocalizer::TTable& TLocalizer::Table(TAppLanguage language) {
  std::optional<TTable>& table = fTables[language];
  if (table) return *table;
  // Set before loading, so a missing or unparsable text leaves an empty table that is not tried
  // again until Reload.
  table.emplace();
  const QString text = fProvider ? fProvider(language) : QString();
  if (text.isEmpty()) return *table;
  TJson root;
  try {
    root = ParseJson(text);
  } catch (const EJsonError&) {
    return *table;
  }
  if (!root.is_object()) return *table;
  // Values other than strings and numbers are skipped, so Tr treats their keys as absent.
  for (auto it = root.begin(); it != root.end(); ++it) {
    const QString key = QString::fromStdString(it.key());
    if (it->is_string())
      table->insert(key, JsonQString(*it));
    else if (JsonIsNumber(*it))
      table->insert(key, QString::fromStdString(JsonNumberText(*it)));
  }
  return *table;
}

QString TLocalizer::Tr(const QString& key) {
  const TTable& current = Table(fLanguage);
  auto it = current.constFind(key);
  if (it != current.constEnd()) return *it;
  if (fLanguage != alEnglish) {
    const TTable& english = Table(alEnglish);
    it = english.constFind(key);
    if (it != english.constEnd()) return *it;
  }
  return key;
}

QString TLocalizer::TrFmt(const QString& key, const TFormatArgs& args) {
  const QString text = Tr(key);
  try {
    return FormatText(text, args);
  } catch (const EFormatError&) {
    return text;
  }
}

QString TLocalizer::TrPlural(const QString& key, qint64 count, const TFormatArgs& args) {
  // The count only chooses the form, by the current language even if the text then comes from
  // English; to appear in the text it must also be in args.
  const char* form = IsSingular(fLanguage, count) ? ".one" : ".other";
  return TrFmt(key + QLatin1String(form), args);
}

QStringList TLocalizer::Keys(TAppLanguage language) {
  return Table(language).keys();
}

void TLocalizer::Reload() {
  for (std::optional<TTable>& table : fTables)
    table.reset();
}

bool TLocalizer::TryParseLanguageCode(const QString& code, TAppLanguage& language) {
  QString text = AsciiLower(TrimText(code));
  // Only the part before the first separator counts: "fr_CA" is compared as "fr".
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'-' || text[i] == u'_') {
      text.truncate(i);
      break;
    }
  }
  for (int i = 0; i < AppLanguageCount; ++i) {
    if (text == QLatin1String(LanguageCodes[i])) {
      language = TAppLanguage(i);
      return true;
    }
  }
  return false;
}

TAppLanguage TLocalizer::ResolveInitialLanguage(const QString& storedCode,
                                                const QString& systemCode) {
  TAppLanguage language = alEnglish;
  if (TryParseLanguageCode(storedCode, language)) return language;
  if (TryParseLanguageCode(systemCode, language)) return language;
  return alEnglish;
}

bool TLocalizer::IsSingular(TAppLanguage language, qint64 count) {
  return count == 1 || (language == alFrench && count == 0);
}

TLocalizer& Localizer() {
  static TLocalizer localizer;
  return localizer;
}

QString Tr(const QString& key) {
  return Localizer().Tr(key);
}

QString TrFmt(const QString& key, const TFormatArgs& args) {
  return Localizer().TrFmt(key, args);
}

QString TrPlural(const QString& key, qint64 count, const TFormatArgs& args) {
  return Localizer().TrPlural(key, count, args);
}
