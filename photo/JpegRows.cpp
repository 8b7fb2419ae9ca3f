#include "photo/JpegRows.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <vector>

#include <jpeglib.h>

#ifndef JCS_EXTENSIONS
#error "libjpeg-turbo's colour space extensions are needed for B, G, R, X rows"
#endif

namespace {

constexpr size_t OutputBufferSize = 4096;

}  // namespace

struct TJpegRowWriter::TState {
  jpeg_compress_struct Info{};
  jpeg_error_mgr Errors{};
  jpeg_destination_mgr Destination{};
  std::jmp_buf Jump{};
  QIODevice* Device = nullptr;
  std::vector<JOCTET> Buffer = std::vector<JOCTET>(OutputBufferSize);
  bool Created = false, Failed = false;

  static TState& Of(j_common_ptr info) { return *static_cast<TState*>(info->client_data); }

  // libjpeg's failures end in its error_exit, which must not return: back to the setjmp of the
  // call that reached it.
  static void ErrorExit(j_common_ptr info) { std::longjmp(Of(info).Jump, 1); }
  static void NoMessage(j_common_ptr) {}

  static void InitDestination(j_compress_ptr info) {
    TState& s = Of(reinterpret_cast<j_common_ptr>(info));
    s.Destination.next_output_byte = s.Buffer.data();
    s.Destination.free_in_buffer = s.Buffer.size();
  }
  // A failed device write stops the stream at once.
  static boolean EmptyOutputBuffer(j_compress_ptr info) {
    TState& s = Of(reinterpret_cast<j_common_ptr>(info));
    if (s.Device->write(reinterpret_cast<const char*>(s.Buffer.data()), qint64(s.Buffer.size())) !=
        qint64(s.Buffer.size()))
      std::longjmp(s.Jump, 1);
    InitDestination(info);
    return TRUE;
  }
  static void TermDestination(j_compress_ptr info) {
    TState& s = Of(reinterpret_cast<j_common_ptr>(info));
    const qint64 n = qint64(s.Buffer.size() - s.Destination.free_in_buffer);
    if (n > 0 && s.Device->write(reinterpret_cast<const char*>(s.Buffer.data()), n) != n)
      std::longjmp(s.Jump, 1);
  }

  static bool Start(TState& s, int width, int height, int quality);
  static bool Rows(TState& s, const quint8* bgra, int pitch, int count);
  static bool End(TState& s);
};

TJpegRowWriter::TJpegRowWriter(QIODevice& device, int width, int height, int quality)
    : fState(std::make_unique<TState>()) {
  fState->Device = &device;
  fState->Failed = !TState::Start(*fState, width, height, quality);
}

// Every libjpeg call sits in a function of its own that holds nothing to destroy, so a longjmp out
// of libjpeg skips no destructor.
bool TJpegRowWriter::TState::Start(TState& s, int width, int height, int quality) {
  jpeg_compress_struct& info = s.Info;
  info.err = jpeg_std_error(&s.Errors);
  s.Errors.error_exit = &TState::ErrorExit;
  s.Errors.output_message = &TState::NoMessage;
  info.client_data = &s;  // kept by jpeg_create_compress, and read by ErrorExit
  if (setjmp(s.Jump)) return false;
  jpeg_create_compress(&info);
  s.Created = true;
  s.Destination.init_destination = &TState::InitDestination;
  s.Destination.empty_output_buffer = &TState::EmptyOutputBuffer;
  s.Destination.term_destination = &TState::TermDestination;
  info.dest = &s.Destination;
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&info);
  // Qt's writer states the density of a new QImage, 3780 dots per metre, as 96 dots per inch.
  info.density_unit = 1;
  info.X_density = 96;
  info.Y_density = 96;
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  return true;
}

bool TJpegRowWriter::TState::Rows(TState& s, const quint8* bgra, int pitch, int count) {
  if (setjmp(s.Jump)) return false;
  for (int k = 0; k < count; ++k) {
    JSAMPROW row = const_cast<JSAMPROW>(bgra + qint64(k) * pitch);
    jpeg_write_scanlines(&s.Info, &row, 1);
  }
  return true;
}

bool TJpegRowWriter::TState::End(TState& s) {
  if (setjmp(s.Jump)) return false;
  jpeg_finish_compress(&s.Info);
  return true;
}

TJpegRowWriter::~TJpegRowWriter() {
  if (fState->Created) jpeg_destroy_compress(&fState->Info);
}

bool TJpegRowWriter::WriteRows(const quint8* bgra, int pitch, int count) {
  if (fState->Failed) return false;
  if (fState->Info.next_scanline + JDIMENSION(std::max(count, 0)) > fState->Info.image_height ||
      !TState::Rows(*fState, bgra, pitch, count))
    fState->Failed = true;
  return !fState->Failed;
}

bool TJpegRowWriter::Finish() {
  if (fState->Failed || fState->Info.next_scanline != fState->Info.image_height ||
      !TState::End(*fState))
    fState->Failed = true;
  return !fState->Failed;
}

bool TJpegRowWriter::Failed() const {
  return fState->Failed;
}
