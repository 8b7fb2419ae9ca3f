#include "engine/DetailFilters.h"

#include <algorithm>
#include <cmath>

#include "core/KelvoError.h"
#include "engine/ParallelRows.h"
#include "engine/PlaneFilters.h"

namespace {

struct TDetailField {
  double TDetailSettings::*Field;
  const char* Key;
  double Min, Max, Default;
  const char* Section;
};

const TDetailField DetailFields[] = {
    {&TDetailSettings::SharpAmount, "g.sharpAmount", 0, 150, 0, "sharpen"},
    {&TDetailSettings::SharpRadius, "g.sharpRadius", 0.5, 3, 1, "sharpen"},
    {&TDetailSettings::SharpMasking, "g.sharpMasking", 0, 100, 0, "sharpen"},
    {&TDetailSettings::NoiseLum, "g.noiseLum", 0, 100, 0, "noise"},
    {&TDetailSettings::NoiseColor, "g.noiseColor", 0, 100, 0, "noise"},
    {&TDetailSettings::Texture, "g.texture", -100, 100, 0, "presence"},
    {&TDetailSettings::Clarity, "g.clarity", -100, 100, 0, "presence"},
    {&TDetailSettings::Dehaze, "g.dehaze", -100, 100, 0, "presence"},
};

// Haze level: dehaze moves values away from it, adding haze moves them towards it.
constexpr float HazeLevel = 240;

uchar ToByte(float v) {
  return uchar(std::clamp(std::nearbyint(v), 0.0f, 255.0f));
}

// The whole picture must lie inside the buffer with rows that do not overlap.
void CheckLayout(const uchar* buffer, qint64 bufferBytes, int pitch, int width, int height) {
  if (!buffer || width <= 0 || height <= 0) return;
  const bool valid = pitch >= 0 && qint64(pitch) >= qint64(width) * 4 && bufferBytes >= 0 &&
                     qint64(pitch) * (height - 1) + qint64(width) * 4 <= bufferBytes;
  if (!valid) throw EKelvoError(QStringLiteral("Picture layout does not fit its buffer"));
}

void DehazeUnchecked(uchar* buffer, int pitch, int width, int height, double amount) {
  const size_t count = size_t(width) * size_t(height);
  TPlane dark(count);
  ParallelForRows(height, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const uchar* p = buffer + qint64(y) * pitch;
      for (int x = 0; x < width; ++x, p += 4)
        dark[size_t(y) * width + x] = float(std::min({p[0], p[1], p[2]}));
    }
  });
  TPlane veil;
  BlurLarge(dark, veil, width, height, std::max(8.0, 0.03 * width));
  const float strength = float(std::abs(amount) / 100);
  ParallelForRows(height, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      uchar* p = buffer + qint64(y) * pitch;
      for (int x = 0; x < width; ++x, p += 4) {
        if (amount > 0) {
          const float t =
              std::clamp(1 - 0.5f * strength * veil[size_t(y) * width + x] / 240, 0.4f, 1.0f);
          for (int c = 0; c < 3; ++c)
            p[c] = ToByte((float(p[c]) - HazeLevel) / t + HazeLevel);
        } else {
          const float h = 0.5f * strength;
          for (int c = 0; c < 3; ++c)
            p[c] = ToByte(float(p[c]) * (1 - h) + HazeLevel * h);
        }
      }
    }
  });
}

// Y += clamp(change(i), -limit, limit) for every pixel, rows in parallel.
template <class TChange>
void AdjustLuma(TPlane& luma, int width, int height, float limit, TChange change) {
  ParallelForRows(height, [&](int first, int end) {
    for (size_t i = size_t(first) * width; i < size_t(end) * width; ++i)
      luma[i] += std::clamp(change(i), -limit, limit);
  });
}

}  // namespace

TDetailSettings DefaultDetailSettings() {
  return TDetailSettings{0, 1, 0, 0, 0, 0, 0, 0};
}

bool DetailIsDefault(const TDetailSettings& s) {
  return s.SharpAmount <= 0 && s.NoiseLum <= 0 && s.NoiseColor <= 0 && s.Texture == 0 &&
         s.Clarity == 0 && s.Dehaze == 0 && !std::isnan(s.SharpRadius) &&
         !std::isnan(s.SharpMasking);
}

bool SameDetail(const TDetailSettings& a, const TDetailSettings& b) {
  for (const TDetailField& f : DetailFields)
    if (!(a.*f.Field == b.*f.Field)) return false;
  return true;
}

