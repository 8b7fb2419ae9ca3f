#pragma once

#include <QSet>
#include <QString>
#include <QtGlobal>

#include "presets/ImportRecords.h"

// Reads the preset files of other programs, whatever their kind, and files their usable presets as
// imported presets. Main thread only.

// The bounds of one chosen file's walk; tests make them small.
struct TImportLimits {
  qint64 MaxText = 8LL * 1024 * 1024;        // one preset text
  qint64 MaxNested = 1500LL * 1024 * 1024;   // one archive inside an archive, extracted
  qint64 Budget = 2LL * 1024 * 1024 * 1024;  // bytes inflated from archives over all levels
  qint32 MaxPresets = 5000;                  // no archive entry is taken past this many
  int MaxDepth = 3;                          // archives below the chosen file
};

// The kinds by extension: ".zip", ".onpreset", ".costylepack", ".xmp", ".lrtemplate", ".costyle",
// ".onp". Raises nothing for bad content: every file or entry that cannot be read gives a fixed
// English reason in Unreadable. Archives inside archives are extracted into a fresh private folder
// "kelvo-import-<GUID>" of the temporary folder, removed before this returns.
TImportResult ReadPresetFile(const QString& fileName, const TImportLimits& limits = {});

// The collection folders and source file names whose earlier presets one import command has
// cleared already.
using TClearedSources = QSet<QString>;

// Files the usable presets of every collection that has one, after deleting from each collection
// folder it fills the presets an earlier import of the same file name made (presets from other
// files stay). That deletion happens once per folder and file name in one import command, which
// keeps cleared over its files, so two chosen files of one name both stay. A collection with
// nothing usable is left alone. A collection folder that is a symbolic link is never written
// through: its presets are not stored and the reason joins the result's Unreadable. Returns the
// number stored; skipped gets the number of presets with nothing usable. A failure of the store is
// raised.
qint32 StorePresetImport(TImportResult& result, qint32& skipped, TClearedSources& cleared);

// Trimmed, "_" as blanks ("-" too when there is no blank), blanks collapsed; "Imported" for
// nothing.
QString CleanName(const QString& name);
