#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// What the command line asks of a start: the style gallery in place of the main window, or
// commands run a fixed time after the main window is made.
enum TStartActionKind {
  saExport,         // the Export command
  saSyncEdits,      // the Sync edits command
  saPresetPreview,  // a built-in preset's hover preview with its diagnostic line
  saImportPresets,  // the import of one preset file
  saPreferences,    // the preferences window
  saAbout           // the about box
};

struct TStartAction {
  TStartActionKind Kind = saExport;
  int DelayMs = 0;   // from the end of the main window's construction
  int Number = 0;    // the preset of saPresetPreview
  QString FileName;  // the file of saImportPresets
  bool operator==(const TStartAction&) const = default;
};

struct TCommandLine {
  bool Gallery = false;
  // In the order they are queued: actions due together run in this order.
  std::vector<TStartAction> Actions;
};

inline constexpr int CommandDelayMs = 6000;
inline constexpr int WindowDelayMs = 1500;
inline constexpr int FirstPreviewDelayMs = 14000;
inline constexpr int SecondPreviewDelayMs = 22000;

// A switch is "-" or "/" and the word, the whole rest compared without regard to the case of A to
// Z, wherever it stands and however often.
bool HasSwitch(const QStringList& parameters, const QString& word);

// The parameters (without the program's name) read as a start: with the switch gallery nothing
// else is read. Prefixed parameters ("-presetpreview=", "-importpresets=") match with their letter
// case and each acts; "-lang=" is read by the localisation, not here.
TCommandLine ParseCommandLine(const QStringList& parameters);
