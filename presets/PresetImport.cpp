/*
 * Turns a chosen preset file into named collections of presets, and files those under the imported
 * category. ProcessFile picks a route by extension. Archives go entry by entry to the text
 * parsers, and an archive found inside a zip is extracted and sent through ProcessFile again. One
 * TCollector travels through the whole walk, so the inflation budget, the preset count and the
 * failure reasons span its levels. Storing is a separate, later step: StorePresetImport first
 * clears what earlier imports of the same file name left, then creates the new presets.
 */
#include "presets/PresetImport.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUuid>
#include <vector>

#include "core/FileUtils.h"
#include "core/KelvoError.h"
#include "presets/CostyleReader.h"
#include "presets/CrsReader.h"
#include "presets/On1Reader.h"
#include "presets/Presets.h"
#include "presets/ZipReader.h"

namespace {

const QString ImportedCollection = QStringLiteral("Imported");

// The presets and reasons of one chosen file.
class TCollector {
 public:
  explicit TCollector(const TImportLimits& limits) : Limits(limits), fBudget(limits.Budget) {}

  const TImportLimits Limits;

  // Groups presets by collection name in the order the names first appear. fIndex holds positions
  // instead of pointers, because fCollections may move its elements when it grows.
  void Add(const QString& collection, TImportedPreset preset) {
    auto it = fIndex.find(collection);
    if (it == fIndex.end()) {
      it = fIndex.insert(collection, int(fCollections.size()));
      fCollections.push_back({collection, {}});
    }
    fCollections[size_t(*it)].Presets.push_back(std::move(preset));
    ++fCount;
  }
  void Fail(const QString& reason) { fUnreadable.append(reason); }
  // Asked before an archive entry is taken, not within one. With MaxPresets 5000 and 4999 presets
  // held, an .onp entry with ten presets is still taken whole and leaves 5009.
  bool Full() const { return fCount >= Limits.MaxPresets; }

  // What is left of the inflation budget, and the bound for one read of at most limit bytes.
  qint64 Bound(qint64 limit) const { return std::min(limit, fBudget); }
  // Takes off no more than is left, so the budget stops at zero: with 5 bytes left, spending 6
  // leaves 0. Bound then gives 0, and a further entry that yields any bytes counts as too big.
  void Spend(qint64 bytes) { fBudget -= std::min(bytes, fBudget); }

  // Moves the collections and reasons out, so it is called once, at the end of the walk.
  TImportResult Result(const QString& source) {
    TImportResult result;
    result.Source = source;
    result.Collections = std::move(fCollections);
    result.Unreadable = std::move(fUnreadable);
    return result;
  }

 private:
  QHash<QString, int> fIndex;
  std::vector<TImportedCollection> fCollections;
  QStringList fUnreadable;
  qint32 fCount = 0;
  qint64 fBudget;
};

// The extension in lower case with its dot: Look.XMP gives ".xmp". A dot inside a folder name
// doesn't count: in "pack.v2/readme" the dot is at 4 and the slash at 7, so the result is empty.
// The kind tests compare with lower-case text and rely on this.
QString Extension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
  return dot > slash ? name.mid(dot).toLower() : QString();
}

QString LastElement(const QString& name) {
  const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
  return name.mid(slash + 1);
}

// The last path element without its extension: Presets/Warm/Look.old.xmp gives Look.old.
QString BaseName(const QString& name) {
  const QString last = LastElement(name);
  const qsizetype dot = last.lastIndexOf(u'.');
  return dot >= 0 ? last.left(dot) : last;
}

// The name with its folders, without the extension, in lower case.
QString TwinKey(const QString& entry) {
  return entry.left(entry.size() - Extension(entry).size()).toLower();
}

// Side files that macOS and Windows leave in folders and archives. Callers pass over them without
// giving a reason, so they don't show up among the unreadable entries.
bool IsNoise(const QString& entry) {
  if (entry.startsWith(u"__MACOSX", Qt::CaseInsensitive) || entry.contains(u"/__MACOSX/"))
    return true;
  const QString last = LastElement(entry);
  return last.startsWith(u"._") || last.compare(u".DS_Store", Qt::CaseInsensitive) == 0 ||
         last.compare(u"Thumbs.db", Qt::CaseInsensitive) == 0;
}

// Accepts relative names without a colon. Two dots in a row are refused anywhere, so "Look..xmp"
// is passed over just like "../Look.xmp".
bool SafeEntryName(const QString& entry) {
  return !entry.isEmpty() && !entry.contains(u"..") && !entry.startsWith(u'/') &&
         !entry.startsWith(u'\\') && !entry.contains(u':');
}

