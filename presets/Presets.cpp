/*
 * Keeps presets as JSON files, one folder per category and one level of subfolders as collections.
 * LoadPresets reads a category through LoadFolder and PresetFromUtf8 and sorts the result.
 * MakePreset finds a free file name and writes a new preset, while UpdatePreset and RenamePreset
 * write over the file named in FileName. Nothing is cached here, so a list loaded earlier does not
 * show later writes or deletions. A file that cannot be read is left out of the list, whereas
 * failures in creating, changing or deleting a preset are raised.
 */
#include "presets/Presets.h"

#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/FileUtils.h"
#include "core/Json.h"
#include "core/KelvoError.h"
#include "core/TextFold.h"

// Indexed by TPresetCategory, so the order must follow the enum. These are folder names on disk:
// after a change, presets stored under the old name are no longer found.
const std::array<const char*, PresetCategoryCount> PresetCategoryFolders = {"built-in", "custom",
                                                                            "imported"};

namespace {

const QString FileExt = QString::fromLatin1(PresetFileExt);

// A stored integer: the nearest one, a half to the even neighbour, held inside 32 bits; anything
// that is no finite number is 0.
qint32 RoundedInt(const TJson& value) {
  const double number = JsonNumber(value);
  if (!std::isfinite(number)) return 0;
  // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The limits are tested before the
  // cast, because converting a double outside the range of the integer is undefined.
  const double rounded = std::nearbyint(number);
  if (rounded <= double(std::numeric_limits<qint32>::min()))
    return std::numeric_limits<qint32>::min();
  if (rounded >= double(std::numeric_limits<qint32>::max()))
    return std::numeric_limits<qint32>::max();
  return qint32(rounded);
}

// The pointer leads into object and is valid only as long as object lives; null means the member
// is absent, which the readers below turn into an empty text or 0.
const TJson* Member(const TJson& object, const char* name) {
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

QString StringMember(const TJson& object, const char* name) {
  const TJson* value = Member(object, name);
  return value ? JsonQString(*value) : QString();
}

qint32 IntMember(const TJson& object, const char* name) {
  const TJson* value = Member(object, name);
  return value ? RoundedInt(*value) : 0;
}

TPresetImportInfo ImportInfoFromJson(const TJson& object) {
  TPresetImportInfo info;
  info.Format = StringMember(object, "format");
  info.Converted = IntMember(object, "converted");
  info.Approximated = IntMember(object, "approximated");
  const TJson* ignored = Member(object, "ignored");
  if (ignored && ignored->is_array())
    for (const TJson& word : *ignored)
      if (word.is_string()) info.Ignored.append(JsonQString(word));
  return info;
}

// Elements that are no strings or name no known group are passed over, so one strange word does
// not cost the others.
TEditGroups GroupsFromJson(const TJson& array) {
  TEditGroups groups;
  for (const TJson& element : array) {
    if (!element.is_string()) continue;
    const std::string& text = element.get_ref<const std::string&>();
    for (int g = 0; g < EditGroupCount; ++g)
      if (text == EditGroupKeys[size_t(g)]) groups = groups.With(TEditGroup(g));
  }
  return groups;
}

// Writes the groups in enum order, so the same set gives the same text however it was put
// together.
TJson GroupsToJson(TEditGroups groups) {
  TJson array = TJson::array();
  for (int g = 0; g < EditGroupCount; ++g)
    if (groups.Contains(TEditGroup(g))) array.push_back(EditGroupKeys[size_t(g)]);
  return array;
}

// The file name's stem, the extension being known to end it.
QString StemOfFile(const QString& fileName) {
  return fileName.chopped(FileExt.size());
}

// Looks at hidden files too, as LoadFolder does. If the two differed, DeletePreset could take a
// collection for empty that still has a loadable preset.
bool PresetFileIn(const QString& folder) {
  QDirIterator it(folder, QDir::Files | QDir::Hidden);
  while (it.hasNext()) {
    it.next();
    if (IsPresetFileName(it.fileName())) return true;
  }
  return false;
}

// Taken also by a dangling symbolic link, which the atomic write would replace.
bool NameTaken(const QString& path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

}  // namespace

// Case counts: a file whose extension is written in other capitals is not a preset here.
bool IsPresetFileName(const QString& fileName) {
  return fileName.endsWith(FileExt);
}

QString PresetsFolder() {
  return QDir(KelvoDataFolder()).filePath(QStringLiteral("presets"));
}

QString PresetCategoryPath(TPresetCategory category) {
  return QDir(PresetsFolder()).filePath(QString::fromLatin1(PresetCategoryFolders[category]));
}

bool PresetIsEditable(const TPreset& preset) {
  return preset.Category == pcCustom;
}

// Wider than PresetIsEditable: an imported preset can be deleted but not changed, and a built-in
// one neither.
bool PresetIsDeletable(const TPreset& preset) {
  return preset.Category == pcCustom || preset.Category == pcImported;
}

// Replays the snapshot's values on an empty state, which gives them the form of a whole edit state
// that ToJson can write.
IEditState SnapshotAsState(const TEditSnapshot& snapshot) {
  TEditChanges changes;
  changes.reserve(snapshot.Values.size());
  for (const TSnapshotValue& value : snapshot.Values)
    changes.push_back(TEditChange{value.Key, false, value.Value});
  return EmptyEditState()->Apply(changes);
}

// Leaves out empty optional members, and writes the order for built-in presets only, since
// LoadPresets sorts no other category by it. PresetFromUtf8 reads a missing member as empty or 0.
QString PresetToText(const TPreset& preset) {
  TJson root = TJson::object();
  JsonAppendMember(root, "format", PresetFormat);
  JsonAppendMember(root, "name", JsonString(preset.Name));
  if (!preset.NameKey.isEmpty()) JsonAppendMember(root, "nameKey", JsonString(preset.NameKey));
  if (!preset.Source.isEmpty()) JsonAppendMember(root, "source", JsonString(preset.Source));
  if (preset.Category == pcBuiltIn) JsonAppendMember(root, "order", preset.Order);
  JsonAppendMember(root, "groups", GroupsToJson(preset.Snapshot.Groups));
  const TPresetImportInfo& info = preset.Import;
  if (!info.Format.isEmpty()) {
    TJson import = TJson::object();
    JsonAppendMember(import, "format", JsonString(info.Format));
    JsonAppendMember(import, "converted", info.Converted);
    JsonAppendMember(import, "approximated", info.Approximated);
    TJson ignored = TJson::array();
    for (const QString& word : info.Ignored)
      ignored.push_back(word.toStdString());
    JsonAppendMember(import, "ignored", std::move(ignored));
    JsonAppendMember(root, "import", std::move(import));
  }
  JsonAppendMember(root, "edit", SnapshotAsState(preset.Snapshot)->ToJson());
  return JsonToText(root, JsonIndentedCrLfOpenEmpty);
}

bool PresetFromText(const QString& text, TPresetCategory category, TPreset& preset) {
  return PresetFromUtf8(text.toUtf8(), category, preset);
}

bool PresetFromUtf8(const QByteArray& utf8, TPresetCategory category, TPreset& preset) {
  // Emptied first, so nothing of the caller's old preset survives. After a false result it may be
  // partly filled and must not be used.
  preset = TPreset{};
  preset.Category = category;
  try {
    // Read as UTF-8 text: a damaged sequence becomes a replacement character instead of
    // costing the whole preset.
    const QByteArray valid = utf8.isValidUtf8() ? utf8 : QString::fromUtf8(utf8).toUtf8();
    const TJson root = ParseJson(std::string_view(valid.constData(), size_t(valid.size())));
    if (!root.is_object()) return false;
    const TJson* format = Member(root, "format");
    // A file of a higher format number is refused, as its content may mean something else. One
    // with no format, or with a format that is no number, is still read.
    if (format && JsonIsNumber(*format) && JsonNumber(*format) > PresetFormat) return false;

    preset.Name = StringMember(root, "name");
    preset.NameKey = StringMember(root, "nameKey");
    preset.Source = StringMember(root, "source");
    preset.Order = IntMember(root, "order");
    const TJson* import = Member(root, "import");
    if (import && import->is_object()) preset.Import = ImportInfoFromJson(*import);

    const TJson* edit = Member(root, "edit");
    if (!edit || !edit->is_object()) return false;
    const IEditState state = EditStateFromJson(edit);
    const TJson* groups = Member(root, "groups");
    if (groups && groups->is_array()) preset.Snapshot.Groups = GroupsFromJson(*groups);
    TEditGroup group;
    // Keeps only values whose key belongs to a group; other parts of the stored edit state do not
    // enter the snapshot.
    for (const auto& [key, value] : state->Values())
      if (EditGroupOfKey(key, group)) preset.Snapshot.Values.push_back({key, value});
    // Either name will do. LoadFolder gives a preset with only a NameKey its file stem as the
    // name.
    return !preset.Name.isEmpty() || !preset.NameKey.isEmpty();
  } catch (const std::exception&) {
    return false;
  }
}

// Appends the presets that lie directly in folder. The collection and the id come from where the
// file lies and not from its content, so moving or renaming a file changes them.
void LoadFolder(const QString& folder, const QString& collection, TPresetCategory category,
                std::vector<TPreset>& list) {
  QDirIterator it(folder, QDir::Files | QDir::Hidden);
  while (it.hasNext()) {
    try {
      const QString path = it.next();
      if (!IsPresetFileName(it.fileName())) continue;
      QByteArray bytes;
      if (!TryReadStoredFile(path, MaxPresetFileSize, bytes)) continue;
      TPreset preset;
      if (!PresetFromUtf8(bytes, category, preset)) continue;
      preset.FileName = path;
      preset.Id = StemOfFile(it.fileName());
      preset.Collection = collection;
      if (preset.Name.isEmpty()) preset.Name = preset.Id;
      list.push_back(std::move(preset));
    } catch (const std::exception&) {
      // one unreadable file never costs the others
    }
  }
}

// Linked folders are left out, so a collection is a real folder inside the category. Hidden ones
// count.
QStringList SubFolders(TPresetCategory category) {
  QStringList names =
      QDir(PresetCategoryPath(category))
          .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return CompareTextAscii(a, b) < 0; });
  return names;
}

