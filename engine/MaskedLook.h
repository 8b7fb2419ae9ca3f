#pragma once

#include <QStringList>
#include <vector>

#include "engine/DevelopLook.h"
#include "engine/MaskEvaluator.h"
#include "engine/RedEye.h"

// The look every renderer gets for a photo: the global look of target "g", each mask's local look
// blended in by the mask's strength, the red tint of the shown mask, and red-eye removal last.
// Masks select pixels by the pixel as it came in, before the global look changed it.

class TMaskedLook final : public TLook, public TGpuLook {
 public:
  // One mask taking part in the look.
  struct TMaskPart {
    TMaskEvaluator Evaluator;
    IDevelopLook Look;  // of target "m" + id; none for a shown mask without local settings
    bool Show = false;  // tinted red
  };

  TMaskedLook(IDevelopLook global, std::vector<TMaskPart> parts, IRedEyeStage redEye);

  // The global look alone: no masks, no red eye, no grain.
  void Process(float& r, float& g, float& b) const override;
  // Everything; the render's view zoom goes to the global look and to every mask's look.
  void ProcessAt(float x, float y, float& r, float& g, float& b, float viewZoom = 1) const override;
  // The row in blocks: the global look's row, then per mask its strengths, its local look's row
  // over the pixels it reaches and the tint, then red eye.
  void ProcessRow(const float* x, const float* y, float* r, float* g, float* b, int count,
                  float viewZoom = 1) const override;

  // The whole description: the global look, then each mask with its local look, then the red-eye
  // spots. False with the reason in Why when a mask cannot be described.
  bool GpuDescribe(TGpuLookDesc& desc) const override;
  // A masked look cannot be nested in another description: index -1, false.
  bool GpuAddLook(TGpuLookDesc& desc, int& index) const override;

  const IDevelopLook& Global() const { return fGlobal; }
  const std::vector<TMaskPart>& Parts() const { return fParts; }
  const IRedEyeStage& RedEye() const { return fRedEye; }

 private:
  // What the masks select by, measured on the pixel as it came in.
  void Selectors(float r, float g, float b, float& lum, float& hue, float& sat) const;

  IDevelopLook fGlobal;
  std::vector<TMaskPart> fParts;
  IRedEyeStage fRedEye;
  bool fNeedsLum = false;
  bool fNeedsColor = false;
};

// The look of a photo's edit state for its native size. disabled holds the ids of the sections
// whose eye is off (they read as defaults, for the global and every mask look; "redeye" drops red
// eye); shownMaskId is the mask tinted red, 0 for none. Masks and red eye need a positive native
// size. Without masks and red eye the result is the global look itself, none when that is default.
IDevelopLook CreateLookWithMasks(const IEditState& state, const QStringList& disabled,
                                 int nativeWidth, int nativeHeight, const TWhiteBalanceInfo& shot,
                                 int shownMaskId = 0);
