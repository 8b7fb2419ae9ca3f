/*
 * Runs pixels through the global look, then through each mask in list order, then through red-eye
 * removal, and builds such a look from an edit state. The values masks select by are taken before
 * the global look overwrites the pixel, while each local look works on what the global look and
 * the earlier masks left. ProcessAt does this for one pixel, ProcessRow for blocks of a row, and
 * the two must keep the same order of steps. GpuDescribe lists the same stages for the card and
 * gives up as soon as one cannot be described.
 */
#include "engine/MaskedLook.h"

#include <algorithm>

#include "engine/ColorGrade.h"
#include "engine/DevelopTypes.h"
#include "engine/LookRowsAvx2.h"
#include "engine/MasksJson.h"

namespace {

// Below this a mask leaves the pixel alone; compared in single precision, as on the card.
constexpr float MinStrength = 0.001f;
// The shown mask's tint at full strength: white becomes (1, 0.6, 0.6), black (0.4, 0, 0).
constexpr float ShowTint = 0.4f;

// Null for an empty look and for one that does not implement TGpuLook; GpuDescribe answers false
// on null.
const TGpuLook* GpuLookOf(const IDevelopLook& look) {
  return dynamic_cast<const TGpuLook*>(look.get());
}

// What luminosity parts select by: the perceptual lightness of the luminance, none below 0.
inline float Lightness(const TLumTables& tables, float r, float g, float b) {
  return EncodeLum(tables, std::max(0.0f, float(LumR) * r + float(LumG) * g + float(LumB) * b));
}

// The pixel moved towards its local look's result by the mask's strength s.
inline void Blend(float s, float lr, float lg, float lb, float& r, float& g, float& b) {
  // With s = 0.25, a channel at 0.4 whose local result is 0.8 ends at 0.5.
  r += (lr - r) * s;
  g += (lg - g) * s;
  b += (lb - b) * s;
}

// The shown mask's red tint.
inline void Tint(float s, float& r, float& g, float& b) {
  // At strength 0.5, t is 0.2: white becomes (1, 0.8, 0.8) and black (0.2, 0, 0).
  const float t = ShowTint * s;
  r += (1 - r) * t;
  g *= 1 - t;
  b *= 1 - t;
}

}  // namespace

TMaskedLook::TMaskedLook(IDevelopLook global, std::vector<TMaskPart> parts, IRedEyeStage redEye)
    : fGlobal(std::move(global)), fParts(std::move(parts)), fRedEye(std::move(redEye)) {
  // One mask that needs a selector is enough to have it measured, once per pixel for all masks.
  for (const TMaskPart& part : fParts) {
    fNeedsLum = fNeedsLum || part.Evaluator.NeedsLum();
    fNeedsColor = fNeedsColor || part.Evaluator.NeedsColor();
  }
}

void TMaskedLook::Process(float& r, float& g, float& b) const {
  if (fGlobal) fGlobal->Process(r, g, b);
}

void TMaskedLook::Selectors(float r, float g, float b, float& lum, float& hue, float& sat) const {
  // Neutral values for selectors no mask asks for; ProcessRow fills its blocks with the same ones.
  lum = 0.5f, hue = 0, sat = 0;
  if (fNeedsLum) lum = Lightness(LumTables(), r, g, b);
  if (fNeedsColor) {
    double h, s;
    PixelHueSat(r, g, b, h, s);
    hue = float(h);
    sat = float(s);
  }
}

void TMaskedLook::ProcessAt(float x, float y, float& r, float& g, float& b, float viewZoom) const {
  float lum, hue, sat;
  // Has to precede the global look, which changes r, g and b in place.
  Selectors(r, g, b, lum, hue, sat);
  if (fGlobal) fGlobal->ProcessAt(x, y, r, g, b, viewZoom);
  for (const TMaskPart& part : fParts) {
    const float s = part.Evaluator.ValuePixel(x, y, lum, hue, sat);
    if (s <= MinStrength) continue;
    if (part.Look) {
      // The local look gets a copy because Blend needs the pixel from before it as well.
      float lr = r, lg = g, lb = b;
      part.Look->ProcessAt(x, y, lr, lg, lb, viewZoom);
      Blend(s, lr, lg, lb, r, g, b);
    }
    // The tint goes over the blended pixel, so later masks in the list work on the tinted colour.
    if (part.Show) Tint(s, r, g, b);
  }
  if (fRedEye) fRedEye->ProcessAt(x, y, r, g, b);
}

