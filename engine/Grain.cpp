#include "engine/Grain.h"

void GrainApply(float& r, float& g, float& b, float x, float y, float amp, float cell, float zoom) {
  GrainApply(LumTables(), r, g, b, x, y, amp, cell, zoom);
}
