#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>
#include <vector>

// The local-adjustment masks of one photo: plain value records that say where a mask acts (its
// local adjustments are ordinary edit values under the target "m" + id). Positions are fractions of
// the native width (x) or height (y) of the decoded source, before crop and every geometry step;
// radial and brush radii are fractions of the native width only, so a circle stays a circle.

enum TMaskKind { mkLinear, mkRadial, mkBrush, mkLuminosity, mkColor, mkSubject };
inline constexpr int MaskKindCount = 6;
// Stored names, in member order: "linear", "radial", "brush", "lum", "col", "subj".
extern const std::array<const char*, MaskKindCount> KindNames;

enum TMaskOp { moAdd, moSubtract, moIntersect };
inline constexpr int MaskOpCount = 3;
// Stored names: "add", "sub", "int".
extern const std::array<const char*, MaskOpCount> OpNames;

// Stored as the numbers 0, 1 and 2.
enum TBrushShape { bsCircle, bsSquare, bsTriangle };

struct TBrushStroke {
  TBrushShape Shape = bsCircle;  // of every dab
  double Radius = 0;             // fraction of the native width
  double Feather = 0;            // 0..1, the outer share of the radius over which a dab fades out
  bool Erase = false;            // removes coverage instead of adding it
  std::vector<double> Points;    // x0, y0, x1, y1, ...: an even count, at least one point
};

// Which fields a kind uses (all others stay 0 or empty):
//   linear      X1, Y1, X2, Y2: full effect on the first point's side, none beyond the second;
//   radial      centre X1, Y1; radii RX, RY along its own axes; Angle in degrees; Feather;
//   brush       Strokes, painted in order;
//   luminosity  lightness bounds X1 (lower) and X2 (upper), 0..1; Feather;
//   color       centre hue X1 (degrees), half-width X2 (1..120), minimum saturation Y1; Feather;
//   subject     a DataW x DataH coverage grid (0 outside, 255 inside) as coverage text in Data.
struct TMaskComponent {
  TMaskKind Kind = mkLinear;
  TMaskOp Op = moAdd;  // how it combines with the components before it; unused for the first
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, RX = 0, RY = 0, Angle = 0, Feather = 0;
  std::vector<TBrushStroke> Strokes;
  qint32 DataW = 0, DataH = 0;
  QString Data;
};

struct TMask {
  int Id = 0;    // greater than 0
  QString Name;  // empty for an unnamed mask
  bool Invert = false;
  double Density = 1;                      // 0..1, the factor on the mask's final strength
  std::vector<TMaskComponent> Components;  // combined in order
};
using TMasks = std::vector<TMask>;

// Limits that reading a stored list enforces; the makers do not.
inline constexpr int MaxMasks = 32;
inline constexpr int MaxComponents = 8;
inline constexpr int MaxStrokes = 400;
inline constexpr int MaxStrokePoints = 3000;  // points, so twice as many numbers
inline constexpr int MaxSubjectSide = 512;
inline constexpr double DefaultFeather = 0.5;
// The edit key that holds the list.
inline constexpr const char* MasksKey = "masks";

// Makers: fresh records with their arguments as given (no clamping) and every other field 0.
TMaskComponent NewLinearComponent(double x1, double y1, double x2, double y2, TMaskOp op);
// Angle 0 and the default feather.
TMaskComponent NewRadialComponent(double cx, double cy, double rx, double ry, TMaskOp op);
TMaskComponent NewLuminosityComponent(double lo, double hi, double feather, TMaskOp op);
TMaskComponent NewColorComponent(double hue, double range, double minSat, double feather,
                                 TMaskOp op);
TMaskComponent NewBrushComponent(const TBrushStroke& stroke, TMaskOp op);
// The coverage is w x h bytes, row by row from the top.
TMaskComponent NewSubjectComponent(int w, int h, const QByteArray& coverage, TMaskOp op);
// A stroke of the one point (x, y).
TBrushStroke NewBrushStroke(TBrushShape shape, double radius, double feather, bool erase, double x,
                            double y);
// Unnamed, not inverted, density 1, the one component.
TMask NewMask(int id, const TMaskComponent& component);

// Index of the first mask with the id, or -1.
int FindMask(const TMasks& masks, int id);
// The largest id plus 1, or 1 for an empty list.
int NextMaskId(const TMasks& masks);

// Coverage text: pairs of (byte value, run length 1..255) in Base64 with padding.
QString EncodeCoverage(const QByteArray& bytes);
// Exactly count bytes, or false and nothing when the text is damaged in any way.
bool DecodeCoverage(const QString& text, int count, QByteArray& bytes);
