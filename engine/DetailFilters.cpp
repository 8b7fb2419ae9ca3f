#include "engine/DetailFilters.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/KelvoError.h"
#include "engine/ParallelRows.h"
#include "engine/PlaneFilters.h"
#include "engine/PlaneRows.h"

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

// The whole picture must lie inside the buffer with rows that do not overlap.
void CheckLayout(const uchar* buffer, qint64 bufferBytes, int pitch, int width, int height) {
  if (!buffer || width <= 0 || height <= 0) return;
  const bool valid = pitch >= 0 && qint64(pitch) >= qint64(width) * 4 && bufferBytes >= 0 &&
                     qint64(pitch) * (height - 1) + qint64(width) * 4 <= bufferBytes;
  if (!valid) throw EKelvoError(QStringLiteral("Picture layout does not fit its buffer"));
}

uchar* RowOf(uchar* buffer, int pitch, int y) {
  return buffer + qint64(y) * pitch;
}

// Dark channel, veil and the formula in one pass over the rows: the veil is made a row at a time
// from the reduced blur, never as a whole plane. Adding haze needs no veil.
void DehazeUnchecked(uchar* buffer, int pitch, int width, int height, double amount) {
  const float strength = float(std::abs(amount) / 100);
  const bool remove = amount > 0;
  TPlane temp;
  std::optional<TRowBlur> veil;
  if (remove) {
    veil.emplace(std::max(8.0, 0.03 * width), true, width, height, temp);
    veil->Build([&](int y, float* out) { DarkRow(RowOf(buffer, pitch, y), out, width); });
  }
  ParallelForRows(height, [&](int first, int end) {
    std::optional<TRowBlur::TRows> rows;
    std::vector<float> veilRow(static_cast<size_t>(width));
    if (veil) rows.emplace(*veil);
    for (int y = first; y < end; ++y) {
      if (rows) rows->Row(y, veilRow.data());
      DehazeRow(RowOf(buffer, pitch, y), veilRow.data(), strength, remove, width);
    }
  });
}

// The pass after dehaze, with as few whole planes as the steps allow. The luminance lives in the
// bytes (made from them whenever read) until a step that is not the last must keep its result;
// each step's blur hands out its rows as the step uses them; the last step writes its rows
// straight back into the bytes; colour differences are kept only when colour noise changes them.
class TDetailPass {
 public:
  TDetailPass(uchar* buffer, int pitch, int width, int height)
      : fBuffer(buffer), fPitch(pitch), fWidth(width), fHeight(height) {}

  // Cb and Cr each replaced by its blur, made from the bytes a row at a time; with no luminance
  // step after it, the Cr rows go straight into the bytes (from a whole horizontal pass, as the
  // bytes then change under the rows being made).
  void ColourNoise(double sigma, bool last) {
    const size_t count = size_t(fWidth) * size_t(fHeight);
    for (const int channel : {0, 2}) {
      const TRowSource chroma = [&](int y, float* out) {
        ChromaRow(Bytes(y), channel, out, fWidth);
      };
      const bool toBytes = last && channel == 2;
      TRowBlur blur(sigma, false, fWidth, fHeight, fTemp);
      blur.Build(chroma, !toBytes);
      TPlane& plane = channel == 0 ? fCb : fCr;
      if (!toBytes) plane.resize(count);
      ParallelForRows(fHeight, [&](int first, int end) {
        TRowBlur::TRows rows(blur);
        std::vector<float> cr(toBytes ? size_t(fWidth) : 0), luma(cr.size());
        for (int y = first; y < end; ++y) {
          if (!toBytes) {
            rows.Row(y, Row(plane, y));
            continue;
          }
          rows.Row(y, cr.data());
          LumaRow(Bytes(y), luma.data(), fWidth);
          RecombineRow(luma.data(), Row(fCb, y), cr.data(), Bytes(y), fWidth);
        }
      });
    }
    fChroma = true;
  }

