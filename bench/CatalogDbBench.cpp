#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "photodata/CatalogDb.h"
#include "photodata/MarksIndex.h"

namespace {

TPhotoMarks MarksOf(int photo) {
  TPhotoMarks marks;
  marks.Rating = photo % 6;
  marks.Color = TMarkColor(photo % 8);
  marks.Status = TReviewStatus(photo % 5);
  for (int k = 0; k < 3; ++k)
    marks.Tags.append(QStringLiteral("tag %1").arg((photo * 7 + k * 13) % 400));
  return marks;
}

// The marks of 10,000 photos recorded one by one, as the library does after each change: one
// transaction per photo, three tags each. Later rounds update the rows the first one made.
void BM_IndexMarksOf10000Photos(benchmark::State& st) {
  QTemporaryDir dir;
  TCatalogDb db(dir.filePath(QStringLiteral("bench.db")));
  db.Open();
  const QString folder = QStringLiteral("/photos/2024/trip");
  for (auto _ : st) {
    for (int photo = 0; photo < 10000; ++photo)
      IndexPhotoMarks(db, folder, QStringLiteral("DSC_%1.NEF").arg(photo), MarksOf(photo),
                      25000000 + photo, 1700000000000 + photo);
  }
  st.counters["photos/s"] =
      benchmark::Counter(10000.0 * double(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IndexMarksOf10000Photos)->Unit(benchmark::kMillisecond);

// The tag suggestions, asked for on every photo switch, over 100,000 tag links: 25,000 photos
// with four of 2,000 tags each.
void BM_UsedTagsAt100000Links(benchmark::State& st) {
  QTemporaryDir dir;
  TCatalogDb db(dir.filePath(QStringLiteral("bench.db")));
  db.Open();
  constexpr int Photos = 25000;
  constexpr int TagsPerPhoto = 4;
  constexpr int Tags = 2000;
  db.InTransaction([&] {
    for (int tag = 0; tag < Tags; ++tag)
      db.ExecSQL(QStringLiteral("INSERT INTO tags (id, name) VALUES (:id, :name)"),
                 {tag + 1, QStringLiteral("Tag %1").arg(tag)});
    for (int photo = 0; photo < Photos; ++photo) {
      db.ExecSQL(
          QStringLiteral("INSERT INTO photos (id, folder, file) VALUES (:id, :folder, :file)"),
          {photo + 1, QStringLiteral("/photos"), QStringLiteral("P%1.NEF").arg(photo)});
      for (int k = 0; k < TagsPerPhoto; ++k)
        db.ExecSQL(
            QStringLiteral("INSERT INTO photo_tags (photo_id, tag_id) VALUES (:photo, :tag)"),
            {photo + 1, (photo * 31 + k * 499) % Tags + 1});
    }
  });
  if (db.QueryInt(QStringLiteral("SELECT count(*) FROM photo_tags")) != Photos * TagsPerPhoto)
    st.SkipWithError("the fixture has the wrong number of tag links");
  for (auto _ : st) {
    QStringList tags = UsedTags(db);
    benchmark::DoNotOptimize(tags);
  }
}
BENCHMARK(BM_UsedTagsAt100000Links)->Unit(benchmark::kMillisecond);

}  // namespace
