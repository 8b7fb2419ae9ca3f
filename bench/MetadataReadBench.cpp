#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "photodata/MetadataReader.h"
#include "tests/photodata/MetaFixture.h"

// Reading the metadata of one photo, as the metadata loader does for every photo shown: from
// memory (the parsing alone) and from a file of a real RAW file's size, whose pixel data the
// reader never touches.

namespace {

void ReadFromMemory(benchmark::State& state, const QByteArray& bytes) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadBytes(bytes)->ItemCount());
  }
}

void BM_ReadNefLike(benchmark::State& state) {
  ReadFromMemory(state, NefLikeFile(false));
}
BENCHMARK(BM_ReadNefLike);

void BM_ReadRafLike(benchmark::State& state) {
  ReadFromMemory(state, RafLikeFile());
}
BENCHMARK(BM_ReadRafLike);

// A 24 MB file: the fixture followed by stand-in pixel data.
void ReadFromFile(benchmark::State& state, const QByteArray& bytes) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("photo"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    state.SkipWithError("cannot write the fixture");
    return;
  }
  file.write(bytes);
  file.write(QByteArray(24 << 20, '\x5A'));
  file.close();
  for (auto _ : state)
    benchmark::DoNotOptimize(ReadPhotoMetadata(path)->ItemCount());
}

void BM_ReadNefLikeFile(benchmark::State& state) {
  ReadFromFile(state, NefLikeFile(true));
}
BENCHMARK(BM_ReadNefLikeFile);

void BM_ReadRafLikeFile(benchmark::State& state) {
  ReadFromFile(state, RafLikeFile());
}
BENCHMARK(BM_ReadRafLikeFile);

}  // namespace
