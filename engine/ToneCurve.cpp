/*
 * Builds, edits, stores and samples tone curves. Stored text goes through CurveFromJson into
 * NormalizeCurve, which sets up the order, spacing and range that the edit functions then
 * preserve. For sampling, Slopes derives one tangent per point and EvalAt blends the two points
 * around x with them. CurveValueAt does both steps for a single value, while FillCurveLut computes
 * the slopes once and reuses them for the whole table. No state is kept between calls.
 */
#include "engine/ToneCurve.h"

#include <algorithm>
#include <cmath>

#include "core/Json.h"
#include "core/KelvoError.h"

const std::array<const char*, CurveChannelCount> CurveKeys{"curveLuma", "curveRgb", "curveR",
                                                           "curveG", "curveB"};
const std::array<const char*, CurveChannelCount> CurveChannelIds{"luma", "rgb", "red", "green",
                                                                 "blue"};

namespace {

// Clamped to 0..1; NaN becomes 0.
double Clamp01(double v) {
  return v > 0 ? (v < 1 ? v : 1) : 0;
}

int Sign(double v) {
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// The end slope of the three-point formula, kept monotone.
double EndSlope(double a, double b, double da, double db) {
  if (a + b == 0) return 0;  // only for points that are not distinct
  // Carries the trend from db to da on to the end point: a = b = 0.5, da = 2 and db = 1 give (1.5
  // * 2 - 0.5 * 1) / 1 = 2.5.
  const double s = ((2 * a + b) * da - a * db) / (a + b);
  // A tangent pointing against its own secant would make the cubic overshoot the end point, so the
  // end goes flat.
  if (Sign(s) != Sign(da)) return 0;
  // Where the curve turns at the next point, three times the end secant is the steepest slope that
  // keeps this piece monotone.
  if (Sign(da) != Sign(db) && std::abs(s) > 3 * std::abs(da)) return 3 * da;
  return s;
}

// Four decimals, and a number written exactly so, so a read and a write keep the text.
TJson FixedNumber(double v) {
  return JsonNumberLiteral(QString::number(Clamp01(v) + 0.0, 'f', 4).toStdString());
}

}  // namespace

TCurvePoint Pt(double x, double y) {
  return TCurvePoint{x, y};
}

TCurve IdentityCurve() {
  return {Pt(0, 0), Pt(1, 1)};
}

bool CurveIsIdentity(const TCurve& points) {
  const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-6; };
  return points.size() == 2 && near(points[0].X, 0) && near(points[0].Y, 0) &&
         near(points[1].X, 1) && near(points[1].Y, 1);
}

TCurve NormalizeCurve(const TCurve& points) {
  if (points.size() < 2) return IdentityCurve();
  // Surplus points are dropped in list order, before the sort, so what survives depends on
  // position and not on X.
  TCurve p(points.begin(), points.begin() + std::min<size_t>(points.size(), MaxCurvePoints));
  for (TCurvePoint& q : p) {
    // Must come before the sort: NaN compares false with everything, which breaks the ordering
    // std::stable_sort relies on.
    if (std::isnan(q.X) || std::isnan(q.Y)) return IdentityCurve();
    q.X = std::clamp(q.X, 0.0, 1.0);
    q.Y = std::clamp(q.Y, 0.0, 1.0);
  }
  // Stable: a point moves only past points of strictly greater X.
  std::stable_sort(p.begin(), p.end(),
                   [](const TCurvePoint& a, const TCurvePoint& b) { return a.X < b.X; });
  const size_t n = p.size();
  // Pushes crowded points to the right: three points at 0.5 become 0.5, 0.51 and 0.52.
  for (size_t i = 1; i < n; ++i)
    if (p[i].X < p[i - 1].X + MinCurveGap) p[i].X = p[i - 1].X + MinCurveGap;
  // The forward pass can push the last point past 1. Pinning it there and walking back restores
  // the gaps: 0.995 and 1 first become 0.995 and 1.005, then 0.99 and 1.
  if (p[n - 1].X > 1) {
    p[n - 1].X = 1;
    for (size_t i = n - 1; i-- > 0;)
      if (p[i].X > p[i + 1].X - MinCurveGap) p[i].X = p[i + 1].X - MinCurveGap;
  }
  if (p[0].X < 0) return IdentityCurve();
  return p;
}

QString CurveToJson(const TCurve& points) {
  if (points.size() < 2 || CurveIsIdentity(points)) return QString();
  TJson list = TJson::array();
  for (const TCurvePoint& p : points)
    list.push_back(TJson::array({FixedNumber(p.X), FixedNumber(p.Y)}));
  return JsonToText(list, JsonCompact);
}

TCurve CurveFromJson(const QString& text) {
  if (text.isEmpty()) return IdentityCurve();
  TJson list;
  try {
    list = ParseJson(text);
  } catch (const EJsonError&) {
    return IdentityCurve();
  }
  if (!list.is_array()) return IdentityCurve();
  TCurve points;
  for (const TJson& pair : list) {
    // One malformed pair discards the whole curve, not just that point.
    if (!pair.is_array() || pair.size() != 2 || !JsonIsNumber(pair[0]) || !JsonIsNumber(pair[1]))
      return IdentityCurve();
    points.push_back(Pt(JsonNumber(pair[0]), JsonNumber(pair[1])));
  }
  return NormalizeCurve(points);
}