std::vector<TPreset> LoadPresets(TPresetCategory category) {
  std::vector<TPreset> presets;
  const QString root = PresetCategoryPath(category);
  // A category folder that does not exist gives an empty list and no error; MakePreset creates it
  // with the first preset.
  if (!QFileInfo(root).isDir()) return presets;
  LoadFolder(root, QString(), category, presets);
  // Custom presets have no collections, so subfolders of their folder are not read.
  if (category != pcCustom) {
    const QDir dir(root);
    for (const QString& name : SubFolders(category))
      LoadFolder(dir.filePath(name), name, category, presets);
  }
  if (category == pcBuiltIn) {
    // Sorts by Order, then by Id where orders are equal. The second step matters because std::sort
    // does not keep equal elements in their former sequence, and the directory lists files in no
    // fixed one.
    std::sort(presets.begin(), presets.end(), [](const TPreset& a, const TPreset& b) {
      if (a.Order != b.Order) return a.Order < b.Order;
      return CompareTextAscii(a.Id, b.Id) < 0;
    });
  } else {
    // Groups by collection, then by name within it. Presets directly in the category folder have
    // an empty collection and come first.
    std::sort(presets.begin(), presets.end(), [](const TPreset& a, const TPreset& b) {
      const int byCollection = CompareTextAscii(a.Collection, b.Collection);
      if (byCollection != 0) return byCollection < 0;
      return CompareTextAscii(a.Name, b.Name) < 0;
    });
  }
  return presets;
}

