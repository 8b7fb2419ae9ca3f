#pragma once

#include <QStringList>

#include "engine/EditState.h"

// Continuous pixel positions: x to the right, y downwards, (0, 0) the top-left corner of the
// top-left pixel.
struct TPointD {
  double X = 0;
  double Y = 0;
};

struct TRectD {
  double L = 0;
  double T = 0;
  double R = 0;
  double B = 0;
  double Width() const { return R - L; }
  double Height() const { return B - T; }
};

inline TPointD Point(double x, double y) {
  return TPointD{x, y};
}
inline TRectD Rect(double l, double t, double r, double b) {
  return TRectD{l, t, r, b};
}

// How a photo is turned, mirrored, straightened, corrected and cropped. The zero record is the
// default geometry.
struct TGeometrySettings {
  int Rot90 = 0;       // quarter turns clockwise, 0..3
  bool FlipH = false;  // mirrors after the quarter turns
  bool FlipV = false;
  double Angle = 0;   // degrees; positive turns the picture clockwise on the screen
  double PerspV = 0;  // -100..100
  double PerspH = 0;
  bool HasCrop = false;
  TRectD Crop;     // fractions of the canvas; meaningful only with HasCrop
  int Aspect = 0;  // crop shape choice 0..5
};

// The settings stored under the whole-photo target. Of the switched-off sections only
// "perspective" matters: it leaves both perspective values at 0. No state gives the defaults.
TGeometrySettings GeometrySettingsFromState(const IEditState& state, const QStringList& disabled);
// The changes that store the settings: a value equal to its default is a deletion, and a crop
// covering the whole canvas deletes all four crop keys.
TEditChanges GeometryChanges(const TGeometrySettings& settings);
// No turn, flip, angle, perspective or crop; the crop shape is not looked at.
bool GeometrySettingsAreDefault(const TGeometrySettings& settings);
