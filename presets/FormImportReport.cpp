/*
 * Turns the results of an import into plain text and shows it in a read-only memo of a fixed-size
 * window. ReportText walks the collections once, gathering their lines and the totals of ignored
 * features, and only then writes the summary that stands above them, because it needs the
 * collection count. The stored and skipped totals come from the caller and are not derived from
 * the results.
 */
#include "presets/FormImportReport.h"

#include <QHash>
#include <QPlainTextEdit>
#include <QPushButton>
#include <array>

#include "controls/DialogButtons.h"
#include "core/Localizer.h"

namespace {

constexpr int ClientWidth = 540;
constexpr int ClientHeight = 420;
constexpr int Pad = 16;
constexpr int BodyBottomPad = 8;

// The ignored-feature words in the order the report lists them; a word not listed follows them.
constexpr std::array<const char*, 11> IgnoredOrder = {
    "vignette", "lut",  "local",    "parametric", "calibration", "whiteBalance",
    "lens",     "glow", "textures", "effects",    "colorRanges"};

// Known words come first in the fixed order, then the rest by name. Totals of vignette 3, lut 2
// and an unlisted "abc" 1 are listed as vignette, lut, abc, each with its count in brackets.
QString IgnoredLine(const QHash<QString, int>& totals) {
  QStringList words;
  for (const char* word : IgnoredOrder)
    if (totals.contains(QLatin1String(word))) words << QLatin1String(word);
  QStringList others;
  for (auto it = totals.begin(); it != totals.end(); ++it)
    if (!words.contains(it.key())) others << it.key();
  // A QHash has no dependable order, so without the sort the same import could list these words
  // differently from run to run.
  others.sort();
  words += others;
  QStringList entries;
  for (const QString& word : words)
    entries << Tr(QStringLiteral("preset.ignored.") + word) + QStringLiteral(" (") +
                   QString::number(totals.value(word)) + u')';
  return TrFmt(QStringLiteral("preset.import.ignored"), {entries.join(QStringLiteral(", "))});
}

}  // namespace

QString TFormImportReport::ReportText(const std::vector<TImportResult>& results, qint32 stored,
                                      qint32 skipped) {
  QStringList collectionLines;
  QHash<QString, int> ignored;
  int collections = 0;
  for (const TImportResult& result : results)
    for (const TImportedCollection& collection : result.Collections) {
      int usable = 0, unusable = 0;
      for (const TImportedPreset& preset : collection.Presets) {
        // The conditional picks the counter to raise, so each preset counts once, as usable or
        // unusable.
        ++(preset.Skipped ? unusable : usable);
        // Words of skipped presets are totalled too, so the ignored line covers everything that
        // was read.
        for (const QString& word : preset.Info.Ignored)
          ++ignored[word];
      }
      // A collection without a usable preset still gets its own line below but is left out of the
      // summary's count.
      if (usable > 0) ++collections;
      QString line = QStringLiteral("  ") +
                     TrFmt(QStringLiteral("preset.import.collection"), {collection.Name, usable});
      if (unusable > 0)
        line += QStringLiteral("  (") +
                TrFmt(QStringLiteral("preset.import.skippedShort"), {unusable}) + u')';
      collectionLines << line;
    }

  QStringList lines;
  lines << TrFmt(QStringLiteral("preset.import.summary"), {stored, collections}) << QString();
  lines += collectionLines;
  lines << QString();
  if (skipped > 0) lines << TrFmt(QStringLiteral("preset.import.skipped"), {skipped});
  if (!ignored.isEmpty()) lines << IgnoredLine(ignored);
  for (const TImportResult& result : results)
    for (const QString& reason : result.Unreadable)
      lines << TrFmt(QStringLiteral("preset.import.unreadable"), {reason});
  // The closing remark is added only when at least one preset was stored.
  if (stored > 0) lines << QString() << Tr(QStringLiteral("preset.import.approx"));

  QString text;
  for (const QString& line : lines)
    text += line + QStringLiteral("\r\n");
  return text;
}

TFormImportReport::TFormImportReport(const std::vector<TImportResult>& results, qint32 stored,
                                     qint32 skipped, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(Tr(QStringLiteral("preset.import.title")));
  setFixedSize(ClientWidth, ClientHeight);

  fClose = new QPushButton(Tr(QStringLiteral("preset.import.close")), this);
  fClose->setDefault(true);
  connect(fClose, &QPushButton::clicked, this, &QDialog::accept);
  // The bar height must be known before the memo is placed, since the memo fills the room above
  // it.
  const float barHeight = LayoutDialogButtons(this, ClientWidth - Pad, Pad, {fClose});

  fMemo = new QPlainTextEdit(this);
  fMemo->setReadOnly(true);
  fMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  fMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // wrapped lines never need it
  fMemo->setPlainText(ReportText(results, stored, skipped));
  fMemo->setGeometry(Pad, Pad, ClientWidth - 2 * Pad,
                     ClientHeight - Pad - BodyBottomPad - int(barHeight));

  if (owner) {
    // Centres the window over the owner's top-level window, even when the owner is a child widget.
    const QRect frame = owner->window()->frameGeometry();
    move(frame.center() - rect().center());
  }
}

void TFormImportReport::Execute(const std::vector<TImportResult>& results, qint32 stored,
                                qint32 skipped, QWidget* owner) {
  // The form lives on the stack and is destroyed before the owner, its Qt parent, could delete it.
  // The result of exec is not needed, as every way of closing means the same.
  TFormImportReport form(results, stored, skipped, owner);
  form.exec();
}
