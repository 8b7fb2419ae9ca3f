#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

#include <initializer_list>
#include <vector>

#include "engine/DevelopLook.h"
#include "engine/MasksJson.h"

// Random looks and pixels for the tests that hold two ways of developing a pixel against each
// other, and the bit comparison they use.

// A fixed pseudo-random sequence (splitmix64), the same on every platform.
class TRandom {
 public:
  explicit TRandom(uint64_t seed = 7) : fState(seed) {}
  uint64_t Next() {
    uint64_t z = (fState += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * double(Next() >> 11) * 0x1p-53; }
  bool Chance(double p) { return Uniform(0, 1) < p; }

 private:
  uint64_t fState;
};

// A slider value: mostly inside lo..hi, sometimes far outside, not finite or a whole number.
inline double Slider(TRandom& rnd, double lo, double hi) {
  const double specials[] = {std::nan(""), std::numeric_limits<double>::infinity(), 3 * hi};
  if (rnd.Chance(0.04)) return specials[rnd.Next() % 3];
  const double v = rnd.Uniform(lo, hi);
  return rnd.Chance(0.1) ? std::round(v) : v;
}

inline TLookSettings RandomSettings(TRandom& rnd) {
  TLookSettings s;
  for (double* v : {&s.Temperature, &s.Tint, &s.Contrast, &s.Highlights, &s.Shadows, &s.Whites,
                    &s.Blacks, &s.Vibrance, &s.Saturation})
    if (rnd.Chance(0.6)) *v = Slider(rnd, -100, 100);
  if (rnd.Chance(0.6)) s.Exposure = Slider(rnd, -5, 5);
  for (TCurve& curve : s.Curves)
    if (rnd.Chance(0.4))
      for (int i = int(rnd.Next() % 6); i >= 0; --i)
        curve.push_back({rnd.Uniform(0, 1), rnd.Uniform(0, 1)});
  if (rnd.Chance(0.6))
    for (int b = 0; b < MixerBandCount; ++b)
      for (auto* values : {&s.Mixer.Hue, &s.Mixer.Sat, &s.Mixer.Lum})
        if (rnd.Chance(0.5)) (*values)[b] = Slider(rnd, -100, 100);
  if (rnd.Chance(0.6)) {
    for (TGradeWheel& w : s.Grade.Wheels) {
      w.Hue = Slider(rnd, 0, 360);
      if (rnd.Chance(0.6)) w.Sat = Slider(rnd, 0, 100);
      if (rnd.Chance(0.5)) w.Lum = Slider(rnd, -100, 100);
    }
    s.Grade.Blend = Slider(rnd, 0, 100);
    s.Grade.Balance = Slider(rnd, -100, 100);
  }
  if (rnd.Chance(0.3))
    s.KelvinGain = {rnd.Uniform(0.3, 3), rnd.Uniform(0.3, 3), rnd.Uniform(0.3, 3)};
  if (rnd.Chance(0.6)) s.GrainAmount = Slider(rnd, 0, 100);
  if (rnd.Chance(0.6)) s.GrainSize = Slider(rnd, 0, 100);
  return s;
}

// One channel: mostly 0..1, also above 1, tiny, negative, on table steps and not finite.
inline float Channel(TRandom& rnd) {
  const float inf = std::numeric_limits<float>::infinity();
  const float specials[] = {0,      -0.0f, 1,     std::nanf(""), inf,      -inf,       1e-6f,
                            1e-40f, 64,    1e30f, 0.0031308f,    0.04045f, 0.99999994f};
  switch (rnd.Next() % 8) {
    case 0:
      return specials[rnd.Next() % std::size(specials)];
    case 1:
      return float(rnd.Uniform(-0.5, 0));
    case 2:
      return float(std::exp(rnd.Uniform(-20, 0)));
    case 3:
      return float(rnd.Uniform(0, 4));
    case 4:
      return float(int(rnd.Next() % 16385)) / 16384;
    default:
      return float(rnd.Uniform(0, 1));
  }
}

inline uint32_t Bits(float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

// Bit for bit, except that any NaN matches any NaN: which operand's NaN an operation passes on, and
// so its sign, follows the operand order the compiler picked, which differs between builds.
inline bool SameBits(float a, float b) {
  return Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b));
}