// Reads the custom folder anew on each call. Names are compared trimmed, and exceptId leaves out
// one preset, so that a preset being renamed does not collide with itself.
bool CustomNameTaken(const QString& name, const QString& exceptId) {
  const QString trimmed = TrimText(name);
  for (const TPreset& preset : LoadPresets(pcCustom))
    if (preset.Id != exceptId && SameTextAscii(TrimText(preset.Name), trimmed)) return true;
  return false;
}

// Makes a file or folder name from free text: "A/B: soft.." becomes "A-B- soft". A name of dots
// alone ends up empty and turns into "preset", so a collection called ".." cannot lead out of its
// category folder.
QString FileStem(const QString& name) {
  QString stem = TrimText(name);
  for (QChar& c : stem)
    if (c.unicode() < 32 || QStringView(u"\"*/:<>?\\|").contains(c)) c = u'-';
  stem = TrimText(stem);
  while (stem.endsWith(u'.'))
    stem.chop(1);
  constexpr qsizetype MaxStem = 60;
  if (stem.size() > MaxStem) {
    // Never keep half of a surrogate pair: cut before the pair instead.
    const qsizetype cut = stem[MaxStem - 1].isHighSurrogate() && stem[MaxStem].isLowSurrogate()
                              ? MaxStem - 1
                              : MaxStem;
    // Trimmed again, as the cut can fall right behind a space.
    stem = TrimText(stem.left(cut));
  }
  return stem.isEmpty() ? QStringLiteral("preset") : stem;
}

void WritePreset(const TPreset& preset) {
  WriteTextAtomic(preset.FileName, PresetToText(preset), false, false);
}

