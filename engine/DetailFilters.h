#pragma once

#include <QStringList>
#include <QtGlobal>

#include "engine/EditState.h"

// The detail pass: sharpening, luminance and colour noise reduction, texture, clarity and dehaze,
// run in place on the finished 8-bit BGRA picture after the look. The keys are always those of the
// whole photo ("g."): detail settings never apply to a mask.
struct TDetailSettings {
  double SharpAmount;   // 0..150
  double SharpRadius;   // 0.5..3
  double SharpMasking;  // 0..100
  double NoiseLum;      // 0..100
  double NoiseColor;    // 0..100
  double Texture;       // -100..100
  double Clarity;       // -100..100
  double Dehaze;        // -100..100
};

// Every field 0 but SharpRadius 1.
TDetailSettings DefaultDetailSettings();
// True when sharpening and both noise amounts are 0 or below and texture, clarity and dehaze are
// exactly 0; a NaN anywhere counts as not default.
bool DetailIsDefault(const TDetailSettings& settings);
bool SameDetail(const TDetailSettings& a, const TDetailSettings& b);
// The settings of a state, each clamped to its range; the sections listed as switched off (exact
// ids: "sharpen", "noise", "presence") keep their defaults. No state gives the defaults.
TDetailSettings DetailSettingsFromState(const IEditState& state, const QStringList& disabled);

// Runs the pass on the B, G and R bytes of a BGRA picture; alpha is never touched. pitch is the
// number of bytes per row and bufferBytes the size of the buffer, both checked before any write
// (EKelvoError when rows would overlap or run past the end). zoom is picture pixels per native
// pixel of the photo. Pictures below 3 x 3 and default settings are left as they are.
void ApplyDetail(uchar* buffer, qint64 bufferBytes, int pitch, int width, int height,
                 const TDetailSettings& settings, double zoom);

// The dehaze filter alone, in place (amount -100..100), with the same checks.
void Dehaze(uchar* buffer, qint64 bufferBytes, int pitch, int width, int height, double amount);
