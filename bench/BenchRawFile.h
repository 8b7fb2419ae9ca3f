#pragma once

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <stdexcept>

#include "photo/LibRaw.h"
#include "tests/photo/RawFixture.h"

// A 24-megapixel RAW file (6000 x 4000) made by the tests' fixture builder, written once per run
// and shared by the benchmarks that decode it. Like a camera's, its embedded preview is a JPEG of
// the full size.
inline const QString& LargeRawFile() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString file = dir.filePath(QStringLiteral("large.nef"));
    TRawFixture fixture;
    fixture.Width = 6000;
    fixture.Height = 4000;
    fixture.PreviewWidth = 6000;
    fixture.PreviewHeight = 4000;
    fixture.Write(file);
    return file;
  }();
  return path;
}

// The full-size or half-size develop to linear ProPhoto straight through LibRaw's C interface:
// open, unpack, set the options the program uses, process, make the image, free everything. The
// reference of the benchmarks that develop a RAW file.
inline void DevelopDirectly(const TLibRawApi& api, const QByteArray& path, bool halfSize) {
  libraw_data_t* h = api.libraw_init(0);
  if (api.libraw_open_file(h, path.constData()) != 0 || api.libraw_unpack(h) != 0)
    throw std::runtime_error("LibRaw cannot read the benchmark file");
  h->params.half_size = halfSize ? 1 : 0;
  api.libraw_set_demosaic(h, 3);
  api.libraw_set_output_color(h, 4);
  api.libraw_set_output_bps(h, 16);
  api.libraw_set_gamma(h, 0, 1.0f);
  api.libraw_set_gamma(h, 1, 1.0f);
  api.libraw_set_no_auto_bright(h, 1);
  for (int i = 0; i < 4; ++i) {
    const float mul = api.libraw_get_cam_mul(h, i);
    api.libraw_set_user_mul(h, i, mul > 0 ? mul : api.libraw_get_cam_mul(h, 1));
  }
  int code = api.libraw_dcraw_process(h);
  libraw_processed_image_t* image = code == 0 ? api.libraw_dcraw_make_mem_image(h, &code) : nullptr;
  if (!image) throw std::runtime_error("LibRaw cannot develop the benchmark file");
  benchmark::DoNotOptimize(image->data[0]);
  api.libraw_dcraw_clear_mem(image);
  api.libraw_close(h);
}
