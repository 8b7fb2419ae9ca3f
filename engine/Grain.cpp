#include "engine/Grain.h"

void GrainApply(float& r, float& g, float& b, float x, float y, float amp, float cell, float zoom) {
  float pr = r, pg = g, pb = b;  // in registers, apart from anything the tables might alias
  GrainApply(LumTables(), pr, pg, pb, x, y, amp, cell, zoom);
  r = pr;
  g = pg;
  b = pb;
}
