#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <tbb/task_arena.h>

#include <QBuffer>
#include <chrono>
#include <cstdio>

#include "bench/BenchCompare.h"
#include "bench/BenchImages.h"
#include "export/GifWriter.h"
#include "export/JpegWriter.h"
#include "export/Lzw.h"
#include "tests/export/ExportBitmaps.h"

// The export's own encoders over a 24-megapixel 8-bit picture, each as a ratio ("xLib") to the
// library a program would otherwise use, timed beside it in the same run: EncodeJpeg at quality 90
// against libjpeg-turbo's jpeg_write_scanlines (same quality and sampling, standard tables), and
// TLzw against giflib's EGifPutLine on the same indices. The one-core figures are meant to be run
// with the whole binary on one core (taskset -c 0).

namespace {

const TExportBitmap& Picture() {
  static const TExportBitmap bitmap = PhotoLikeBitmap(BenchWidth, BenchHeight);
  return bitmap;
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double OursJpeg(TJpegChroma chroma) {
  const auto start = std::chrono::steady_clock::now();
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  EncodeJpeg(Picture(), {}, 90, chroma, buffer);
  benchmark::DoNotOptimize(buffer.data().size());
  return Since(start);
}

double LibJpeg(TJpegChroma chroma) {
  const auto start = std::chrono::steady_clock::now();
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = JDIMENSION(BenchWidth);
  info.image_height = JDIMENSION(BenchHeight);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = chroma == jcHalf ? 2 : 1;
  jpeg_start_compress(&info, TRUE);
  auto* pixels = reinterpret_cast<unsigned char*>(const_cast<char*>(Picture().Pixels.constData()));
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = pixels + std::size_t(info.next_scanline) * BenchWidth * 3;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  benchmark::DoNotOptimize(size);
  std::free(out);
  return Since(start);
}

// Argument: the chroma subsampling. Both encoders run on one thread.
void BM_EncodeJpeg24Mpx(benchmark::State& st) {
  const auto chroma = TJpegChroma(st.range(0));
  tbb::task_arena arena(1);
  double ours = 0, theirs = 0;
  arena.execute([&] { OursJpeg(chroma); });  // makes the picture and warms the pool
  for (auto _ : st) {
    theirs += LibJpeg(chroma);
    double t = 0;
    arena.execute([&] { t = OursJpeg(chroma); });
    st.SetIterationTime(t);
    ours += t;
  }
  st.counters["xLib"] = ours / theirs;
  st.counters["Mpx/s"] =
      benchmark::Counter(double(st.iterations()) * BenchWidth * BenchHeight / 1e6 / ours);
}
BENCHMARK(BM_EncodeJpeg24Mpx)
    ->ArgName("half")
    ->DenseRange(jcFull, jcHalf)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The same on every core, as an export runs it, against libjpeg-turbo on its one thread.
void BM_EncodeJpeg24MpxAllCores(benchmark::State& st) {
  const auto chroma = TJpegChroma(st.range(0));
  OursJpeg(chroma);
  CompareWithReference(
      st, [&] { OursJpeg(chroma); }, [&] { LibJpeg(chroma); });
}
BENCHMARK(BM_EncodeJpeg24MpxAllCores)
    ->ArgName("half")
    ->DenseRange(jcFull, jcHalf)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// The indices a 256-colour dithered export of the picture gives.
const std::vector<std::uint8_t>& Indices() {
  static const std::vector<std::uint8_t> indices = [] {
    std::vector<std::uint8_t> palette;
    int count = 0;
    MakePalette(Picture(), 256, palette, count);
    return MapToPalette(Picture(), palette, count, gdFloydSteinberg);
  }();
  return indices;
}

int GifToMemory(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<GifByteType>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

double GiflibLine() {
  const auto start = std::chrono::steady_clock::now();
  std::vector<GifByteType> out;
  out.reserve(Indices().size() / 2);
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifToMemory, &error);
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  EGifPutScreenDesc(gif, BenchWidth, BenchHeight, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, BenchWidth, BenchHeight, false, nullptr);
  EGifPutLine(gif, const_cast<GifPixelType*>(Indices().data()), int(Indices().size()));
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  benchmark::DoNotOptimize(out.size());
  return Since(start);
}

double OursLzw() {
  const auto start = std::chrono::steady_clock::now();
  TLzw lzw(8, Indices().size() / 3);
  lzw.Encode(Indices().data(), std::int64_t(Indices().size()));
  benchmark::DoNotOptimize(lzw.Count());
  return Since(start);
}

void BM_Lzw24Mpx(benchmark::State& st) {
  Indices();
  double ours = 0, theirs = 0;
  for (auto _ : st) {
    theirs += GiflibLine();
    const double t = OursLzw();
    st.SetIterationTime(t);
    ours += t;
  }
  st.counters["xLib"] = ours / theirs;
}
BENCHMARK(BM_Lzw24Mpx)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
