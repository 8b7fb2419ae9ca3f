#pragma once

#include "engine/ColorMath.h"
#include "photo/RawFile.h"

// The white balance a photo was shot with: from the camera's multipliers and matrix when the
// metadata has them, else the default.
TWhiteBalanceInfo ShotWhiteBalance(const TRawMetadata& meta);
