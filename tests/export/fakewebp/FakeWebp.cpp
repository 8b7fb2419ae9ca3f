// A stand-in for libwebp: it appends each call's arguments to the file named by KELVO_FAKE_WEBP_LOG
// and answers with a small RIFF WebP file. Built with FAKE_NO_FREE it lacks WebPFree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Log(const char* kind, int width, int height, int stride, float quality) {
  const char* path = std::getenv("KELVO_FAKE_WEBP_LOG");
  if (!path) return;
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s %d %d %d %g\n", kind, width, height, stride, double(quality));
    std::fclose(file);
  }
}

std::size_t Answer(std::uint8_t** output) {
  static const unsigned char file[] = {'R', 'I', 'F', 'F', 16, 0, 0, 0, 'W', 'E', 'B', 'P',
                                       'V', 'P', '8', 'L', 4,  0, 0, 0, 1,   2,   3,   4};
  *output = static_cast<std::uint8_t*>(std::malloc(sizeof file));
  std::memcpy(*output, file, sizeof file);
  return sizeof file;
}

}  // namespace

extern "C" {

std::size_t WebPEncodeRGB(const std::uint8_t*, int width, int height, int stride, float quality,
                          std::uint8_t** output) {
  Log("lossy", width, height, stride, quality);
  return Answer(output);
}

std::size_t WebPEncodeLosslessRGB(const std::uint8_t*, int width, int height, int stride,
                                  std::uint8_t** output) {
  Log("lossless", width, height, stride, -1);
  return Answer(output);
}

#ifndef FAKE_NO_FREE
void WebPFree(void* pointer) {
  std::free(pointer);
}
#endif
}
