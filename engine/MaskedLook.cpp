#include "engine/MaskedLook.h"

#include <algorithm>

#include "engine/ColorGrade.h"
#include "engine/DevelopTypes.h"
#include "engine/MasksJson.h"

namespace {

// Below this a mask leaves the pixel alone; compared in single precision, as on the card.
constexpr float MinStrength = 0.001f;
// The shown mask's tint at full strength: white becomes (1, 0.6, 0.6), black (0.4, 0, 0).
constexpr float ShowTint = 0.4f;

const TGpuLook* GpuLookOf(const IDevelopLook& look) {
  return dynamic_cast<const TGpuLook*>(look.get());
}

}  // namespace

TMaskedLook::TMaskedLook(IDevelopLook global, std::vector<TMaskPart> parts, IRedEyeStage redEye)
    : fGlobal(std::move(global)), fParts(std::move(parts)), fRedEye(std::move(redEye)) {
  for (const TMaskPart& part : fParts) {
    fNeedsLum = fNeedsLum || part.Evaluator.NeedsLum();
    fNeedsColor = fNeedsColor || part.Evaluator.NeedsColor();
  }
}

void TMaskedLook::Process(float& r, float& g, float& b) const {
  if (fGlobal) fGlobal->Process(r, g, b);
}

void TMaskedLook::ProcessAt(float x, float y, float& r, float& g, float& b, float viewZoom) const {
  float lum = 0.5f, hue = 0, sat = 0;
  if (fNeedsLum)
    lum = EncodeLum(std::max(0.0f, float(LumR) * r + float(LumG) * g + float(LumB) * b));
  if (fNeedsColor) {
    double h, s;
    PixelHueSat(r, g, b, h, s);
    hue = float(h);
    sat = float(s);
  }
  if (fGlobal) fGlobal->ProcessAt(x, y, r, g, b, viewZoom);
  for (const TMaskPart& part : fParts) {
    const float s = part.Evaluator.ValuePixel(x, y, lum, hue, sat);
    if (s <= MinStrength) continue;
    if (part.Look) {
      float lr = r, lg = g, lb = b;
      part.Look->ProcessAt(x, y, lr, lg, lb, viewZoom);
      r += (lr - r) * s;
      g += (lg - g) * s;
      b += (lb - b) * s;
    }
    if (part.Show) {
      const float t = ShowTint * s;
      r += (1 - r) * t;
      g *= 1 - t;
      b *= 1 - t;
    }
  }
  if (fRedEye) fRedEye->ProcessAt(x, y, r, g, b);
}

bool TMaskedLook::GpuDescribe(TGpuLookDesc& desc) const {
  GpuClearDesc(desc);
  if (fGlobal) {
    const TGpuLook* gpu = GpuLookOf(fGlobal);
    int index;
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
      if ((!local && !shown) || mask.Components.empty()) continue;
      parts.push_back(
          {TMaskEvaluator(mask, nativeWidth, nativeHeight, target), std::move(local), shown});
    }
  }
  if (parts.empty() && !redEye) return global;
  return std::make_shared<const TMaskedLook>(std::move(global), std::move(parts),
                                             std::move(redEye));
}
