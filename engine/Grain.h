#pragma once

#include <cstdint>

// Film grain: smooth value noise on a grid of square cells of the native image, changing only the
// luminance, strongest in the mid-tones. The pattern is tied to native source positions, so a photo
// shows the same grain at every zoom, in every render and in export.

// A cell's noise value in -1..1; negative indices hash as their 32-bit two's-complement patterns.
float GrainHash(int32_t ix, int32_t iy);

// Grain on one pixel at native position (x, y): amp is the strength, cell the cell size in native
// pixels (at least 1), zoom the display pixels per native pixel; cells smaller than a display pixel
// are weakened in proportion. Pixels of luminance 1e-5 or less are left alone.
void GrainApply(float& r, float& g, float& b, float x, float y, float amp, float cell, float zoom);
