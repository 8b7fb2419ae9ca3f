#include "photo/EditedPicture.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/GeometrySettings.h"
#include "engine/MaskedLook.h"
#include "engine/ParallelRows.h"
#include "photo/GpuRenderer.h"
#include "photo/ViewRender.h"

namespace {

// Entry i: the linear value of the sRGB code i, computed in double and stored single.
const std::array<float, 256> DecodeTable = [] {
  std::array<float, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const double c = i / 255.0;
    table[size_t(i)] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return table;
}();

inline quint16 ToSample(float v) {
  return quint16(std::clamp(std::nearbyint(double(v) * 65535), 0.0, 65535.0));
}

}  // namespace

ILinearImage LinearFromBgra(const quint8* bgra, int pitch, int width, int height, int rotation,
                            int nativeWidth, int nativeHeight) {
  if (!bgra || width < 2 || height < 2) return nullptr;
  const int turn = ((rotation % 360) + 360) % 360;
  const bool sideways = turn == 90 || turn == 270;
  const int outW = sideways ? height : width;
  const int outH = sideways ? width : height;
  if (nativeWidth < 1 || nativeHeight < 1) {
    nativeWidth = outW;
    nativeHeight = outH;
  }
  std::shared_ptr<TLinearImage> image = TLinearImage::Create(outW, outH, nativeWidth, nativeHeight);

  // Source address of output pixel (x, y) = origin + x * stepX + y * stepY, in bytes.
  const qint64 px = 4, row = pitch;
  qint64 origin = 0, stepX = px, stepY = row;
  switch (turn) {
    case 90:
      origin = (height - 1) * row, stepX = -row, stepY = px;
      break;
    case 180:
      origin = (height - 1) * row + (width - 1) * px, stepX = -px, stepY = -row;
      break;
    case 270:
      origin = (width - 1) * px, stepX = row, stepY = -px;
      break;
    default:
      break;
  }
  const TMatrix3f m = ToSingle(SrgbToProPhoto);
  quint16* const out = image->Pixels();
  const auto rows = [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const quint8* in = bgra + origin + y * stepY;
      quint16* o = out + qint64(y) * outW * 3;
      for (int x = 0; x < outW; ++x, in += stepX, o += 3) {
        const double r = DecodeTable[in[2]], g = DecodeTable[in[1]], b = DecodeTable[in[0]];
        for (int k = 0; k < 3; ++k)
          o[k] = ToSample(float(double(m[k][0]) * r + double(m[k][1]) * g + double(m[k][2]) * b));
      }
    }
  };
  if (qint64(outW) * outH < LinearFromBgraParallelPixels)
    rows(0, outH);
  else
    ParallelForRows(outH, rows);
  return image;
}

bool RenderEditedPicture(const ILinearImage& linear, const IEditState& state,
                         const TWhiteBalanceInfo& whiteBalance, int maxSide, QByteArray& bytes,
                         int& width, int& height, TGpuRenderer* gpu, bool* gpuDrew) {
  bytes.clear();
  width = height = 0;
  if (gpuDrew) *gpuDrew = false;
  if (!linear || !state || maxSide < 8) return false;
  const int nativeW = linear->NativeWidth(), nativeH = linear->NativeHeight();
  if (nativeW <= 0 || nativeH <= 0) return false;

  const IGeometry geometry =
      CreateGeometry(nativeW, nativeH, GeometrySettingsFromState(state, {}), false);
  const int outW = geometry ? geometry->OutputWidth() : nativeW;
  const int outH = geometry ? geometry->OutputHeight() : nativeH;
  const double zoom = double(maxSide) / std::max(outW, outH);
  const int w = std::max(1, int(std::nearbyint(outW * zoom)));
  const int h = std::max(1, int(std::nearbyint(outH * zoom)));
  const IDevelopLook look = CreateLookWithMasks(state, {}, nativeW, nativeH, whiteBalance);

  bytes.resize(qsizetype(w) * h * 4);
  auto* dest = reinterpret_cast<quint8*>(bytes.data());
  width = w;
  height = h;
  if (gpu && gpu->Ready() &&
      gpu->Render(linear, zoom, 0, 0, dest, w * 4, w, h, EditedPictureBack, look, geometry,
                  nullptr)) {
    if (gpuDrew) *gpuDrew = true;
    return true;
  }
  RenderLinearView(linear, zoom, 0, 0, dest, w * 4, w, h, EditedPictureBack, look, geometry);
  return true;
}
