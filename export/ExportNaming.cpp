/*
 * Builds export file names: ExpandNameTemplate fills the tokens one after another through
 * ReplaceToken, then passes the result to CleanFileName, so illegal characters from the template
 * or the photo name are caught at the end.
 */
#include "export/ExportNaming.h"

#include "core/TextFold.h"

namespace {

bool IsForbidden(QChar c) {
  return c.unicode() < 0x20 || QStringView(u"\"*/:<>?\\|").contains(c);
}

// Every occurrence of the token, found with A to Z folded, replaced by the value. Folding keeps
// the length, so positions in the folded text are positions in the text.
QString ReplaceToken(const QString& text, QStringView token, const QString& value) {
  const QString folded = AsciiLower(text);
  QString out;
  qsizetype from = 0;
  // The search goes on in the original text after each match, so a value that contains its own
  // token is not expanded again.
  for (qsizetype at; (at = folded.indexOf(token, from)) >= 0; from = at + token.size()) {
    out += QStringView(text).mid(from, at - from);
    out += value;
  }
  out += QStringView(text).mid(from);
  return out;
}

}  // namespace

QString CleanFileName(const QString& text) {
  QString name = text;
  for (QChar& c : name)
    if (IsForbidden(c)) c = QLatin1Char('_');
  name = TrimText(name);
  // A loop, because each removed character can uncover another: "a. ." ends as "a".
  while (!name.isEmpty() && (name.back() == QLatin1Char('.') || name.back() == QLatin1Char(' ')))
    name.chop(1);
  return name;
}

QString ExpandNameTemplate(const QString& nameTemplate, const QString& photoName,
                           const QString& model, int sequence, int count, const QDateTime& taken) {
  // A count of 250 makes sequence 7 "007"; a count of 5 still gives "07".
  const int width = std::max<qsizetype>(2, QString::number(std::max(count, 1)).size());
  const QDate date = (taken.isValid() ? taken : QDateTime::currentDateTime()).toLocalTime().date();

  QString name = ReplaceToken(nameTemplate, u"{name}", photoName);
  name = ReplaceToken(name, u"{seq}", QString::number(sequence).rightJustified(width, u'0'));
  name = ReplaceToken(name, u"{date}",
                      QString::asprintf("%04d%02d%02d", date.year(), date.month(), date.day()));
  // Cleaned on its own first, so that blanks or full stops at the model's end also go when the
  // token stands mid-name.
  name = ReplaceToken(name, u"{model}", CleanFileName(model));
  name = CleanFileName(name);
  if (name.isEmpty()) name = CleanFileName(photoName);
  if (name.isEmpty()) name = QStringLiteral("photo");
  return name;
}
