#pragma once

#include <QString>
#include <array>
#include <span>
#include <vector>

// Tone curves: a short list of control points through which a monotone cubic (PCHIP) is drawn,
// mapping a perceptual value in 0..1 to a new one. Curves are values: every operation returns a new
// list and never changes the one it was given, and none raises for bad input.
//
// A normalised curve has 2 to 16 points, X strictly ascending with each X at least 0.01 above the
// one before, and X and Y within 0..1. The identity is (0, 0), (1, 1); an empty curve or a single
// point means the identity too, and the edit state stores the identity as no value at all.

struct TCurvePoint {
  double X = 0;
  double Y = 0;
};
using TCurve = std::vector<TCurvePoint>;

inline constexpr int MaxCurvePoints = 16;
inline constexpr double MinCurveGap = 0.01;
inline constexpr double MinPointGap = MinCurveGap;

// The five curves of an edit target.
enum TCurveChannel { ccLuma, ccRgb, ccRed, ccGreen, ccBlue };
inline constexpr int CurveChannelCount = 5;

// Parameter names of a target's curves ("g.curveRgb" is the whole photo's RGB curve).
extern const std::array<const char*, CurveChannelCount> CurveKeys;
// Language-key parts of the channel names, after "develop.curve.channel.".
extern const std::array<const char*, CurveChannelCount> CurveChannelIds;

TCurvePoint Pt(double x, double y);
TCurve IdentityCurve();
// Exactly two points at (0, 0) and (1, 1), each coordinate within 1e-6.
bool CurveIsIdentity(const TCurve& points);
// Any list made normalised: the first 16 points, clamped, sorted stably by X and spaced; fewer than
// 2 points or a NaN coordinate give the identity.
TCurve NormalizeCurve(const TCurve& points);

// The stored text: [[0.0000,0.0000],[0.2500,0.1800],[1.0000,1.0000]], each number with exactly four
// decimals whatever the locale. Empty for the identity or fewer than 2 points. The points are
// written in their order and are expected normalised.
QString CurveToJson(const TCurve& points);
// A normalised curve from stored text; the identity for anything unreadable.
TCurve CurveFromJson(const QString& text);

// The curve's evaluation in two steps: slopes once per curve, then any number of samples. Both
// expect points sorted by X with distinct X (a normalised curve) and do not normalise.
std::vector<double> Slopes(const TCurve& points);
// Flat beyond the end points; the value is clamped to 0..1.
double EvalAt(const TCurve& points, const std::vector<double>& slopes, double x);
// x clamped to 0..1 for fewer than 2 points.
double CurveValueAt(const TCurve& points, double x);
// Entry i of a table with highest index n = size - 1 is the curve at i / n; nothing for n <= 0.
void FillCurveLut(const TCurve& points, std::span<float> table);

// Editing a normalised curve keeps it normalised. A refused edit returns the curve unchanged:
// inserting beyond 16 points, into fewer than 2 or within 0.01 of a point in X gives index -1;
// moving or removing a point that does not exist, or removing an end point, changes nothing.
TCurve InsertCurvePoint(const TCurve& points, double x, double y, int& index);
// The point stays at least 0.01 from its neighbours in X; the end points move in X and Y.
TCurve MoveCurvePoint(const TCurve& points, int index, double x, double y);
TCurve RemoveCurvePoint(const TCurve& points, int index);
