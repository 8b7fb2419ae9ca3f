/*
 * Picks the camera's white balance or the default by HasWhiteBalance alone.
 */
#include "photo/ShotWhiteBalance.h"

TWhiteBalanceInfo ShotWhiteBalance(const TRawMetadata& meta) {
  return meta.HasWhiteBalance ? WhiteBalanceFromCamera(meta.CamMul, meta.PreMul, meta.RgbCam)
                              : DefaultWhiteBalance();
}
