/*
 * Turns the program's parameters into either a gallery start or a list of delayed actions. The
 * list is built kind by kind, not in the order typed: export, sync, previews, imports,
 * preferences, about. Only among the previews and among the imports does the typed order count.
 */
#include "app/CommandLine.h"

#include "core/TextFold.h"

namespace {

const QString PreviewPrefix = QStringLiteral("-presetpreview=");
const QString ImportPrefix = QStringLiteral("-importpresets=");
// The preset number is read from at most this many characters after the prefix.
constexpr int PreviewDigits = 10;

TStartAction Action(TStartActionKind kind, int delayMs, int number = 0, const QString& file = {}) {
  return {kind, delayMs, number, file};
}

}  // namespace

// The length test comes first, so an empty parameter is never indexed and a lone "-" or "/"
// matches nothing.
bool HasSwitch(const QStringList& parameters, const QString& word) {
  for (const QString& parameter : parameters)
    if (parameter.size() > 1 && (parameter[0] == u'-' || parameter[0] == u'/') &&
        SameTextAscii(parameter.mid(1), word))
      return true;
  return false;
}

TCommandLine ParseCommandLine(const QStringList& parameters) {
  TCommandLine line;
  if (HasSwitch(parameters, QStringLiteral("gallery"))) {
    line.Gallery = true;
    return line;
  }
  auto& actions = line.Actions;
  if (HasSwitch(parameters, QStringLiteral("export")))
    actions.push_back(Action(saExport, CommandDelayMs));
  if (HasSwitch(parameters, QStringLiteral("syncedits")))
    actions.push_back(Action(saSyncEdits, CommandDelayMs));
  for (const QString& parameter : parameters) {
    if (!parameter.startsWith(PreviewPrefix)) continue;
    bool ok = false;
    // "-presetpreview=12" gives 12. Text that is no number, or one too large for an int, gives 0,
    // and the previews are still queued. Characters past the tenth are ignored.
    int number = parameter.mid(PreviewPrefix.size(), PreviewDigits).toInt(&ok, 10);
    if (!ok) number = 0;
    // Each such parameter queues the same preset twice, at 14 and at 22 seconds.
    actions.push_back(Action(saPresetPreview, FirstPreviewDelayMs, number));
    actions.push_back(Action(saPresetPreview, SecondPreviewDelayMs, number));
  }
  for (const QString& parameter : parameters)
    if (parameter.startsWith(ImportPrefix))
      actions.push_back(
          Action(saImportPresets, CommandDelayMs, 0, parameter.mid(ImportPrefix.size())));
  if (HasSwitch(parameters, QStringLiteral("prefs")))
    actions.push_back(Action(saPreferences, WindowDelayMs));
  if (HasSwitch(parameters, QStringLiteral("about")))
    actions.push_back(Action(saAbout, WindowDelayMs));
  return line;
}
