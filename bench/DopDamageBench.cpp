#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>

#include "photodata/DopFile.h"

// Saving marks over a damaged .dop sets the damaged file aside first. Its cost must not grow with
// the file: a 2 GB sparse file is reported as a ratio ("xSmall") to a 16-byte one saved in the same
// iteration.

namespace {

void MakeDamaged(const QString& dopPath, off_t size) {
  const QByteArray path = QFile::encodeName(dopPath);
  ::unlink(path.constData());
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0) return;
  (void)::pwrite(fd, "{\"meta\":", 8, 0);
  (void)::ftruncate(fd, size);
  ::close(fd);
}

double SaveSeconds(const QString& photo, off_t damagedSize, const TPhotoMarks& marks) {
  MakeDamaged(DopFileFor(photo), damagedSize);
  const auto start = std::chrono::steady_clock::now();
  SaveDopMarks(photo, marks, 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SaveMarksOverDamagedDop(benchmark::State& st) {
  QTemporaryDir dir;
  const QString photo = dir.filePath(QStringLiteral("IMG_1.NEF"));
  QFile file(photo);
  if (!file.open(QIODevice::WriteOnly)) st.SkipWithError("cannot make the photo");
  file.close();
  TPhotoMarks marks;
  marks.Rating = 4;
  marks.Tags = {QStringLiteral("sea")};
  double huge = 0, small = 0;
  for (auto _ : st) {
    small += SaveSeconds(photo, 16, marks);
    const double t = SaveSeconds(photo, off_t(2) << 30, marks);
    st.SetIterationTime(t);
    huge += t;
  }
  st.counters["xSmall"] = huge / small;
}
BENCHMARK(BM_SaveMarksOverDamagedDop)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
