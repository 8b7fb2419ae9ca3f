#include "photo/RawFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "photodata/ByteReaders.h"

namespace {

constexpr int ThumbnailIndexCount = 8;

// A fixed-size text field of LibRaw, without surrounding blanks and control characters.
template <std::size_t N>
QString FieldText(const char (&field)[N]) {
  return TrimText(LibRawText(field, N));
}

int RotationOfFlip(int flip) {
  switch (flip) {
    case 3:
      return 180;
    case 5:
      return 270;
    case 6:
      return 90;
    default:
      return 0;
  }
}

int ProgressCallback(void* data, enum LibRaw_progress, int, int) {
  return data && static_cast<const TRawCancelToken*>(data)->GetCancelled() ? 1 : 0;
}

// The long side of a thumbnail, 0 when it cannot be told.
int LongSide(const TRawProcessedImage& image) {
  int width = 0, height = 0;
  if (image.IsJpeg()) {
    if (!JpegSize(image.Data(), image.DataSize(), width, height)) return 0;
  } else if (image.IsBitmap()) {
    width = image.Width();
    height = image.Height();
  }
  return std::max(width, height);
}

// LibRaw gives a JPEG thumbnail without EXIF data a header of its own, dated through localtime,
// whose result the whole process shares: the thumbnail workers and the photo loader make their
// thumbnails one at a time.
libraw_processed_image_t* MakeMemThumb(const TLibRawApi& api, libraw_data_t* handle, int* code) {
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  return api.libraw_dcraw_make_mem_thumb(handle, code);
}

}  // namespace

TRawDevelopOptions TRawDevelopOptions::LinearProPhoto(bool halfSize) {
  TRawDevelopOptions options = Default();
  options.Bits = 16;
  options.Linear = true;
  options.OutputColor = 4;
  options.HalfSize = halfSize;
  return options;
}

TRawFile::TRawFile(const QString& fileName, IRawCancelToken token)
    : fApi(LibRawApi()), fToken(std::move(token)) {
  fHandle = fApi.libraw_init(0);
  if (!fHandle) throw ERawError(LIBRAW_UNSUFFICIENT_MEMORY, QStringLiteral("libraw_init failed"));
  try {
    if (fToken) fApi.libraw_set_progress_handler(fHandle, ProgressCallback, fToken.get());
    // LibRaw sizes a file it cannot open from an unset field, so a missing file could come back
    // as "too big" at random: such a file is refused here with LibRaw's input/output error.
    const QFileInfo info(fileName);
    if (!info.isFile() || !info.isReadable()) Check(LIBRAW_IO_ERROR);
    Check(fApi.libraw_open_file(fHandle, QFile::encodeName(fileName).constData()));
    ReadMetadata();
  } catch (...) {
    fApi.libraw_close(fHandle);
    fHandle = nullptr;
    throw;
  }
}

TRawFile::~TRawFile() {
  if (fHandle) fApi.libraw_close(fHandle);
}

void TRawFile::Check(int code) const {
  if (code != 0) throw ERawError(code, LibRawText(fApi.libraw_strerror(code)));
}

std::unique_ptr<TRawProcessedImage> TRawFile::TakeImage(libraw_processed_image_t* image,
                                                        int code) const {
  if (!image) Check(code != 0 ? code : LIBRAW_UNSPECIFIED_ERROR);
  return std::make_unique<TRawProcessedImage>(fApi, image);
}

void TRawFile::ReadMetadata() {
  fMetadata = TRawMetadata();
  TRawMetadata& m = fMetadata;
  const libraw_iparams_t* params = fApi.libraw_get_iparams(fHandle);
  const libraw_imgother_t* other = fApi.libraw_get_imgother(fHandle);
  const libraw_lensinfo_t* lens = fApi.libraw_get_lensinfo(fHandle);
  m.Make = FieldText(params->make);
  m.Model = FieldText(params->model);
  m.Software = FieldText(params->software);
  m.Lens = FieldText(lens->Lens);
  m.Colors = params->colors;
  m.IsXTrans = params->filters == 9;
  m.IsoSpeed = other->iso_speed;
  m.Shutter = other->shutter;
  m.Aperture = other->aperture;
  m.FocalLength = other->focal_len;
  if (other->timestamp > 0)
    m.Taken = QDateTime::fromSecsSinceEpoch(qint64(other->timestamp), Qt::UTC);
  m.Width = fApi.libraw_get_iwidth(fHandle);
  m.Height = fApi.libraw_get_iheight(fHandle);
  m.RawWidth = fApi.libraw_get_raw_width(fHandle);
  m.RawHeight = fApi.libraw_get_raw_height(fHandle);

  for (int i = 0; i < 4; ++i) {
    m.CamMul[i] = fApi.libraw_get_cam_mul(fHandle, i);
    m.PreMul[i] = fApi.libraw_get_pre_mul(fHandle, i);
  }
  if (m.CamMul[3] <= 0) m.CamMul[3] = m.CamMul[1];
  if (m.PreMul[3] <= 0) m.PreMul[3] = m.PreMul[1];
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      m.RgbCam[row * 3 + col] = fApi.libraw_get_rgb_cam(fHandle, row, col);
  m.HasWhiteBalance =
      m.CamMul[0] > 0 && m.CamMul[1] > 0 && m.CamMul[2] > 0 && m.PreMul[0] > 0 && m.PreMul[1] > 0 &&
      m.PreMul[2] > 0 &&
      std::fabs(m.RgbCam[0]) + std::fabs(m.RgbCam[4]) + std::fabs(m.RgbCam[8]) > 0.1f;

  libraw_decoder_info_t decoder{};
  if (fApi.libraw_get_decoder_info(fHandle, &decoder) == 0 && decoder.decoder_name)
    m.DecoderName = LibRawText(decoder.decoder_name);

  // The flip code is trusted only when the sizes around it agree with the getters, which guards
  // against a library whose handle is laid out differently from our headers.
  const libraw_image_sizes_t& sizes = fHandle->sizes;
  if (sizes.iwidth == m.Width && sizes.iheight == m.Height && sizes.raw_width == m.RawWidth &&
      sizes.raw_height == m.RawHeight)
    m.Rotation = RotationOfFlip(sizes.flip);
}