std::vector<double> Slopes(const TCurve& points) {
  const size_t n = points.size();
  if (n < 2) return std::vector<double>(n, 0.0);
  std::vector<double> h(n - 1), d(n - 1), slopes(n);
  for (size_t k = 0; k + 1 < n; ++k) {
    h[k] = points[k + 1].X - points[k].X;
    // Points that are not distinct make a flat piece instead of a division by zero.
    d[k] = h[k] == 0 ? 0 : (points[k + 1].Y - points[k].Y) / h[k];
  }
  // Two points have one secant; using it at both ends makes the cubic a straight line. The end
  // formula below needs two intervals.
  if (n == 2) {
    slopes[0] = slopes[1] = d[0];
    return slopes;
  }
  for (size_t k = 1; k + 1 < n; ++k) {
    // At a turn or beside a flat piece only a zero slope avoids overshoot. This also keeps zero
    // secants out of the divisions below.
    if (d[k - 1] * d[k] <= 0) {
      slopes[k] = 0;
    } else {
      // Fritsch and Carlson: weighted harmonic mean of the neighbouring secants.
      const double w1 = 2 * h[k] + h[k - 1];
      const double w2 = h[k] + 2 * h[k - 1];
      // With equal spacing, secants 1 and 3 give 6 / (3 + 1) = 1.5, closer to the flatter one than
      // their mean of 2.
      slopes[k] = (w1 + w2) / (w1 / d[k - 1] + w2 / d[k]);
    }
  }
  slopes[0] = EndSlope(h[0], h[1], d[0], d[1]);
  // Mirror image of the left end: the interval and secant nearest the end point come first.
  slopes[n - 1] = EndSlope(h[n - 2], h[n - 3], d[n - 2], d[n - 3]);
  return slopes;
}

double EvalAt(const TCurve& points, const std::vector<double>& slopes, double x) {
  const size_t n = points.size();
  // Slopes of a different length cannot belong to these points, so the result falls back to the
  // identity.
  if (n == 0 || slopes.size() != n) return Clamp01(x);
  if (x <= points[0].X) return points[0].Y;
  if (x >= points[n - 1].X) return points[n - 1].Y;
  size_t lo = 0, hi = n - 1;
  // Keeps points[lo].X <= x < points[hi].X. An x exactly on an inner point makes that point lo, so
  // t is 0 and its Y comes back.
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    if (x >= points[mid].X)
      lo = mid;
    else
      hi = mid;
  }
  const double h = points[hi].X - points[lo].X;
  if (!(h > 0)) return Clamp01(points[lo].Y);  // unsorted points: no interval to interpolate in
  const double t = (x - points[lo].X) / h;
  const double t2 = t * t, t3 = t2 * t;
  // Cubic Hermite form. Slopes are per unit of X while t runs from 0 to 1 across the interval,
  // hence the factor h.
  const double v = (2 * t3 - 3 * t2 + 1) * points[lo].Y + (t3 - 2 * t2 + t) * h * slopes[lo] +
                   (-2 * t3 + 3 * t2) * points[hi].Y + (t3 - t2) * h * slopes[hi];
  return Clamp01(v);
}

double CurveValueAt(const TCurve& points, double x) {
  if (points.size() < 2) return Clamp01(x);
  return EvalAt(points, Slopes(points), x);
}

void FillCurveLut(const TCurve& points, std::span<float> table) {
  // A single entry would make n zero and i / n a division by zero.
  if (table.size() < 2) return;
  const double n = double(table.size() - 1);
  if (points.size() < 2) {
    for (size_t i = 0; i < table.size(); ++i)
      table[i] = float(i / n);
    return;
  }
  const std::vector<double> slopes = Slopes(points);
  for (size_t i = 0; i < table.size(); ++i)
    table[i] = float(EvalAt(points, slopes, i / n));
}

TCurve InsertCurvePoint(const TCurve& points, double x, double y, int& index) {
  index = -1;
  if (points.size() >= MaxCurvePoints || points.size() < 2 || std::isnan(x) || std::isnan(y))
    return points;
  x = std::clamp(x, 0.0, 1.0);
  y = std::clamp(y, 0.0, 1.0);
  for (const TCurvePoint& p : points)
    if (std::abs(p.X - x) < MinCurveGap) return points;
  // Finds the first point not left of x; inserting before it keeps X ascending, and with no such
  // point the new one goes last.
  const auto at =
      std::find_if(points.begin(), points.end(), [x](const TCurvePoint& p) { return !(p.X < x); });
  index = int(at - points.begin());
  TCurve result = points;
  result.insert(result.begin() + index, Pt(x, y));
  return result;
}

TCurve MoveCurvePoint(const TCurve& points, int index, double x, double y) {
  const int n = int(points.size());
  if (index < 0 || index >= n || std::isnan(x) || std::isnan(y)) return points;
  const double lower = index == 0 ? 0 : points[index - 1].X + MinCurveGap;
  const double upper = index == n - 1 ? 1 : points[index + 1].X - MinCurveGap;
  TCurve result = points;
  // Neighbours at 0.4 and 0.6 hold X within 0.41..0.59. If they leave no room, lower can exceed
  // upper, for which std::clamp is undefined; std::max then pins X to lower.
  result[index].X = std::clamp(x, lower, std::max(lower, upper));
  result[index].Y = std::clamp(y, 0.0, 1.0);
  return result;
}

TCurve RemoveCurvePoint(const TCurve& points, int index) {
  // Refusing both ends also means a curve never drops below two points here.
  if (index <= 0 || index >= int(points.size()) - 1) return points;
  TCurve result = points;
  result.erase(result.begin() + index);
  return result;
}
