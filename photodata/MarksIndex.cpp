/*
 * Keeps a photo's marks in the tables photos, tags and photo_tags and lists the tags in use. The
 * photo's row is found or created first, because its id keys the tag links, which are then rebuilt
 * from the normalised marks. Both writers end by sweeping out tags without links, in the same
 * transaction as the change itself.
 */
#include "photodata/MarksIndex.h"

namespace {

const QString DropUnusedTags =
    QStringLiteral("DELETE FROM tags WHERE id NOT IN (SELECT tag_id FROM photo_tags)");

}  // namespace

void IndexPhotoMarks(TCatalogDb& db, const QString& folder, const QString& file,
                     const TPhotoMarks& marks, qint64 size, qint64 modified) {
  // Normalize works in place and the caller's marks are const, hence the copy.
  TPhotoMarks normalized = marks;
  normalized.Normalize();
  db.InTransaction([&] {
    db.ExecSQL(
        QStringLiteral("INSERT OR IGNORE INTO photos (folder, file) VALUES (:folder, :file)"),
        {folder, file});
    // Queried rather than taken from the insert, which adds nothing when the photo is already
    // recorded.
    const qint64 id =
        db.QueryInt(QStringLiteral("SELECT id FROM photos WHERE folder = :folder AND file = :file"),
                    {folder, file});
    db.ExecSQL(
        QStringLiteral("UPDATE photos SET size = :size, modified = :modified, rating = :rating, "
                       "label = :label, status = :status WHERE id = :id"),
        {size, modified, normalized.Rating, int(normalized.Color), int(normalized.Status), id});
    db.ExecSQL(QStringLiteral("DELETE FROM photo_tags WHERE photo_id = :id"), {id});
    for (const QString& tag : std::as_const(normalized.Tags)) {
      db.ExecSQL(QStringLiteral("INSERT OR IGNORE INTO tags (name) VALUES (:name)"), {tag});
      const qint64 tagId =
          db.QueryInt(QStringLiteral("SELECT id FROM tags WHERE name = :name"), {tag});
      db.ExecSQL(QStringLiteral(
                     "INSERT OR IGNORE INTO photo_tags (photo_id, tag_id) VALUES (:photo, :tag)"),
                 {id, tagId});
    }
    db.ExecSQL(DropUnusedTags);
  });
}

void ForgetPhoto(TCatalogDb& db, const QString& folder, const QString& file) {
  db.InTransaction([&] {
    db.ExecSQL(QStringLiteral("DELETE FROM photos WHERE folder = :folder AND file = :file"),
               {folder, file});
    // The sweep looks only at photo_tags: a tag goes once no link to it is left there.
    db.ExecSQL(DropUnusedTags);
  });
}

QStringList UsedTags(TCatalogDb& db) {
  // The join leaves out tags without links, and COUNT(*) counts the links of each remaining tag.
  return db.QueryColumn(
      QStringLiteral("SELECT t.name FROM tags t JOIN photo_tags p ON p.tag_id = t.id GROUP BY t.id "
                     "ORDER BY COUNT(*) DESC, t.name COLLATE NOCASE"));
}
