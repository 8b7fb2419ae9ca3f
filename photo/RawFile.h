#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <memory>

#include "photo/RawImage.h"

// What a RAW file tells about itself, read when it is opened.
struct TRawMetadata {
  QString Make, Model, Lens, Software, DecoderName;
  float IsoSpeed = 0;
  float Shutter = 0;          // seconds
  float Aperture = 0;         // f-number
  float FocalLength = 0;      // mm
  QDateTime Taken;            // UTC; null when the file gives no time
  int Width = 0, Height = 0;  // output size before any turn
  int RawWidth = 0, RawHeight = 0;
  int Colors = 0;
  bool IsXTrans = false;
  int Rotation = 0;  // degrees clockwise that make the picture upright: 0, 90, 180 or 270
  bool HasWhiteBalance = false;
  std::array<float, 4> CamMul{};  // as shot
  std::array<float, 4> PreMul{};  // daylight
  std::array<float, 9> RgbCam{};  // camera to RGB, 3 x 3 row-major
};

struct TRawDevelopOptions {
  int Demosaic = 3;  // LibRaw's method number; 3 is AHD
  bool UseCameraWB = true;
  int Bits = 16;  // 8 gives 8-bit samples, anything else 16
  bool HalfSize = false;
  int OutputColor = 1;  // LibRaw's output space; 1 is sRGB, 4 ProPhoto RGB
  bool Linear = false;

  static TRawDevelopOptions Default() { return {}; }
  // Default with 16 bits, no gamma and ProPhoto output: what the program develops to everywhere.
  static TRawDevelopOptions LinearProPhoto(bool halfSize);
};

// One RAW file opened through LibRaw. Used by one thread at a time; several files may be open on
// different threads at once.
class TRawFile {
 public:
  // Opens the file and reads its metadata; the token, when given, can stop any later decode.
  // Raises ELibRawUnavailable or ERawError; a failed open leaves no handle behind.
  explicit TRawFile(const QString& fileName, IRawCancelToken token = nullptr);
  ~TRawFile();
  TRawFile(const TRawFile&) = delete;
  TRawFile& operator=(const TRawFile&) = delete;

  const TRawMetadata& Metadata() const { return fMetadata; }

  // The default embedded preview.
  std::unique_ptr<TRawProcessedImage> ExtractPreview();
  // The first embedded thumbnail whose long side reaches minSide, else the largest one.
  std::unique_ptr<TRawProcessedImage> ExtractThumbnail(int minSide);
  // Develops the RAW data (unpacked on the first call only); options are set anew every time.
  std::unique_ptr<TRawProcessedImage> Develop(const TRawDevelopOptions& options);

 private:
  void Check(int code) const;
  std::unique_ptr<TRawProcessedImage> TakeImage(libraw_processed_image_t* image, int code) const;
  void ReadMetadata();

  const TLibRawApi& fApi;
  libraw_data_t* fHandle = nullptr;
  IRawCancelToken fToken;
  TRawMetadata fMetadata;
  bool fUnpacked = false;
};