// A named set of edits.
struct TLookCase {
  const char* Name;
  TEditChanges Changes;
};

inline TEditChange Masks(std::initializer_list<TMask> masks) {
  return TEditChange::Json(MasksKey, MasksToJson(TMasks(masks)));
}

inline TMask With(TMask mask, const TMaskComponent& c) {
  mask.Components.push_back(c);
  return mask;
}

inline TMask Inverted(TMask mask, double density) {
  mask.Invert = true;
  mask.Density = density;
  return mask;
}

inline TBrushStroke Stroke(TBrushShape shape, bool erase, double x, double y) {
  TBrushStroke s = NewBrushStroke(shape, 0.04, 0.4, erase, x, y);
  for (int i = 1; i < 12; ++i) {
    s.Points.push_back(x + 0.03 * i);
    s.Points.push_back(y + 0.02 * i * (i % 2 ? 1 : -1));
  }
  return s;
}

// Masked looks of a 600 x 400 photo with mask 1 shown: every mask kind, every combine op with
// invert and density, two masks, red eye and grain in a mask.
inline std::vector<TLookCase> MaskedLookCases() {
  const TMaskComponent linear = NewLinearComponent(0.1, 0.2, 0.7, 0.6, moAdd);
  const TMaskComponent radial = [] {
    TMaskComponent c = NewRadialComponent(0.45, 0.55, 0.25, 0.12, moAdd);
    c.Angle = 30;
    return c;
  }();
  const TMaskComponent brush = [] {
    TMaskComponent c = NewBrushComponent(Stroke(bsCircle, false, 0.2, 0.3), moAdd);
    c.Strokes.push_back(Stroke(bsSquare, true, 0.25, 0.35));
    c.Strokes.push_back(Stroke(bsTriangle, false, 0.5, 0.6));
    return c;
  }();
  QByteArray grid(8 * 6, '\0');
  for (int i = 0; i < grid.size(); ++i)
    grid[i] = char((i * 37) % 256);
  const TMaskComponent subject = NewSubjectComponent(8, 6, grid, moAdd);
  const TMaskComponent lum = NewLuminosityComponent(0.3, 0.7, 0.5, moAdd);
  const TMaskComponent color = NewColorComponent(25, 30, 0.15, 0.6, moAdd);
  TMaskComponent sub = radial, inter = lum, add = color;
  sub.Op = moSubtract;
  inter.Op = moIntersect;
  add.Op = moAdd;

  const TEditChange local1 = TEditChange::Number("m1.exposure", 1.2),
                    local2 = TEditChange::Number("m2.contrast", -40);
  const TEditChange global = TEditChange::Number("g.saturation", 25);
  return {
      {"linear", {global, Masks({NewMask(1, linear)}), local1}},
      {"radial", {global, Masks({NewMask(1, radial)}), local1}},
      {"brush", {Masks({NewMask(1, brush)}), local1}},
      {"subject", {global, Masks({NewMask(1, subject)}), local1}},
      {"luminosity", {global, Masks({NewMask(1, lum)}), local1}},
      {"colour", {TEditChange::Number("g.exposure", 0.7), Masks({NewMask(1, color)}), local1}},
      {"combined, inverted, two masks",
       {global,
        Masks({Inverted(With(With(NewMask(1, linear), sub), inter), 0.7),
               With(NewMask(2, brush), add)}),
        local1, local2, TEditChange::Text("m2.curveG", "[[0,0],[0.5,0.6],[1,1]]")}},
      {"shown mask and red eye",
       {global, Masks({NewMask(1, radial), NewMask(2, subject)}), local2,
        TEditChange::Json("redeye",
                          R"([{"x":0.3,"y":0.4,"r":0.05},{"x":0.6,"y":0.5,"r":0.1,"a":0.6}])")}},
      {"grain in a mask",
       {Masks({NewMask(1, radial)}), TEditChange::Number("m1.grainAmount", 60),
        TEditChange::Number("m1.grainSize", 10)}},
  };
}
