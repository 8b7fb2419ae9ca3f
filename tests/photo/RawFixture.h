#pragma once

#include <QByteArray>
#include <QString>

// Small RAW files made in code for the binding's tests and benchmarks. LibRaw identifies files by
// content, so the name's extension does not matter.
// - rfDng: a DNG-structured Bayer file (used as ".nef") with an 8-bit RGB thumbnail in its first
//   directory, a JPEG preview and the 16-bit mosaic in sub-directories, shot data in EXIF.
// - rfRaf: a Fujifilm RAF of the older, unpacked kind: the JPEG preview carrying the EXIF data,
//   the RAF directory with sizes and as-shot white balance, then the big-endian 16-bit mosaic.
//   The preview is always there (it carries the EXIF data); there is no separate thumbnail.
enum TRawFixtureFormat { rfDng, rfRaf };

struct TRawFixture {
  TRawFixtureFormat Format = rfDng;
  int Width = 96, Height = 64;  // sensor pixels, even
  int Orientation = 1;  // TIFF orientation: 1 upright, 3 turned 180, 6 needs 90 clockwise, 8 270
  bool WithThumbnail = true;
  int ThumbnailWidth = 32, ThumbnailHeight = 24;
  int ThumbnailSamples = 3;  // 3 for RGB, 1 for a grey thumbnail
  bool WithPreview = true;
  int PreviewWidth = 160, PreviewHeight = 120;
  QByteArray PreviewJpeg{};  // the preview's bytes as they stand, in place of the scene's JPEG
  bool WithWhiteBalance = true;
  float AsShotNeutral[3] = {0.5f, 1.0f, 0.8f};  // camera response to white: R, G, B

  // The mosaic shows a scene that is dark except for a bright top-left quarter (sensor
  // orientation), so a turn can be read from the developed pixels.
  QByteArray Build() const;
  void Write(const QString& fileName) const;
};

// Mosaic values: black level 0, white level 4095.
inline constexpr int FixtureWhiteLevel = 4095;
inline constexpr int FixtureBright = 3600;
inline constexpr int FixtureDark = 200;

// A small picture's progressive JPEG whose header declares width x height: a crafted file of a few
// hundred bytes that would make a decoder allocate for the size it declares.
QByteArray JpegDeclaring(int width, int height);
