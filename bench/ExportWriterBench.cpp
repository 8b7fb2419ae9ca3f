/*
 * Encodes one in-memory picture with the program's writers and with the image libraries called
 * directly, and reports how the two times relate. Each benchmark wraps both encodes as callables
 * and hands them to Compare, which runs the pair once per iteration and passes just the writer's
 * time to the framework. Output is collected in memory on both sides rather than in a file. The
 * cases share the picture that Picture builds on its first call, and the settings on the two sides
 * have to stay matched for the ratio to mean anything.
 */
#include <benchmark/benchmark.h>
#include <png.h>
#include <tbb/global_control.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <QBuffer>
#include <QDir>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "export/PngWriter.h"
#include "export/TiffWriter.h"
#include "export/WebpWriter.h"

// The PNG, TIFF and WebP writers on a 24-megapixel 8-bit picture, each as a ratio ("xRef") to the
// format's own library doing the same work in the same run: libpng at level 6 with all filters,
// libtiff writing the same Deflate strips with the same predictor through zlib, and a direct
// WebPEncodeRGB.

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;

// Smooth like a photo, with some grain, so the compressors meet the work they meet in real use.
const TExportBitmap& Picture() {
  static const TExportBitmap bitmap = [] {
    TExportBitmap made = NewExportBitmap(Width, Height, 8);
    auto* p = reinterpret_cast<unsigned char*>(made.Pixels.data());
    std::uint32_t noise = 1;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x)
        for (int c = 0; c < 3; ++c) {
          // Unsigned arithmetic wraps, so the grain is the same in each run. The top three bits
          // add 0 to 7 to a base of at most 199, so a sample peaks at 206 and fits a byte.
          noise = noise * 1664525u + 1013904223u;
          const int value =
              (x * (c + 2) / 40 + y / (c + 30) + ((x ^ y) >> 7)) % 200 + int(noise >> 29);
          *p++ = static_cast<unsigned char>(value);
        }
    return made;
  }();
  return bitmap;
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Compare(benchmark::State& st, const std::function<void()>& ours,
             const std::function<void()>& reference) {
  double total = 0, ref = 0;
  for (auto _ : st) {
    // Alternating the two inside each iteration lets a slow drift of the machine's speed fall on
    // both totals.
    ref += Seconds(reference);
    const double t = Seconds(ours);
    st.SetIterationTime(t);
    total += t;
  }
  // Below 1 the writer is the faster: 1.5 s against 3 s gives 0.5. With three iterations of 24
  // megapixels in those 1.5 s, the rate below comes to 48.
  st.counters["xRef"] = total / ref;
  st.counters["Mpx/s"] = benchmark::Counter(double(st.iterations()) * Width * Height / 1e6 / total);
}

QByteArray Written(const std::function<void(QIODevice&)>& write) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  write(buffer);
  // QByteArray shares its data, so the bytes outlive the local buffer without being copied.
  return buffer.data();
}