// Decodes UTF-8 from after a leading byte order mark, so that the parsers see the text from its
// first real character.
QString BytesToText(const QByteArray& bytes) {
  if (bytes.size() > 2 && bytes.startsWith("\xEF\xBB\xBF"))
    return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
  return QString::fromUtf8(bytes);
}

bool IsTextKind(const QString& ext) {
  return ext == u".xmp" || ext == u".lrtemplate" || ext == u".costyle" || ext == u".onp";
}
bool IsArchiveKind(const QString& ext) {
  return ext == u".zip" || ext == u".onpreset" || ext == u".costylepack";
}

// Declared ahead because the calls form a circle: ProcessFile, ProcessZip, ProcessNested and back
// to ProcessFile. The parameter top is true just for the file the user chose.
void ProcessFile(TCollector& collector, const QString& path, const QString& display, int depth,
                 bool top);

// Parses a text that holds a single preset; .onp texts can hold several and go to AddOnpPresets.
// An empty collection means that the caller has no name to offer: an .xmp then uses the group
// found in its text, and the other kinds use "Imported".
void AddTextPreset(TCollector& collector, const QString& collection, const QString& ext,
                   const QString& text, const QString& name, const QString& reasonName) {
  TImportedPreset record;
  if (ext == u".xmp") {
    QString group;
    if (!ParseXmpPreset(text, name, record, group))
      return collector.Fail(reasonName + QStringLiteral(": not a Camera Raw preset"));
    collector.Add(!collection.isEmpty() ? collection
                  : !group.isEmpty()    ? group
                                        : ImportedCollection,
                  std::move(record));
  } else if (ext == u".lrtemplate") {
    if (!ParseLrTemplatePreset(text, name, record))
      return collector.Fail(reasonName + QStringLiteral(": not a Lightroom template"));
    collector.Add(collection.isEmpty() ? ImportedCollection : collection, std::move(record));
  } else if (ext == u".costyle") {
    if (!ParseCostylePreset(text, name, record))
      return collector.Fail(reasonName + QStringLiteral(": not a Capture One style"));
    collector.Add(collection.isEmpty() ? ImportedCollection : collection, std::move(record));
  }
}

// A category named in the text wins over display, the cleaned name of the file or archive. The
// presets of one text all land in the same collection.
void AddOnpPresets(TCollector& collector, const QString& text, const QString& name,
                   const QString& display, const QString& reasonName) {
  std::vector<TImportedPreset> presets;
  QString category;
  if (!ParseOnpPresets(text, name, presets, category))
    return collector.Fail(reasonName + QStringLiteral(": not an ON1 preset"));
  const QString collection = CleanName(category.isEmpty() ? display : category);
  for (TImportedPreset& preset : presets)
    collector.Add(collection, std::move(preset));
}

// Reads an entry's text under the text bound and the budget; false (with the reason given) when
// it is too big.
bool ReadEntryText(TCollector& collector, const TZipReader& zip, qint64 index, const QString& entry,
                   QString& text) {
  // The recorded size turns away big entries before anything is inflated.
  if (zip.RecordedSize(index) > collector.Limits.MaxText) {
    collector.Fail(entry + QStringLiteral(": too big"));
    return false;
  }
  // The recorded size may not match the data, so the read has its own bound. With MaxText at 8 MiB
  // and 3 MiB of budget left, the bound is 3 MiB. A result longer than the bound means that the
  // entry did not fit.
  const qint64 bound = collector.Bound(collector.Limits.MaxText);
  const QByteArray bytes = zip.Read(index, bound);
  // Spent before the size test, so an entry that is then refused still uses up budget.
  collector.Spend(bytes.size());
  if (bytes.size() > bound) {
    collector.Fail(entry + QStringLiteral(": too big"));
    return false;
  }
  text = BytesToText(bytes);
  return true;
}

// Extracts the entry as its last name element into a fresh private folder and walks it there.
void ProcessNested(TCollector& collector, const TZipReader& zip, qint64 index, const QString& entry,
                   int depth) {
  // The chosen file has depth 0. With MaxDepth 3, archives at depths 0, 1 and 2 may have a nested
  // one opened, and one at depth 3 may not.
  if (depth >= collector.Limits.MaxDepth || zip.RecordedSize(index) > collector.Limits.MaxNested) {
    collector.Fail(entry + QStringLiteral(": not opened"));
    return;
  }
  const QString folder = QDir(QDir::tempPath())
                             .filePath(QStringLiteral("kelvo-import-") +
                                       QUuid::createUuid().toString(QUuid::WithoutBraces));
  // Set once mkdir has succeeded, so the clean-up at the end removes just a folder that this call
  // created.
  bool made = false;
  try {
    // mkdir fails when the name already exists, so an existing folder is never taken over. Mode
    // 0700 keeps other users out.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
      RaiseSystemError(QStringLiteral("Cannot create folder"), folder, errno);
    made = true;
    // Dropping the entry's folders puts the file directly into the new folder, which has no
    // subfolders.
    const QString path = QDir(folder).filePath(LastElement(entry));
    const qint64 bound = collector.Bound(collector.Limits.MaxNested);
    const qint64 written = zip.Extract(index, path, bound);
    collector.Spend(written);
    if (written > bound)
      collector.Fail(entry + QStringLiteral(": not opened"));
    else
      ProcessFile(collector, path, CleanName(BaseName(entry)), depth + 1, false);
  } catch (const std::exception& error) {
    collector.Fail(entry + QStringLiteral(": ") + QString::fromUtf8(error.what()));
  }
  // Stands after the catch so that it runs on success and on failure alike. ProcessFile has
  // returned by then, and the collector holds the parsed presets in memory.
  if (made) QDir(folder).removeRecursively();
}

