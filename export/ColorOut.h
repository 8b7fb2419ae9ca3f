#pragma once

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <vector>

#include "engine/ColorMath.h"
#include "export/ExportTypes.h"

// The four output colour spaces: their primaries, matrices and transfer curves. Everything starts
// from the working space (linear ProPhoto, D50). Matrices are the engine's TMatrix3 (row-major,
// applied to column vectors, MulMatrix / InvertMatrix / MulVector). A value of the enumeration
// outside its range is taken as sRGB.

// CIE 1931 xy of red, green, blue and the white, in that order.
using TChromaticities = std::array<double, 8>;

// The published Bradford cone-response matrix.
inline constexpr TMatrix3 Cone{
    {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};

// The white every matrix is relative to, and the PCS illuminant written into the profiles.
inline constexpr double D50X = 0.3457, D50Y = 0.3585;
inline constexpr std::array<double, 3> PcsIlluminant = {0.9642, 1.0, 0.8249};

TChromaticities Chromaticities(TOutputSpace space);
// Linear RGB to XYZ with the space's own white at Y = 1.
TMatrix3 RgbToXyz(const TChromaticities& c);
// Chromatic adaptation in XYZ from one white to another.
TMatrix3 Bradford(double fromX, double fromY, double toX, double toY);
// Linear RGB of the space to XYZ relative to D50 (adapted from D65 where the space's white is).
TMatrix3 SpaceToXyzMatrix(TOutputSpace space);
// Linear working-space RGB to the space's linear RGB.
TMatrix3 WorkingToSpaceMatrix(TOutputSpace space);

// The transfer curve in both directions; both clip to 0..1 first. Adobe RGB and ProPhoto are pure
// powers with exponents an 8.8 fixed-point gamma of 563 and 461 stores, so the pixels and the
// embedded profile's curve agree exactly.
double SpaceEncode(TOutputSpace space, double linear);
double SpaceDecode(TOutputSpace space, double encoded);
// The description written into the space's profile: "sRGB", "Display P3", ...
QString SpaceName(TOutputSpace space);

// Linear working-space pixels to 16-bit encoded values of one space, through a table instead of a
// power per sample. Immutable once built; every row of a parallel render may use it at once.
class TOutputTransform {
 public:
  static constexpr int TableSteps = 16384;

  explicit TOutputTransform(TOutputSpace space);

  TOutputSpace Space() const { return fSpace; }
  const TMatrix3f& Matrix() const { return fM; }
  // TableSteps + 2 entries, the last repeating the one before.
  const quint16* Table() const { return fTable.data(); }

  // 0 or less (and NaN) gives 0, 1 or more 65535; between, the table interpolated in singles.
  quint16 Encode(float v) const {
    // Clamped without a branch, which noisy pixels would mispredict; NaN falls to 0. At 1, t is
    // TableSteps and reads the repeated last entry; scaling by a power of 2 is exact.
    const float c = std::min(v > 0.0f ? v : 0.0f, 1.0f);
    const float t = c * float(TableSteps);
    const int i = int(t);
    const float f = t - float(i);
    const float a = float(fTable[i]);
    return quint16(a + (float(fTable[i + 1]) - a) * f + 0.5f);
  }

  // Each channel mixed through the matrix (summed in double, rounded to single) and encoded on
  // its own: colours outside the gamut end at 0 or 65535 per channel.
  void Convert(float r, float g, float b, quint16& outR, quint16& outG, quint16& outB) const {
    outR = Encode(Mix(0, r, g, b));
    outG = Encode(Mix(1, r, g, b));
    outB = Encode(Mix(2, r, g, b));
  }

 private:
  float Mix(int row, float r, float g, float b) const {
    return float(double(fM[row][0]) * r + double(fM[row][1]) * g + double(fM[row][2]) * b);
  }

  TOutputSpace fSpace;
  TMatrix3f fM;
  // TableSteps + 2 entries: the last repeats the one before, so an interpolation may always read
  // the entry after its own.
  std::vector<quint16> fTable;
};
