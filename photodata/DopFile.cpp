#include "photodata/DopFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "core/FileUtils.h"
#include "core/Json.h"
#include "photodata/SidecarRead.h"

namespace {

struct TDopRead {
  std::optional<TJson> object;
  bool damaged = false;
};

TDopRead ReadObject(const QString& dopPath) {
  TDopRead read;
  if (!QFileInfo::exists(dopPath)) return read;
  read.damaged = true;
  QByteArray bytes;
  if (!ReadSidecarBytes(dopPath, MaxDopFileSize, bytes)) return read;
  try {
    // Decoding first turns bytes that are not UTF-8 into replacement characters instead of damage.
    // The byte-order mark stays for the parser, which accepts one and refuses a second.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    TJson value = ParseJson(QString(decoder(bytes)));
    if (value.is_object()) {
      read.object = std::move(value);
      read.damaged = false;
    }
  } catch (const EJsonError&) {
  }
  return read;
}

const TJson* MemberOf(const TJson& object, const char* name) {
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

// The number's own text must be a whole number in the 64-bit range: "2.5", "1E3" and "2.0" are
// not, and raise instead of being rounded into something the file never said.
std::int64_t IntOf(const TJson& object, const char* name, std::int64_t defaultValue) {
  const TJson* member = MemberOf(object, name);
  if (!member || !JsonIsNumber(*member)) return defaultValue;
  const std::string text = JsonNumberText(*member);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw EConvertError(
        QStringLiteral("'%1' is not a valid integer value").arg(QString::fromStdString(text)));
  }
  return value;
}

QString StringOf(const TJson& object, const char* name) {
  const TJson* member = MemberOf(object, name);
  return member ? JsonQString(*member) : QString();
}

void SetPair(TJson& object, const char* name, TJson value) {
  object.erase(name);
  object[name] = std::move(value);
}

void RemovePairIfAny(TJson& object, const char* name) {
  object.erase(name);
}

TDopLoad OutcomeOf(const TDopRead& read) {
  if (!read.object) return read.damaged ? dlDamaged : dlNoFile;
  return IntOf(*read.object, "format", 0) > DopFormat ? dlTooNew : dlLoaded;
}

TJson RawNote(const QString& photoPath) {
  const QFileInfo info(photoPath);
  TJson raw = TJson::object();
  raw["name"] = JsonString(info.fileName());
  if (info.isFile()) {
    raw["size"] = static_cast<std::int64_t>(info.size());
    raw["modified"] = JsonString(info.lastModified().toUTC().toString(Qt::ISODateWithMs));
  }
  return raw;
}

// A damaged file is replaced only once it is kept as ".bad"; otherwise the edits it may hold would
// be lost without a trace, so the write is refused.
void KeepDamagedFile(const QString& dopPath) {
  if (!KeepCorruptCopy(dopPath))
    throw EInOutError(QStringLiteral("Cannot keep a copy of the damaged file \"%1\"").arg(dopPath));
}

// The root object to be written, or none when there is no file and nothing to write.
std::optional<TJson> OpenForWrite(const QString& photoPath, bool contentEmpty) {
  const QString dopPath = DopFileFor(photoPath);
  TDopRead read = ReadObject(dopPath);
  if (!read.object && !read.damaged && contentEmpty) return std::nullopt;
  if (read.damaged) KeepDamagedFile(dopPath);
  TJson object = read.object ? std::move(*read.object) : TJson::object();
  const std::int64_t format = IntOf(object, "format", 0);
  if (format > DopFormat) {
    throw EDopTooNew(
        QStringLiteral("%1 was written by a newer version of the program").arg(dopPath));
  }
  if (format < 1) SetPair(object, "format", DopFormat);
  SetPair(object, "raw", RawNote(photoPath));
  return object;
}

void WriteObject(const QString& photoPath, const TJson& object) {
  WriteTextAtomic(DopFileFor(photoPath), JsonToText(object, JsonIndentedCrLf), false, true);
}

}  // namespace

QString DopFileFor(const QString& photoPath) {
  return photoPath + QLatin1String(DopExtension);
}