std::unique_ptr<TRawProcessedImage> TRawFile::ExtractPreview() {
  Check(fApi.libraw_unpack_thumb(fHandle));
  int code = 0;
  libraw_processed_image_t* image = MakeMemThumb(fApi, fHandle, &code);
  return TakeImage(image, code);
}

std::unique_ptr<TRawProcessedImage> TRawFile::ExtractThumbnail(int minSide) {
  std::unique_ptr<TRawProcessedImage> best;
  int bestSide = -1;
  for (int index = 0; index < ThumbnailIndexCount; ++index) {
    if (fToken && fToken->GetCancelled())
      throw ERawError(ERawError::RawCancelledCode, QStringLiteral("Cancelled"));
    int unpacked = fApi.libraw_unpack_thumb_ex(fHandle, index);
    // After ExtractPreview LibRaw refuses the next thumbnail as out of order (and then forgets
    // it), which would lose thumbnail 0: that index is asked once more.
    if (unpacked == LIBRAW_OUT_OF_ORDER_CALL)
      unpacked = fApi.libraw_unpack_thumb_ex(fHandle, index);
    if (unpacked == LIBRAW_REQUEST_FOR_NONEXISTENT_THUMBNAIL) break;
    if (unpacked != 0) continue;
    int code = 0;
    libraw_processed_image_t* raw = MakeMemThumb(fApi, fHandle, &code);
    if (!raw) continue;
    std::unique_ptr<TRawProcessedImage> image;
    try {
      image = std::make_unique<TRawProcessedImage>(fApi, raw);
    } catch (const ERawError&) {
      continue;  // a damaged thumbnail is skipped like a missing one
    }
    const int side = LongSide(*image);
    if (side >= minSide) return image;
    // Strictly larger, so the earlier of two equal thumbnails stays.
    if (side > bestSide) {
      best = std::move(image);
      bestSide = side;
    }
  }
  if (!best) Check(LIBRAW_NO_THUMBNAIL);
  return best;
}

std::unique_ptr<TRawProcessedImage> TRawFile::Develop(const TRawDevelopOptions& options) {
  if (!fUnpacked) {
    Check(fApi.libraw_unpack(fHandle));
    fUnpacked = true;
  }
  fApi.libraw_set_demosaic(fHandle, options.Demosaic);
  fApi.libraw_set_output_color(fHandle, options.OutputColor);
  fApi.libraw_set_output_bps(fHandle, options.Bits == 8 ? 8 : 16);
  if (options.Linear) {
    fApi.libraw_set_gamma(fHandle, 0, 1.0f);
    fApi.libraw_set_gamma(fHandle, 1, 1.0f);
  } else {
    fApi.libraw_set_gamma(fHandle, 0, 0.41666666f);  // 1/2.4, the sRGB power
    fApi.libraw_set_gamma(fHandle, 1, 12.92f);
  }
  fApi.libraw_set_no_auto_bright(fHandle, 1);
  if (fApi.ParamsOffset >= 0) {
    constexpr std::size_t halfFromMuls =
        offsetof(libraw_output_params_t, half_size) - offsetof(libraw_output_params_t, user_mul);
    const int half = options.HalfSize ? 1 : 0;
    std::memcpy(reinterpret_cast<char*>(fHandle) + fApi.ParamsOffset + halfFromMuls, &half,
                sizeof half);
  }
  if (options.UseCameraWB && fApi.libraw_get_cam_mul(fHandle, 0) > 0) {
    for (int i = 0; i < 4; ++i) {
      float mul = fApi.libraw_get_cam_mul(fHandle, i);
      if (mul <= 0) mul = fApi.libraw_get_cam_mul(fHandle, 1);
      fApi.libraw_set_user_mul(fHandle, i, mul);
    }
  }
  Check(fApi.libraw_dcraw_process(fHandle));
  int code = 0;
  libraw_processed_image_t* image = fApi.libraw_dcraw_make_mem_image(fHandle, &code);
  return TakeImage(image, code);
}
