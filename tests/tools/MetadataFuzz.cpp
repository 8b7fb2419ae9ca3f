// libFuzzer target over the metadata container reader: any bytes, read as a photo file, must
// give some metadata without a crash, a sanitizer report, a hang or a huge allocation. Built and
// run by tests/tools/fuzz-metadata, not by the normal build.
//
// With KELVO_FUZZ_WRITE_SEEDS=FOLDER the program writes the fixture builder's files there as the
// starting corpus and stops.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <cstdlib>

#include "photodata/MetadataReader.h"
#include "tests/photodata/MetaFixture.h"

namespace {

void WriteSeeds(const QString& folder) {
  QDir().mkpath(folder);
  TJpegFixture jpeg;
  jpeg.Exif(NefLikeFile(true)).IccChunk(1, 1, TIccFixture().Build());
  const std::pair<const char*, QByteArray> seeds[] = {{"nef-ii", NefLikeFile(false)},
                                                      {"nef-mm", NefLikeFile(true)},
                                                      {"raf", RafLikeFile()},
                                                      {"jpeg", jpeg.Build()}};
  for (const auto& [name, bytes] : seeds) {
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const QString seeds = qEnvironmentVariable("KELVO_FUZZ_WRITE_SEEDS");
  if (!seeds.isEmpty()) {
    WriteSeeds(seeds);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  ReadMetadataFromStream(buffer);
  return 0;
}