void ProcessZip(TCollector& collector, const QString& path, const QString& display, int depth) {
  const TZipReader zip(path);
  const qint64 count = zip.Count();
  // Collected in a pass of its own, because an .lrtemplate may come before its .xmp twin in the
  // archive. "Warm/Look.XMP" and "warm/look.lrtemplate" share the key "warm/look".
  QSet<QString> xmpNames;
  for (qint64 i = 0; i < count; ++i) {
    const QString entry = zip.Name(i);
    if (!IsNoise(entry) && Extension(entry) == u".xmp") xmpNames.insert(TwinKey(entry));
  }
  for (qint64 i = 0; i < count && !collector.Full(); ++i) {
    // Declared outside the try so that the catch can name the entry. Catching per entry lets the
    // walk go on after a bad one.
    QString entry;
    try {
      entry = zip.Name(i);
      if (entry.isEmpty() || entry.endsWith(u'/') || IsNoise(entry) || !SafeEntryName(entry))
        continue;
      const QString ext = Extension(entry);
      if (IsArchiveKind(ext)) {
        ProcessNested(collector, zip, i, entry, depth);
      } else if (IsTextKind(ext)) {
        // The Camera Raw twin of the same preset wins.
        if (ext == u".lrtemplate" && xmpNames.contains(TwinKey(entry))) continue;
        QString text;
        if (!ReadEntryText(collector, zip, i, entry, text)) continue;
        // display comes from CleanName and is never empty, so the group inside an .xmp plays no
        // part here: the presets of a zip are collected under the archive's name.
        if (ext == u".onp")
          AddOnpPresets(collector, text, BaseName(entry), display, entry);
        else
          AddTextPreset(collector, display, ext, text, BaseName(entry), BaseName(entry));
      }
    } catch (const std::exception& error) {
      collector.Fail(entry + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
  }
}

// The entries of one kind in an ON1 or Capture One package.
template <typename TAdd>
void ProcessPackage(TCollector& collector, const QString& path, const char16_t* kind, TAdd add) {
  const TZipReader zip(path);
  const qint64 count = zip.Count();
  for (qint64 i = 0; i < count && !collector.Full(); ++i) {
    QString entry;
    try {
      entry = zip.Name(i);
      if (IsNoise(entry) || !SafeEntryName(entry) || Extension(entry) != QStringView(kind))
        continue;
      QString text;
      if (ReadEntryText(collector, zip, i, entry, text)) add(entry, text);
    } catch (const std::exception& error) {
      collector.Fail(entry + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
  }
}

void ProcessOn1(TCollector& collector, const QString& path, const QString& display) {
  ProcessPackage(collector, path, u".onp", [&](const QString& entry, const QString& text) {
    AddOnpPresets(collector, text, BaseName(entry), display, entry);
  });
}

void ProcessCostylePack(TCollector& collector, const QString& path, const QString& display) {
  ProcessPackage(collector, path, u".costyle", [&](const QString& entry, const QString& text) {
    // The first folder names the collection: in "Warm_Tones/Look.costyle" the slash is at 10,
    // which gives "Warm Tones". An entry without a folder gives -1 and falls back to the package's
    // name.
    const qsizetype slash = entry.indexOf(u'/', 1);
    const QString collection = slash > 0 ? CleanName(entry.left(slash)) : display;
    AddTextPreset(collector, collection, QStringLiteral(".costyle"), text, BaseName(entry), entry);
  });
}

// Chooses the route by extension and turns exceptions into reasons, including those raised while
// an archive is opened or listed. An empty path adds neither presets nor a reason.
void ProcessFile(TCollector& collector, const QString& path, const QString& display, int depth,
                 bool top) {
  if (path.isEmpty()) return;
  const QString name = QFileInfo(path).fileName();
  const QString ext = Extension(name);
  try {
    if (ext == u".zip") {
      ProcessZip(collector, path, display, depth);
    } else if (ext == u".onpreset") {
      ProcessOn1(collector, path, display);
    } else if (ext == u".costylepack") {
      ProcessCostylePack(collector, path, display);
    } else if (IsTextKind(ext)) {
      QByteArray bytes;
      QString cause;
      if (!TryReadStoredFile(path, collector.Limits.MaxText, bytes, &cause)) {
        // The size is looked up only after the read has failed, to tell a file over the limit from
        // other causes.
        const QFileInfo info(path);
        collector.Fail(name + QStringLiteral(": ") +
                       (info.isFile() && info.size() > collector.Limits.MaxText
                            ? QStringLiteral("too big")
                            : cause));
        return;
      }
      const QString text = BytesToText(bytes);
      if (ext == u".onp")
        AddOnpPresets(collector, text, BaseName(path), display, name);
      else
        AddTextPreset(collector, top ? QString() : display, ext, text, BaseName(path),
                      BaseName(path));
    } else {
      collector.Fail(name + QStringLiteral(": a kind of file that is not known"));
    }
  } catch (const std::exception& error) {
    collector.Fail(name + QStringLiteral(": ") + QString::fromUtf8(error.what()));
  }
}

// Deletes the presets of the collection folder that came from the file of this name.
void DeleteFromSource(const QString& collection, const QString& source) {
  std::vector<TPreset> presets;
  const QString stem = FileStem(collection);
  LoadFolder(QDir(PresetCategoryPath(pcImported)).filePath(stem), stem, pcImported, presets);
  for (const TPreset& preset : presets)
    if (preset.Source == source) DeletePreset(preset);
}

}  // namespace

QString CleanName(const QString& name) {
  // Underscores go first, since the hyphen rule depends on the blanks they leave: "Warm-Film"
  // becomes "Warm Film", but "Warm-Film_Look" becomes "Warm-Film Look". A name of underscores
  // alone ends up empty and gives "Imported".
  QString clean = name.trimmed().replace(u'_', u' ');
  if (!clean.contains(u' ')) clean.replace(u'-', u' ');
  clean = clean.simplified();
  return clean.isEmpty() ? ImportedCollection : clean;
}

TImportResult ReadPresetFile(const QString& fileName, const TImportLimits& limits) {
  TCollector collector(limits);
  ProcessFile(collector, fileName, CleanName(BaseName(fileName)), 0, true);
  return collector.Result(fileName);
}

qint32 StorePresetImport(TImportResult& result, qint32& skipped, TClearedSources& cleared) {
  skipped = 0;
  qint32 stored = 0;
  // Just the file name, without its folders, is kept as the source. Importing a file of that name
  // from another place therefore replaces the earlier presets too.
  const QString source = LastElement(result.Source);
  const auto usable = [](const TImportedCollection& collection) {
    for (const TImportedPreset& preset : collection.Presets)
      if (!preset.Skipped) return true;
    return false;
  };
  // Every folder is cleared before any preset is made, so two collections that share a folder
  // both stay. A folder that is a link would have presets written, and deleted, wherever it leads.
  const QDir imported(PresetCategoryPath(pcImported));
  // Holds folder stems, not collection names: two collections that share a linked folder are both
  // refused, and the reason is given once.
  QSet<QString> refused;
  for (const TImportedCollection& collection : result.Collections) {
    const QString stem = FileStem(collection.Name);
    if (!usable(collection) || refused.contains(stem)) continue;
    if (QFileInfo(imported.filePath(stem)).isSymLink()) {
      refused.insert(stem);
      result.Unreadable.append(collection.Name +
                               QStringLiteral(": the collection folder is a symbolic link"));
      continue;
    }
    // The source has no slash after LastElement, so the last slash in the key always parts folder
    // from file name.
    const QString key = stem + u'/' + source;
    if (cleared.contains(key)) continue;
    cleared.insert(key);
    DeleteFromSource(collection.Name, source);
  }
  for (const TImportedCollection& collection : result.Collections) {
    if (!usable(collection)) {
      // Each preset in such a collection is marked Skipped, so its full size is added; an empty
      // collection adds 0.
      skipped += qint32(collection.Presets.size());
      continue;
    }
    // Presets refused because of a link count neither as stored nor as skipped; the reason in
    // Unreadable is their only trace.
    if (refused.contains(FileStem(collection.Name))) continue;
    for (const TImportedPreset& preset : collection.Presets) {
      if (preset.Skipped) {
        ++skipped;
        continue;
      }
      CreatePreset(collection.Name, preset.Name, source, preset.Snapshot, preset.Info);
      ++stored;
    }
  }
  return stored;
}
