#pragma once

#include <QIODevice>
#include <QtGlobal>
#include <memory>

// A JPEG written row by row as Qt's "jpeg" image writer writes a QImage of format RGB32 (baseline,
// 4:2:0, a JFIF header of 96 dots per inch, no other markers), byte for byte, so that rows can be
// encoded while later ones are still being drawn. Rows are 4-byte pixels B, G, R, A; alpha is
// ignored.
class TJpegRowWriter {
 public:
  // Starts the stream into device; Failed() tells whether that went wrong.
  TJpegRowWriter(QIODevice& device, int width, int height, int quality);
  ~TJpegRowWriter();
  TJpegRowWriter(const TJpegRowWriter&) = delete;
  TJpegRowWriter& operator=(const TJpegRowWriter&) = delete;

  // The next count rows, pitch bytes apart. False once anything failed, the device's writes
  // included; later calls then do nothing.
  bool WriteRows(const quint8* bgra, int pitch, int count);
  // Ends the stream after the last row. False when anything failed or rows are missing.
  bool Finish();
  bool Failed() const;

 private:
  struct TState;
  std::unique_ptr<TState> fState;
};