std::int64_t FileTimeMs(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return 0;
  // Stored values were made this way: the UTC time read as a local time and converted again.
  const QDateTime utc = info.lastModified().toUTC();
  return QDateTime(utc.date(), utc.time(), Qt::LocalTime).toMSecsSinceEpoch();
}

TDopLoad LoadDopMarks(const QString& photoPath, TPhotoMarks& marks, std::int64_t& xmpTime) {
  marks = TPhotoMarks::None();
  xmpTime = 0;
  const TDopRead read = ReadObject(DopFileFor(photoPath));
  const TDopLoad outcome = OutcomeOf(read);
  if (!read.object) return outcome;
  const TJson& root = *read.object;

  if (const TJson* meta = MemberOf(root, "meta"); meta && meta->is_object()) {
    // A rating beyond the 32-bit range is clamped, not wrapped, before Normalize limits it.
    marks.Rating = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        IntOf(*meta, "rating", 0), std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
    marks.Color = MarkColorFromKey(StringOf(*meta, "color"));
    marks.Status = ReviewStatusFromKey(StringOf(*meta, "status"));
    marks.Notes = StringOf(*meta, "notes");
    if (const TJson* tags = MemberOf(*meta, "tags"); tags && tags->is_array()) {
      for (const TJson& tag : *tags) {
        if (tag.is_string()) marks.Tags.append(JsonQString(tag));
      }
    }
    marks.Normalize();
  }
  if (const TJson* xmp = MemberOf(root, "xmp"); xmp && xmp->is_object()) {
    xmpTime = IntOf(*xmp, "time", 0);
  }
  return outcome;
}

TDopLoad LoadDopEdit(const QString& photoPath, IEditState& state) {
  state = EmptyEditState();
  const TDopRead read = ReadObject(DopFileFor(photoPath));
  const TDopLoad outcome = OutcomeOf(read);
  if (!read.object) return outcome;
  if (const TJson* edit = MemberOf(*read.object, "edit"); edit && edit->is_object()) {
    state = EditStateFromJson(edit);
  }
  return outcome;
}

void SaveDopMarks(const QString& photoPath, const TPhotoMarks& marks, std::int64_t xmpTime) {
  TPhotoMarks normal = marks;
  normal.Normalize();
  // A recorded .xmp time is content too: without it an .xmp whose values were just cleared would
  // be laid over the marks again at the next load.
  std::optional<TJson> root = OpenForWrite(photoPath, normal.IsEmpty() && xmpTime <= 0);
  if (!root) return;

  if (const TJson* meta = MemberOf(*root, "meta"); !meta || !meta->is_object()) {
    SetPair(*root, "meta", TJson::object());
  }
  TJson& meta = (*root)["meta"];
  for (const char* name : {"rating", "color", "status", "notes", "tags"}) {
    RemovePairIfAny(meta, name);
  }
  if (normal.Rating > 0) meta["rating"] = normal.Rating;
  if (normal.Color != mcNone) meta["color"] = MarkColorKeys[normal.Color];
  if (normal.Status != rsUnset) meta["status"] = ReviewStatusKeys[normal.Status];
  if (!normal.Notes.isEmpty()) meta["notes"] = JsonString(normal.Notes);
  if (!normal.Tags.isEmpty()) {
    TJson tags = TJson::array();
    for (const QString& tag : normal.Tags)
      tags.push_back(JsonString(tag));
    meta["tags"] = std::move(tags);
  }

  if (xmpTime <= 0) {
    RemovePairIfAny(*root, "xmp");
  } else {
    TJson xmp = TJson::object();
    xmp["time"] = xmpTime;
    SetPair(*root, "xmp", std::move(xmp));
  }
  WriteObject(photoPath, *root);
}

void SaveDopEdit(const QString& photoPath, const IEditState& state) {
  const bool empty = !state || state->IsEmpty();
  std::optional<TJson> root = OpenForWrite(photoPath, empty);
  if (!root) return;
  if (empty) {
    RemovePairIfAny(*root, "edit");
  } else {
    SetPair(*root, "edit", state->ToJson());
  }
  WriteObject(photoPath, *root);
}
