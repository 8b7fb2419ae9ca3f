/*
 * Builds mask components and masks, finds and numbers masks in a list, and packs coverage bytes
 * into text and back. The component builders put different quantities into the same few fields, so
 * a component can be read only together with its Kind. Packed coverage is Base64 over pairs of a
 * value byte and a run length; EncodeCoverage and DecodeCoverage must agree on that layout.
 */
#include "engine/Masks.h"

#include <algorithm>
#include <climits>

const std::array<const char*, MaskKindCount> KindNames = {"linear", "radial", "brush",
                                                          "lum",    "col",    "subj"};
const std::array<const char*, MaskOpCount> OpNames = {"add", "sub", "int"};

namespace {

// Fields a builder does not set afterwards keep the defaults of TMaskComponent.
TMaskComponent Component(TMaskKind kind, TMaskOp op) {
  TMaskComponent component;
  component.Kind = kind;
  component.Op = op;
  return component;
}

// The longest run one unsigned byte can count.
constexpr int MaxRun = 255;

bool IsBase64Char(QChar c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
         c == u'+' || c == u'/';
}

// Standard alphabet, padded to a multiple of four, "=" only at the end (at most two).
bool IsStrictBase64(const QString& text) {
  if (text.size() % 4 != 0) return false;
  qsizetype end = text.size();
  // Strips two "=" at most; a third is left for the alphabet check, which refuses it, as in
  // "A===".
  for (int pad = 0; pad < 2 && end > 0 && text[end - 1] == u'='; ++pad)
    --end;
  for (qsizetype i = 0; i < end; ++i)
    if (!IsBase64Char(text[i])) return false;
  return true;
}

}  // namespace

TMaskComponent NewLinearComponent(double x1, double y1, double x2, double y2, TMaskOp op) {
  TMaskComponent c = Component(mkLinear, op);
  c.X1 = x1;
  c.Y1 = y1;
  c.X2 = x2;
  c.Y2 = y2;
  return c;
}

TMaskComponent NewRadialComponent(double cx, double cy, double rx, double ry, TMaskOp op) {
  TMaskComponent c = Component(mkRadial, op);
  c.X1 = cx;
  c.Y1 = cy;
  c.RX = rx;
  c.RY = ry;
  c.Feather = DefaultFeather;
  return c;
}

// X1 and X2 hold the lightness limits here, not positions.
TMaskComponent NewLuminosityComponent(double lo, double hi, double feather, TMaskOp op) {
  TMaskComponent c = Component(mkLuminosity, op);
  c.X1 = lo;
  c.X2 = hi;
  c.Feather = feather;
  return c;
}

// X1 is the hue, X2 the range around it and Y1 the minimum saturation; whoever reads the component
// must use the same assignment.
TMaskComponent NewColorComponent(double hue, double range, double minSat, double feather,
                                 TMaskOp op) {
  TMaskComponent c = Component(mkColor, op);
  c.X1 = hue;
  c.X2 = range;
  c.Y1 = minSat;
  c.Feather = feather;
  return c;
}

TMaskComponent NewBrushComponent(const TBrushStroke& stroke, TMaskOp op) {
  TMaskComponent c = Component(mkBrush, op);
  c.Strokes.push_back(stroke);
  return c;
}

TMaskComponent NewSubjectComponent(int w, int h, const QByteArray& coverage, TMaskOp op) {
  TMaskComponent c = Component(mkSubject, op);
  c.DataW = w;
  c.DataH = h;
  c.Data = EncodeCoverage(coverage);
  return c;
}

TBrushStroke NewBrushStroke(TBrushShape shape, double radius, double feather, bool erase, double x,
                            double y) {
  // The point list is flat, x then y, and starts with this one point.
  return TBrushStroke{shape, radius, feather, erase, {x, y}};
}

TMask NewMask(int id, const TMaskComponent& component) {
  TMask mask;
  mask.Id = id;
  mask.Components.push_back(component);
  return mask;
}

int FindMask(const TMasks& masks, int id) {
  for (size_t i = 0; i < masks.size(); ++i)
    if (masks[i].Id == id) return int(i);
  return -1;
}

// Gaps are not filled: ids 1, 2 and 5 give 6. An empty list gives 1.
int NextMaskId(const TMasks& masks) {
  int largest = 0;
  for (const TMask& mask : masks)
    largest = std::max(largest, mask.Id);
  if (largest < INT_MAX) return largest + 1;
  // A stored list may hold the largest id there is; take the smallest free one instead of
  // overflowing.
  int id = 1;
  // Ends because a finite list cannot hold every positive id.
  while (FindMask(masks, id) >= 0)
    ++id;
  return id;
}

QString EncodeCoverage(const QByteArray& bytes) {
  QByteArray pairs;
  for (qsizetype i = 0; i < bytes.size();) {
    const char value = bytes[i];
    // Longer runs are split: 300 equal bytes become a pair with 255 and a pair with 45.
    qsizetype run = 1;
    while (run < MaxRun && i + run < bytes.size() && bytes[i + run] == value)
      ++run;
    pairs.append(value);
    pairs.append(char(run));
    i += run;
  }
  return QString::fromLatin1(pairs.toBase64());
}

// bytes is emptied first and filled only on full success, so a refusal never leaves partial
// coverage behind.
bool DecodeCoverage(const QString& text, int count, QByteArray& bytes) {
  bytes.clear();
  if (text.isEmpty() || count <= 0) return false;
  // Every run covers at least one byte, so a valid text holds at most count pairs; a longer one is
  // refused before anything is decoded.
  const qint64 maxTextLength = (2 * qint64(count) + 2) / 3 * 4;
  // For count 4 the limit is 8 bytes of pairs, (8 + 2) / 3 * 4 = 12 characters. The strict check
  // is needed because fromBase64 by default skips characters it does not know.
  if (text.size() > maxTextLength || !IsStrictBase64(text)) return false;
  const QByteArray pairs = QByteArray::fromBase64(text.toLatin1());
  if (pairs.size() % 2 != 0) return false;
  QByteArray out;
  out.reserve(count);
  for (qsizetype i = 0; i < pairs.size(); i += 2) {
    // Read as unsigned, since run lengths above 127 would be negative in a signed char.
    const int run = quint8(pairs[i + 1]);
    // Checked before appending, so out never grows beyond count, whatever the runs claim.
    if (run == 0 || out.size() + run > count) return false;
    out.append(run, pairs[i]);
  }
  // Runs that cover too little are refused as well.
  if (out.size() != count) return false;
  bytes = std::move(out);
  return true;
}