void TMaskedLook::ProcessRow(const float* x, const float* y, float* r, float* g, float* b,
                             int count, float viewZoom) const {
  // Blocks on the stack keep the row free of allocation whatever its length.
  constexpr int block = 256;
  float lum[block], hue[block], sat[block], value[block], strength[block];
  float px[block], py[block], lr[block], lg[block], lb[block];
  int reached[block];
  const bool avx2 = LookRowsAvx2();
  const TLumTables& tables = LumTables();
  // A row of 600 pixels runs as blocks of 256, 256 and 88.
  for (int first = 0; first < count; first += block) {
    const int n = std::min(block, count - first);
    const float *bx = x + first, *by = y + first;
    float *br = r + first, *bg = g + first, *bb = b + first;
    if (fNeedsLum) {
      // The row kernel returns how many pixels it did, and the plain loop goes on from there.
      for (int k = avx2 ? LightnessRowAvx2(tables, br, bg, bb, lum, n) : 0; k < n; ++k)
        lum[k] = Lightness(tables, br[k], bg[k], bb[k]);
    } else {
      std::fill(lum, lum + n, 0.5f);
    }
    if (fNeedsColor) {
      for (int k = 0; k < n; ++k) {
        double h, s;
        PixelHueSat(br[k], bg[k], bb[k], h, s);
        hue[k] = float(h);
        sat[k] = float(s);
      }
    } else {
      std::fill(hue, hue + n, 0.0f);
      std::fill(sat, sat + n, 0.0f);
    }
    // Works in place on the caller's row, so lum, hue and sat must be complete by now.
    if (fGlobal) fGlobal->ProcessRow(bx, by, br, bg, bb, n, viewZoom);
    for (const TMaskPart& part : fParts) {
      part.Evaluator.ValueRow(bx, by, lum, hue, sat, value, n);
      // The pixels this mask reaches, gathered so that its look runs on them alone.
      int m = 0;
      // Packs the reached pixels to the front and remembers where they came from: if only pixels 3
      // and 7 are reached, they become entries 0 and 1, with reached holding 3 and 7.
      for (int k = 0; k < n; ++k) {
        const float s = value[k];
        if (s <= MinStrength) continue;
        strength[m] = s;
        reached[m] = k;
        px[m] = bx[k], py[m] = by[k];
        lr[m] = br[k], lg[m] = bg[k], lb[m] = bb[k];
        ++m;
      }
      // m is 0 when the mask misses the block, so a look's ProcessRow has to cope with an empty
      // row.
      if (part.Look) part.Look->ProcessRow(px, py, lr, lg, lb, m, viewZoom);
      // Puts the results back at their own places. br, bg and bb still hold the pixel from before
      // this mask, which Blend needs.
      for (int i = 0; i < m; ++i) {
        const int k = reached[i];
        if (part.Look) Blend(strength[i], lr[i], lg[i], lb[i], br[k], bg[k], bb[k]);
        if (part.Show) Tint(strength[i], br[k], bg[k], bb[k]);
      }
    }
    if (fRedEye)
      for (int k = 0; k < n; ++k)
        fRedEye->ProcessAt(bx[k], by[k], br[k], bg[k], bb[k]);
  }
}

bool TMaskedLook::GpuDescribe(TGpuLookDesc& desc) const {
  GpuClearDesc(desc);
  if (fGlobal) {
    const TGpuLook* gpu = GpuLookOf(fGlobal);
    int index;
    // After a false, desc may already hold some of the looks and must not be used for rendering.
    if (!gpu || !gpu->GpuAddLook(desc, index)) return false;
    desc.GlobalLook = index;
  }
  for (const TMaskPart& part : fParts) {
    int index = -1;
    if (part.Look) {
      const TGpuLook* gpu = GpuLookOf(part.Look);
      if (!gpu || !gpu->GpuAddLook(desc, index)) return false;
    }
    if (!part.Evaluator.GpuDescribe(desc, index, part.Show)) return false;
  }
  if (fRedEye) {
    // The spots go behind whatever the looks have already put into Luts. The offset is therefore
    // taken before they are appended, and their number follows from how much Luts grew.
    desc.RedEyeOffset = int32_t(desc.Luts.size());
    fRedEye->GpuData(desc.Luts);
    desc.RedEyeCount = int32_t((desc.Luts.size() - size_t(desc.RedEyeOffset)) / GpuRedEyeFloats);
  }
  return true;
}

bool TMaskedLook::GpuAddLook(TGpuLookDesc&, int& index) const {
  index = -1;
  return false;
}

IDevelopLook CreateLookWithMasks(const IEditState& state, const QStringList& disabled,
                                 int nativeWidth, int nativeHeight, const TWhiteBalanceInfo& shot,
                                 int shownMaskId) {
  IDevelopLook global = CreateLook(LookSettingsFromState(state, "g", disabled, shot));
  // Without a state or a native size, masks and red eye are left out and the global look is
  // returned alone.
  const bool sized = state && nativeWidth > 0 && nativeHeight > 0;
  IRedEyeStage redEye;
  if (sized && !disabled.contains(RedEyeKey))
    redEye =
        CreateRedEyeStage(RedEyeFromJson(state->Text(RedEyeKey, {})), nativeWidth, nativeHeight);
  std::vector<TMaskedLook::TMaskPart> parts;
  if (sized) {
    for (const TMask& mask : MasksFromJson(state->Text(MasksKey, {}))) {
      const QString target = MaskTargetKey(mask.Id);
      IDevelopLook local = CreateLookFromState(state, target, disabled);
      const bool shown = mask.Id == shownMaskId;
      // A mask without local settings changes nothing unless it is shown, and one without
      // components selects nothing, so neither costs time while rendering.
      if ((!local && !shown) || mask.Components.empty()) continue;
      // The target, which contains the mask's id, also serves as the brush cache key, keeping the
      // maps of different masks apart.
      parts.push_back(
          {TMaskEvaluator(mask, nativeWidth, nativeHeight, target), std::move(local), shown});
    }
  }
  if (parts.empty() && !redEye) return global;
  return std::make_shared<const TMaskedLook>(std::move(global), std::move(parts),
                                             std::move(redEye));
}