  // The luminance replaced by its bilateral filter.
  void LumaNoise(int radius, double rangeSigma, bool last) {
    BilateralRows(LumaSource(), fLuma, fWidth, fHeight, radius, rangeSigma);
    fLumaKept = true;
    if (last)
      ParallelForRows(fHeight, [&](int first, int end) {
        for (int y = first; y < end; ++y)
          RecombineRow(Row(fLuma, y), Cb(y), Cr(y), Bytes(y), fWidth);
      });
  }

  // luma += change(luma row, blur row) with the blur of the current luminance.
  template <typename TAdjust>
  void BlurStep(double sigma, bool wide, bool last, const TAdjust& adjust) {
    const bool keep = !last;
    // Rows made as they are needed, with no whole horizontal pass, whenever the step writes
    // elsewhere than it reads: from the bytes into the kept luminance, or the other way.
    const TRowSource source = LumaSource();
    TRowBlur blur(sigma, wide, fWidth, fHeight, fTemp);
    blur.Build(source, fLumaKept != keep);
    if (keep) fLuma.resize(size_t(fWidth) * size_t(fHeight));
    ParallelForRows(fHeight, [&](int first, int end) {
      TRowBlur::TRows rows(blur);
      std::vector<float> blurred(static_cast<size_t>(fWidth)), own(keep ? 0 : size_t(fWidth));
      for (int y = first; y < end; ++y) {
        rows.Row(y, blurred.data());
        // The last step leaves the kept luminance as it is: other threads may still read it.
        float* luma = keep ? Row(fLuma, y) : own.data();
        if (!fLumaKept)
          LumaRow(Bytes(y), luma, fWidth);
        else if (!keep)
          std::copy_n(Row(fLuma, y), fWidth, luma);
        adjust(luma, blurred.data());
        if (last) RecombineRow(luma, Cb(y), Cr(y), Bytes(y), fWidth);
      }
    });
    fLumaKept = keep;
  }

 private:
  uchar* Bytes(int y) const { return RowOf(fBuffer, fPitch, y); }
  float* Row(TPlane& plane, int y) const { return plane.data() + size_t(y) * fWidth; }
  const float* Cb(int y) { return fChroma ? Row(fCb, y) : nullptr; }
  const float* Cr(int y) { return fChroma ? Row(fCr, y) : nullptr; }
  TRowSource LumaSource() {
    if (fLumaKept) return PlaneRowSource(fLuma, fWidth);
    return [this](int y, float* out) { LumaRow(Bytes(y), out, fWidth); };
  }

  uchar* fBuffer;
  int fPitch, fWidth, fHeight;
  TPlane fLuma, fCb, fCr, fTemp;
  bool fLumaKept = false;  // fLuma holds the luminance, else the bytes give it
  bool fChroma = false;    // fCb and fCr hold the colour differences
};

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

  // Only the last of the luminance steps writes the bytes.
  const int lastStep = sharpen ? 4 : clarity ? 3 : texture ? 2 : lumNoise ? 1 : 0;
  TDetailPass pass(buffer, pitch, width, height);
  if (colorNoise)
    pass.ColourNoise(std::clamp(zoom, 0.5, 1.5) * (s.NoiseColor * 4 / 100 + 1) * 0.7,
                     lastStep == 0);
  if (lumNoise) pass.LumaNoise(s.NoiseLum > 60 ? 3 : 2, s.NoiseLum * 30 / 100 + 4, lastStep == 1);
  if (texture) {
    const float k = float(s.Texture / 100 * 1.2);
    pass.BlurStep(std::clamp(zoom * 3, 0.8, 14.0), false, lastStep == 2,
                  [&](float* luma, const float* blur) { TextureRow(luma, blur, k, width); });
  }
  if (clarity) {
    const float k = float(s.Clarity / 100);
    pass.BlurStep(std::clamp(zoom * 30, 4.0, 120.0), true, lastStep == 3,
                  [&](float* luma, const float* blur) { ClarityRow(luma, blur, k, width); });
  }
  if (sharpen) {
    const float amount = float(s.SharpAmount / 100);
    const float masking = float(s.SharpMasking / 100 * 14);
    pass.BlurStep(
        std::clamp(s.SharpRadius * zoom, 0.5, 9.0), false, lastStep == 4,
        [&](float* luma, const float* blur) { SharpenRow(luma, blur, amount, masking, width); });
  }
}
