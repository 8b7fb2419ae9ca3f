#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

#include "engine/LinearImage.h"
#include "photo/RawFile.h"

// What the photo loader is asked for and what it hands back, stage by stage.

enum TPhotoStage { psPreview, psDeveloped, psFailed };

struct TPhotoRequest {
  QString Path;
  bool Develop = false;
  bool HalfSize = false;
  bool SkipPreview = false;
  std::uint32_t Generation = 0;
  IRawCancelToken Token;
};

// One result, made on the worker and freed right after the handler returns: a handler that keeps
// anything copies it or takes its own reference to Linear. Each stage fills only its own fields:
//   psPreview:   Path, Stage, HasMetadata, Metadata, Rotation, and JpegData for a JPEG preview or
//                Bgra with Width and Height for a bitmap one (neither when there is none usable);
//   psDeveloped: Path, Stage, HasMetadata, Metadata, HalfSize, Width, Height, Linear (Rotation 0:
//                LibRaw has already turned the image);
//   psFailed:    Path, Stage, ErrorMessage, and for an unusable LibRaw Unavailable, Problem and
//                FoundVersion.
struct TPhotoResult {
  QString Path;
  TPhotoStage Stage = psFailed;
  bool HasMetadata = false;
  TRawMetadata Metadata;
  QByteArray JpegData;  // the embedded JPEG as stored, not decoded
  QByteArray Bgra;      // an embedded bitmap as 8-bit B, G, R, 255 rows
  ILinearImage Linear;
  int Width = 0, Height = 0;  // of Bgra or of Linear
  bool HalfSize = false;
  int Rotation = 0;  // degrees clockwise the preview must be turned
  QString ErrorMessage;
  bool Unavailable = false;
  TLibRawProblem Problem = lrpNotFound;
  QString FoundVersion;
};

// The main window's handler, called on the main thread.
using TPhotoResultEvent = std::function<void(const TPhotoResult& result)>;

// The points of a job a test can watch and hold: before the preview is taken, before the develop
// starts, and when the job has ended with all its results queued.
enum TPhotoStep { stPreview, stDevelop, stDone };
// For tests: runs on the worker at each step of a job.
using TPhotoStepHook = std::function<void(TPhotoStep step, const TPhotoRequest& request)>;

// Shared by the loader, its worker and every delivery still queued; it lives until the last of
// them lets go, so a delivery arriving after the loader is gone finds Alive false. Read and
// written on the main thread only: the worker carries the generation of its request instead.
struct TLoaderLink {
  bool Alive = false;
  std::uint32_t Generation = 0;  // raised by every Load and Cancel; wraps around
  TPhotoResultEvent Handler;
};

// The native size of a developed image: at full size the image's own; at half size the
// metadata's (turned for 90 and 270 degrees, as LibRaw turns the image), or twice the image's
// when the metadata has none.
void NativeSize(const TRawMetadata& meta, int imageWidth, int imageHeight, bool halfSize,
                int& width, int& height);

// The file developed to the linear ProPhoto working space, wrapping LibRaw's buffer without a copy:
// the buffer goes when the image goes, so the file may be closed at once. Raises ERawError, also
// "The develop did not give a 16-bit RGB image" for any other kind of result.
ILinearImage DevelopLinear(TRawFile& file, bool halfSize);

// An 8-bit RGB bitmap as BGRA rows; ERawError for any other kind of bitmap.
void RgbToBgra(const TRawProcessedImage& image, QByteArray& bgra);
