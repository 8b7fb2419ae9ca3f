/*
 * Derives the matrices and transfer curves of the output spaces from their chromaticities.
 * SpaceToXyzMatrix builds a space's matrix with RgbToXyz and, where the white differs, adapts it
 * to D50 through Bradford; WorkingToSpaceMatrix chains the working space's matrix with the inverse
 * of the target's. TOutputTransform stores that matrix in single precision and samples SpaceEncode
 * into a table once.
 */
#include "export/ColorOut.h"

#include <algorithm>
#include <cmath>

namespace {

// The curves' exponents as 8.8 fixed-point gammas.
constexpr double AdobeGamma = 563.0 / 256.0;
constexpr double ProPhotoGamma = 461.0 / 256.0;

// The xyY of a chromaticity at Y = 1.
void WhiteXyz(double x, double y, double& outX, double& outY, double& outZ) {
  outX = x / y;
  outY = 1;
  outZ = (1 - x - y) / y;
}

TOutputSpace Known(TOutputSpace space) {
  return space <= OutputSpaceLast ? space : osSrgb;
}

}  // namespace

TChromaticities Chromaticities(TOutputSpace space) {
  switch (Known(space)) {
    case osDisplayP3:
      return {0.68, 0.32, 0.265, 0.69, 0.15, 0.06, 0.3127, 0.3290};
    case osAdobeRgb:
      return {0.64, 0.33, 0.21, 0.71, 0.15, 0.06, 0.3127, 0.3290};
    case osProPhoto:
      return {0.7347, 0.2653, 0.1596, 0.8404, 0.0366, 0.0001, D50X, D50Y};
    default:
      return {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290};
  }
}

TMatrix3 RgbToXyz(const TChromaticities& c) {
  TMatrix3 p{};
  for (int j = 0; j < 3; ++j)
    WhiteXyz(c[2 * j], c[2 * j + 1], p[0][j], p[1][j], p[2][j]);
  double wx, wy, wz, s0, s1, s2;
  WhiteXyz(c[6], c[7], wx, wy, wz);
  // Solves for the amount of each primary that together make the white. Scaling the columns by
  // these amounts maps RGB (1, 1, 1) to the white at Y = 1.
  MulVector(InvertMatrix(p), wx, wy, wz, s0, s1, s2);
  const double s[3] = {s0, s1, s2};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      p[i][j] *= s[j];
  return p;
}

TMatrix3 Bradford(double fromX, double fromY, double toX, double toY) {
  double fx, fy, fz, tx, ty, tz, s0, s1, s2, d0, d1, d2;
  WhiteXyz(fromX, fromY, fx, fy, fz);
  WhiteXyz(toX, toY, tx, ty, tz);
  MulVector(Cone, fx, fy, fz, s0, s1, s2);
  MulVector(Cone, tx, ty, tz, d0, d1, d2);
  // Scales each cone response so that the source white lands on the target white.
  const TMatrix3 gains{{{d0 / s0, 0, 0}, {0, d1 / s1, 0}, {0, 0, d2 / s2}}};
  return MulMatrix(InvertMatrix(Cone), MulMatrix(gains, Cone));
}

TMatrix3 SpaceToXyzMatrix(TOutputSpace space) {
  const TChromaticities c = Chromaticities(space);
  const TMatrix3 m = RgbToXyz(c);
  // ProPhoto is already relative to D50 and skips the adaptation; the other spaces, with their
  // white at 0.3127, 0.3290, go through it.
  if (std::abs(c[6] - D50X) > 1e-6 || std::abs(c[7] - D50Y) > 1e-6)
    return MulMatrix(Bradford(c[6], c[7], D50X, D50Y), m);
  return m;
}

TMatrix3 WorkingToSpaceMatrix(TOutputSpace space) {
  // Applied right to left: working RGB to XYZ, then XYZ to the target. Both halves are relative to
  // D50, so neutral greys stay neutral.
  return MulMatrix(InvertMatrix(SpaceToXyzMatrix(space)), SpaceToXyzMatrix(osProPhoto));
}

double SpaceEncode(TOutputSpace space, double linear) {
  // The negated test also sends NaN to 0.
  if (!(linear > 0)) return 0;
  if (linear >= 1) return 1;
  switch (Known(space)) {
    case osAdobeRgb:
      return std::pow(linear, 1 / AdobeGamma);
    case osProPhoto:
      return std::pow(linear, 1 / ProPhotoGamma);
    default:
      // Display P3 shares this curve with sRGB. Near black it is a straight line, since a pure
      // power would be infinitely steep at 0.
      return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  }
}

double SpaceDecode(TOutputSpace space, double encoded) {
  if (!(encoded > 0)) return 0;
  if (encoded >= 1) return 1;
  switch (Known(space)) {
    case osAdobeRgb:
      return std::pow(encoded, AdobeGamma);
    case osProPhoto:
      return std::pow(encoded, ProPhotoGamma);
    default:
      return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
  }
}

QString SpaceName(TOutputSpace space) {
  switch (Known(space)) {
    case osDisplayP3:
      return QStringLiteral("Display P3");
    case osAdobeRgb:
      return QStringLiteral("Adobe RGB (1998)");
    case osProPhoto:
      return QStringLiteral("ProPhoto RGB");
    default:
      return QStringLiteral("sRGB");
  }
}

TOutputTransform::TOutputTransform(TOutputSpace space)
    : fSpace(space), fM(ToSingle(WorkingToSpaceMatrix(space))), fTable(TableSteps + 2) {
  for (int i = 0; i <= TableSteps; ++i)
    fTable[i] = quint16(std::clamp(
        std::nearbyint(SpaceEncode(space, double(i) / TableSteps) * 65535), 0.0, 65535.0));
  fTable[TableSteps + 1] = fTable[TableSteps];
}