TDetailSettings DetailSettingsFromState(const IEditState& state, const QStringList& disabled) {
  TDetailSettings settings = DefaultDetailSettings();
  if (!state) return settings;
  for (const TDetailField& f : DetailFields) {
    if (disabled.contains(QLatin1String(f.Section), Qt::CaseSensitive)) continue;
    settings.*f.Field = std::clamp(state->Num(QLatin1String(f.Key), f.Default), f.Min, f.Max);
  }
  return settings;
}

void Dehaze(uchar* buffer, qint64 bufferBytes, int pitch, int width, int height, double amount) {
  CheckLayout(buffer, bufferBytes, pitch, width, height);
  if (!buffer || width < 3 || height < 3 || !(amount != 0) || std::isnan(amount)) return;
  DehazeUnchecked(buffer, pitch, width, height, std::clamp(amount, -100.0, 100.0));
}

void ApplyDetail(uchar* buffer, qint64 bufferBytes, int pitch, int width, int height,
                 const TDetailSettings& s, double zoom) {
  CheckLayout(buffer, bufferBytes, pitch, width, height);
  if (!buffer || width < 3 || height < 3 || DetailIsDefault(s)) return;

  const bool lumNoise = s.NoiseLum > 0 && zoom >= 0.4;
  const bool colorNoise = s.NoiseColor > 0;
  const bool sharpen = s.SharpAmount > 0;
  const bool texture = s.Texture != 0;
  const bool clarity = s.Clarity != 0;
  if (s.Dehaze != 0) DehazeUnchecked(buffer, pitch, width, height, s.Dehaze);
  if (!lumNoise && !colorNoise && !sharpen && !texture && !clarity) return;

  const size_t count = size_t(width) * size_t(height);
  TPlane luma(count), cb(count), cr(count);
  ParallelForRows(height, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const uchar* p = buffer + qint64(y) * pitch;
      for (int x = 0; x < width; ++x, p += 4) {
        const size_t i = size_t(y) * width + x;
        const float b = p[0], g = p[1], r = p[2];
        luma[i] = 0.299f * r + 0.587f * g + 0.114f * b;
        cb[i] = b - luma[i];
        cr[i] = r - luma[i];
      }
    }
  });

  if (colorNoise) {
    const double sigma = std::clamp(zoom, 0.5, 1.5) * (s.NoiseColor * 4 / 100 + 1) * 0.7;
    Blur(cb, cb, width, height, sigma);
    Blur(cr, cr, width, height, sigma);
  }
  if (lumNoise)
    Bilateral(luma, luma, width, height, s.NoiseLum > 60 ? 3 : 2,
              s.NoiseLum * 30 / 100 + 4);
  TPlane blur;
  if (texture) {
    Blur(luma, blur, width, height, std::clamp(zoom * 3, 0.8, 14.0));
    const float k = float(s.Texture / 100 * 1.2);
    AdjustLuma(luma, width, height, 60, [&](size_t i) { return k * (luma[i] - blur[i]); });
  }
  if (clarity) {
    BlurLarge(luma, blur, width, height, std::clamp(zoom * 30, 4.0, 120.0));
    const float k = float(s.Clarity / 100);
    AdjustLuma(luma, width, height, 60, [&](size_t i) {
      const float m = (luma[i] - 128) / 128;
      return k * (luma[i] - blur[i]) * std::max(0.0f, 1 - m * m);
    });
  }
  if (sharpen) {
    Blur(luma, blur, width, height, std::clamp(s.SharpRadius * zoom, 0.5, 9.0));
    const float amount = float(s.SharpAmount / 100);
    const float masking = float(s.SharpMasking / 100 * 14);
    AdjustLuma(luma, width, height, 80, [&](size_t i) {
      const float d = luma[i] - blur[i];
      float edge = 1;
      if (masking > 0) {
        const float ad = std::abs(d);
        if (ad <= 0.5f * masking) {
          edge = 0;
        } else if (ad < 1.5f * masking) {
          const float t = (ad - 0.5f * masking) / masking;
          edge = t * t * (3 - 2 * t);
        }
      }
      return amount * d * edge;
    });
  }

  ParallelForRows(height, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      uchar* p = buffer + qint64(y) * pitch;
      for (int x = 0; x < width; ++x, p += 4) {
        const size_t i = size_t(y) * width + x;
        const float b = luma[i] + cb[i];
        const float r = luma[i] + cr[i];
        const float g = (luma[i] - 0.299f * r - 0.114f * b) / 0.587f;
        p[0] = ToByte(b);
        p[1] = ToByte(g);
        p[2] = ToByte(r);
      }
    }
  });
}