// Creates the preset and its file together. Name keeps the trimmed text as given, while the file
// and the collection folder get the form FileStem makes of it; Collection holds that folder form,
// matching what LoadPresets returns later.
TPreset MakePreset(TPresetCategory category, const QString& collection, const QString& name,
                   const QString& source, const TEditSnapshot& snapshot,
                   const TPresetImportInfo& importInfo) {
  TPreset preset;
  preset.Category = category;
  preset.Name = TrimText(name);
  preset.Source = source;
  preset.Import = importInfo;
  preset.Snapshot = snapshot;
  QDir folder(PresetCategoryPath(category));
  if (!collection.isEmpty()) {
    preset.Collection = FileStem(collection);
    folder.setPath(folder.filePath(preset.Collection));
  }
  // mkpath only returns true or false. Clearing errno keeps an older error from being reported as
  // the cause, and EIO stands in when the system set none.
  errno = 0;
  if (!folder.mkpath(QStringLiteral(".")))
    RaiseSystemError(QStringLiteral("Cannot create folder"), folder.path(), errno ? errno : EIO);

  const QString stem = FileStem(name);
  QString path = folder.filePath(stem + FileExt);
  // Never writes over an existing file: if "Soft" and "Soft (2)" are taken, the new one becomes
  // "Soft (3)". The displayed name gets no number, so two presets may share it; Id includes it.
  for (int number = 2; NameTaken(path); ++number)
    path = folder.filePath(stem + QStringLiteral(" (") + QString::number(number) +
                           QStringLiteral(")") + FileExt);
  preset.FileName = path;
  preset.Id = StemOfFile(QFileInfo(path).fileName());
  WritePreset(preset);
  return preset;
}

TPreset CreatePreset(TPresetCategory category, const QString& name, const QString& source,
                     const TEditSnapshot& snapshot) {
  return MakePreset(category, QString(), name, source, snapshot, TPresetImportInfo{});
}

TPreset CreatePreset(const QString& collection, const QString& name, const QString& source,
                     const TEditSnapshot& snapshot, const TPresetImportInfo& importInfo) {
  return MakePreset(pcImported, collection, name, source, snapshot, importInfo);
}

namespace {

// Called before anything is changed, so a refused preset stays as it was, in memory and on disk.
void RequireEditable(const TPreset& preset) {
  if (!PresetIsEditable(preset))
    throw EInvalidOperation(QStringLiteral("Only a custom preset can be changed"));
}

}  // namespace

void UpdatePreset(TPreset& preset, const TEditSnapshot& snapshot) {
  RequireEditable(preset);
  preset.Snapshot = snapshot;
  WritePreset(preset);
}

// Changes only the name inside the file. FileName and Id stay, so a selection remembered by file
// still finds the preset, and the file's own name may differ from the name shown.
void RenamePreset(TPreset& preset, const QString& newName) {
  RequireEditable(preset);
  preset.Name = TrimText(newName);
  WritePreset(preset);
}

void DeletePreset(const TPreset& preset) {
  if (!PresetIsDeletable(preset))
    throw EInvalidOperation(QStringLiteral("A built-in preset cannot be deleted"));
  // A file already gone counts as deleted; every other failure is raised before the collection is
  // touched.
  if (::unlink(QFile::encodeName(preset.FileName).constData()) != 0 && errno != ENOENT)
    RaiseSystemError(QStringLiteral("Cannot delete file"), preset.FileName, errno);
  // When the last preset file of a collection goes, its folder goes too, along with anything else
  // left in it.
  if (!preset.Collection.isEmpty() && !PresetFileIn(QFileInfo(preset.FileName).absolutePath()))
    DeleteCollection(preset.Collection);
}

void DeleteCollection(const QString& collection) {
  // An empty name or "." would mean the imported folder itself and ".." its parent, and a
  // separator could lead elsewhere. Such names are ignored without an error, because what follows
  // removes the whole folder.
  if (collection.isEmpty() || collection == u"." || collection == u".." ||
      collection.contains(u'/') || collection.contains(u'\\') || collection.contains(u':'))
    return;
  const QString folder = QDir(PresetCategoryPath(pcImported)).filePath(collection);
  const QFileInfo info(folder);
  // A link in place of the folder goes itself; removeRecursively removes links inside the folder
  // without descending into them.
  if (info.isSymLink())
    ::unlink(QFile::encodeName(folder).constData());
  else if (info.isDir())
    QDir(folder).removeRecursively();
}