void LibpngWrite(std::vector<unsigned char>& out) {
  // Clearing keeps the vector's capacity, so later iterations append without growing it again.
  out.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t size) {
        auto* target = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(p));
        target->insert(target->end(), data, data + size);
      },
      nullptr);
  png_set_IHDR(png, info, Width, Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Has to equal the level passed to EncodePng below, and must be set before the first row is
  // written.
  png_set_compression_level(png, 6);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_write_info(png, info);
  const auto* pixels = reinterpret_cast<const unsigned char*>(Picture().Pixels.constData());
  for (int y = 0; y < Height; ++y)
    png_write_row(png, const_cast<png_bytep>(pixels + std::size_t(y) * Width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

void BM_PngWrite24Mpx(benchmark::State& st) {
  std::vector<unsigned char> reference;
  Compare(
      st,
      [] {
        benchmark::DoNotOptimize(Written([](QIODevice& out) { EncodePng(Picture(), {}, 6, out); }));
      },
      [&] { LibpngWrite(reference); });
}
BENCHMARK(BM_PngWrite24Mpx)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// libtiff writing into memory.
struct TMemoryTiff {
  std::vector<unsigned char> Bytes;
  // Kept apart from the size of Bytes because libtiff seeks back to fill in offsets it learns
  // later.
  toff_t At = 0;
};

void LibtiffWrite(TMemoryTiff& memory) {
  // Must come before the open, which already writes the header: a position left from the previous
  // run would put it in the wrong place.
  memory = TMemoryTiff();
  TIFF* tiff = TIFFClientOpen(
      "memory", "wl", &memory, [](thandle_t, tdata_t, tsize_t) -> tsize_t { return 0; },
      [](thandle_t h, tdata_t data, tsize_t size) -> tsize_t {
        auto* m = static_cast<TMemoryTiff*>(h);
        // Grows only when a write passes the end: 100 bytes at position 8 of 8 make 108, while 4
        // bytes at position 4 overwrite in place.
        if (m->Bytes.size() < m->At + size) m->Bytes.resize(m->At + size);
        std::memcpy(m->Bytes.data() + m->At, data, std::size_t(size));
        m->At += toff_t(size);
        return size;
      },
      [](thandle_t h, toff_t offset, int whence) -> toff_t {
        auto* m = static_cast<TMemoryTiff*>(h);
        m->At = whence == SEEK_SET   ? offset
                : whence == SEEK_CUR ? m->At + offset
                                     : m->Bytes.size() + offset;
        return m->At;
      },
      [](thandle_t) { return 0; },
      [](thandle_t h) -> toff_t { return static_cast<TMemoryTiff*>(h)->Bytes.size(); },
      [](thandle_t, tdata_t*, toff_t*) { return 0; }, [](thandle_t, tdata_t, toff_t) {});
  // Asking the writer's own function for the strip height keeps the strip layout equal on both
  // sides.
  const int rowsPerStrip = TiffRowsPerStrip(Width * 3);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, Width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, Height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // The compression comes before the predictor and subcodec tags, which libtiff accepts only once
  // the codec that defines them is chosen.
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  // Debian's libtiff would deflate through libdeflate; the writer under test uses zlib.
  TIFFSetField(tiff, TIFFTAG_DEFLATE_SUBCODEC, DEFLATE_SUBCODEC_ZLIB);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  const auto* pixels = reinterpret_cast<const char*>(Picture().Pixels.constData());
  const qsizetype rowBytes = qsizetype(Width) * 3;
  // libtiff differences in place, so each strip goes through a copy.
  std::vector<char> strip(std::size_t(rowBytes) * rowsPerStrip);
  for (int s = 0, y = 0; y < Height; ++s, y += rowsPerStrip) {
    // The last strip may be shorter. With 64 rows per strip, for example, strip 62 would start at
    // row 3968 and hold the remaining 32.
    const int rows = std::min(rowsPerStrip, Height - y);
    std::memcpy(strip.data(), pixels + y * rowBytes, std::size_t(rows * rowBytes));
    TIFFWriteEncodedStrip(tiff, s, strip.data(), rows * rowBytes);
  }
  // Closing writes the directory and frees the handle, so the file in memory is complete only
  // after this call and the timing has to include it.
  TIFFClose(tiff);
}

// Argument: 1 for one thread, 0 for all cores (then against the same one-threaded libtiff).
void BM_TiffDeflateWrite24Mpx(benchmark::State& st) {
  TMemoryTiff reference;
  const auto ours = [&] {
    if (st.range(0) == 1) {
      // The limit holds only while this object lives, so it shares a block with the encode and is
      // gone before the next reference run.
      tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
      benchmark::DoNotOptimize(
          Written([](QIODevice& out) { EncodeTiff(Picture(), {}, tcZip, out); }));
    } else {
      benchmark::DoNotOptimize(
          Written([](QIODevice& out) { EncodeTiff(Picture(), {}, tcZip, out); }));
    }
  };
  Compare(st, ours, [&] { LibtiffWrite(reference); });
}
BENCHMARK(BM_TiffDeflateWrite24Mpx)
    ->ArgName("oneThread")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_WebpLibraryWrite24Mpx(benchmark::State& st) {
  const TWebpFound found = SearchWebpFor(QDir::tempPath(), true, CwebpTimeoutMs, true);
  // Returning before Compare also avoids dividing two zero totals.
  if (found.Library.isEmpty()) {
    st.SkipWithError("libwebp not found");
    return;
  }
  // Taken ahead of Compare so that building the picture cannot fall into either timing.
  const TExportBitmap& picture = Picture();
  Compare(
      st,
      [&] {
        benchmark::DoNotOptimize(
            Written([&](QIODevice& out) { EncodeWebp(picture, {}, 90, false, out); }));
      },
      [&] {
        // The library allocates the output and returns its size, 0 on failure. The bytes are
        // copied into a QByteArray, the form the writer's side yields too, before WebPFree
        // releases them.
        std::uint8_t* output = nullptr;
        const std::size_t size =
            WebPEncodeRGB(reinterpret_cast<const std::uint8_t*>(picture.Pixels.constData()), Width,
                          Height, Width * 3, 90, &output);
        benchmark::DoNotOptimize(
            QByteArray(reinterpret_cast<const char*>(output), qsizetype(size)));
        WebPFree(output);
      });
}
BENCHMARK(BM_WebpLibraryWrite24Mpx)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
