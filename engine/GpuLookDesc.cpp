/*
 * Turns a reason into its language key and resets a look description so that it can be filled
 * again.
 */
#include "engine/GpuLookDesc.h"

#include <array>

namespace {

// Indexed by the value of TGpuReason, so the order must follow the enum; a missing entry at the
// end would compile and leave a null pointer.
const std::array<const char*, GpuReasonCount> ReasonKeys{"",
                                                         "gpu.reason.nocard",
                                                         "gpu.reason.geometry",
                                                         "gpu.reason.mixer",
                                                         "gpu.reason.grading",
                                                         "gpu.reason.redeye",
                                                         "gpu.reason.colormask",
                                                         "gpu.reason.toomuch",
                                                         "gpu.reason.lost",
                                                         "gpu.reason.error"};

}  // namespace

const char* GpuReasonKey(TGpuReason reason) {
  const int i = int(reason);
  return i >= 0 && i < GpuReasonCount ? ReasonKeys[i] : "";
}

void GpuClearDesc(TGpuLookDesc& desc) {
  // clear keeps the vectors' storage, so filling the same description again need not allocate
  // afresh.
  desc.Looks.clear();
  desc.Luts.clear();
  desc.Masks.clear();
  desc.Comps.clear();
  desc.MapData.clear();
  desc.GlobalLook = -1;
  desc.NeedsLum = false;
  desc.NeedsColor = false;
  desc.RedEyeOffset = 0;
  desc.RedEyeCount = 0;
  desc.Why = grNone;
}
