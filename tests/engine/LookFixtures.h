#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

#include "engine/DevelopLook.h"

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
