/*
 * Stores red-eye spots as JSON, corrects pixels inside them and finds a new spot from a click.
 * Spots hold fractions of the picture size, which the stage turns into pixel centres and inverse
 * radii once, so that ProcessAt and GpuData work from the same numbers. The search reads 16-bit
 * samples through TPixels: it picks a seed pixel, grows it into a region and measures that region.
 */
#include "engine/RedEye.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Json.h"
#include "core/KelvoError.h"
#include "engine/MasksJson.h"

namespace {

// Expects t in 0..1 and does not clamp, so callers test the ends first. It is flat at 0 and 1,
// which hides where a fade begins.
float Smooth(float t) {
  return t * t * (3 - 2 * t);
}

// Samples of 16-bit pixels: a pixel is red when its red sample is at least 1500 and 1.7 times the
// larger of green and blue.
struct TPixels {
  const quint16* Data;
  int W;
  const quint16* At(int x, int y) const { return Data + (size_t(y) * size_t(W) + size_t(x)) * 3; }
  static int Other(const quint16* p) { return std::max(p[1], p[2]); }
  bool IsRed(int x, int y) const {
    const quint16* p = At(x, y);
    // Whole numbers keep the 1.7 ratio exact: red 3400 against 2000 gives 34000 >= 34000 and
    // passes.
    return p[0] >= 1500 && 10 * int(p[0]) >= 17 * Other(p);
  }
};

}  // namespace

QString RedEyeToJson(const TRedEyeSpots& spots) {
  if (spots.empty()) return {};
  TJson json = TJson::array();
  for (const TRedEyeSpot& spot : spots) {
    TJson item = TJson::object();
    item["x"] = MaskJsonNumber(spot.X, 0.5);
    item["y"] = MaskJsonNumber(spot.Y, 0.5);
    item["r"] = MaskJsonNumber(spot.Radius, DefaultRedEyeRadius);
    // An amount left out is read back as 1 by RedEyeFromJson, so both a full amount and one that
    // is not finite can be dropped here.
    if (std::isfinite(spot.Amount) && std::abs(spot.Amount - 1) > 1e-6)
      item["a"] = MaskJsonNumber(spot.Amount, 1);
    json.push_back(std::move(item));
  }
  return JsonToText(json, JsonCompact);
}

TRedEyeSpots RedEyeFromJson(const QString& text) {
  TRedEyeSpots spots;
  if (text.isEmpty()) return spots;
  TJson json;
  try {
    json = ParseJson(text);
  } catch (const EJsonError&) {
    return spots;  // a damaged value shows the photo without correction
  }
  if (!json.is_array()) return spots;
  for (const TJson& item : json) {
    // Counts the spots accepted so far; entries that are not objects do not use up the limit.
    if (int(spots.size()) >= MaxRedEyes) break;
    if (!item.is_object()) continue;
    TRedEyeSpot spot;
    spot.X = MaskJsonNum(item, "x", 0.5);
    spot.Y = MaskJsonNum(item, "y", 0.5);
    spot.Radius =
        std::clamp(MaskJsonNum(item, "r", DefaultRedEyeRadius), MinRedEyeRadius, MaxRedEyeRadius);
    spot.Amount = std::clamp(MaskJsonNum(item, "a", 1), 0.0, 1.0);
    spots.push_back(spot);
  }
  return spots;
}

// The radius scales with the width alone, so a spot stays a circle in any aspect ratio. The floor
// of half a pixel keeps the inverse finite: radius 0.012 at width 4000 is 48 pixels, stored as
// 1/48.
TRedEyeStage::TRedEyeStage(const TRedEyeSpots& spots, double width, double height) {
  fParts.reserve(spots.size());
  for (const TRedEyeSpot& spot : spots)
    fParts.push_back(
        {spot.X * width, spot.Y * height, 1 / std::max(spot.Radius * width, 0.5), spot.Amount});
}

// Each spot works on the colour the earlier ones left, so overlapping spots depend on list order.
// The strength k is a product of four factors, and any one at 0 leaves the pixel alone.
void TRedEyeStage::ProcessAt(float x, float y, float& r, float& g, float& b) const {
  for (const TPart& p : fParts) {
    const float dx = x - float(p.CX), dy = y - float(p.CY);
    const float d = std::sqrt(dx * dx + dy * dy) * float(p.InvR);
    // Written as a negated test so that a distance that is not a number is skipped too.
    if (!(d < 1.4f)) continue;
    const float e = d <= 1 ? 1 : 1 - Smooth((d - 1) / 0.4f);
    // The small addend avoids a division by zero where green and blue are both 0.
    const float q = r / (std::max(g, b) + 0.00001f);
    const float h = q <= 1.25f ? 0 : (q >= 2.2f ? 1 : Smooth((q - 1.25f) / 0.95f));
    // Near black the ratio q says little about colour, so the effect fades in between red 0.002
    // and 0.02.
    const float l = r <= 0.002f ? 0 : (r >= 0.02f ? 1 : Smooth((r - 0.002f) / 0.018f));
    const float k = e * h * l * float(p.Amount);
    if (!(k > 0)) continue;
    // Red moves before the dimming, while g and b still hold their old values. With k = 1, (0.6,
    // 0.2, 0.2) becomes 0.2 in each channel and then 0.1.
    r = r + ((g + b) / 2 - r) * k;
    const float dim = 1 - 0.5f * k;
    r *= dim;
    g *= dim;
    b *= dim;
  }
}

void TRedEyeStage::GpuData(std::vector<float>& floats) const {
  for (const TPart& p : fParts)
    floats.insert(floats.end(), {float(p.CX), float(p.CY), float(p.InvR), float(p.Amount)});
}

IRedEyeStage CreateRedEyeStage(const TRedEyeSpots& spots, double width, double height) {
  // The negated comparisons also turn away sizes that are not numbers.
  if (spots.empty() || !(width > 0) || !(height > 0)) return nullptr;
  return std::make_shared<const TRedEyeStage>(spots, width, height);
}

bool DetectRedEye(const ILinearImage& image, double u, double v, TRedEyeSpot& spot) {
  spot = TRedEyeSpot{};
  if (!image || image->Width() < 8 || image->Height() < 8 || !std::isfinite(u) || !std::isfinite(v))
    return false;
  const int w = image->Width(), h = image->Height();
  const TPixels px{image->Pixels(), w};
  const int s = std::max(int(std::nearbyint(0.03 * w)), 6);
  // A click at u = 1 rounds to w, one past the last column, hence the clamp.
  const int sx = int(std::clamp(std::nearbyint(u * w), 0.0, w - 1.0));
  const int sy = int(std::clamp(std::nearbyint(v * h), 0.0, h - 1.0));

  // The pupil centre: the reddest pixel within S / 2 + 1 of the click, the first of equal ones.
  const int reach = s / 2 + 1;
  int bestX = -1, bestY = -1, best = 0;
  for (int y = std::max(0, sy - s); y <= std::min(h - 1, sy + s); ++y)
    for (int x = std::max(0, sx - s); x <= std::min(w - 1, sx + s); ++x) {
      if ((x - sx) * (x - sx) + (y - sy) * (y - sy) > reach * reach || !px.IsRed(x, y)) continue;
      const quint16* p = px.At(x, y);
      const int score = int(p[0]) - TPixels::Other(p);
      // A red pixel scores above 0, so bestX stays -1 only when none was in reach. The strict
      // comparison keeps the first of equals.
      if (score > best) best = score, bestX = x, bestY = y;
    }
  if (bestX < 0) return false;

  // Its region: red pixels joined to it through their 8 neighbours, within 2 S of the click. The
  // visited marks cover only that box.
  const int bx0 = std::max(0, sx - 2 * s), bx1 = std::min(w - 1, sx + 2 * s);
  const int by0 = std::max(0, sy - 2 * s), by1 = std::min(h - 1, sy + 2 * s);
  const int bw = bx1 - bx0 + 1;
  std::vector<quint8> visited(size_t(bw) * size_t(by1 - by0 + 1), 0);
  auto mark = [&](int x, int y) { visited[size_t(y - by0) * size_t(bw) + size_t(x - bx0)] = 1; };
  auto seen = [&](int x, int y) {
    return visited[size_t(y - by0) * size_t(bw) + size_t(x - bx0)] != 0;
  };
  std::vector<std::pair<int, int>> queue;
  queue.emplace_back(bestX, bestY);
  mark(bestX, bestY);
  int minX = bestX, maxX = bestX, minY = bestY, maxY = bestY, count = 0;
  for (size_t head = 0; head < queue.size(); ++head) {
    // Copied by value, since emplace_back below may move the queue's storage.
    const auto [x, y] = queue[head];
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
    ++count;
    for (int ny = y - 1; ny <= y + 1; ++ny)
      for (int nx = x - 1; nx <= x + 1; ++nx) {
        if ((nx == x && ny == y) || nx < bx0 || nx > bx1 || ny < by0 || ny > by1 || seen(nx, ny))
          continue;
        // Marked before the colour test, so a pixel is tested and queued at most once.
        mark(nx, ny);
        if (px.IsRed(nx, ny)) queue.emplace_back(nx, ny);
      }
  }
  // Both extents are held against the width, the unit of the radius.
  if (count < 4 || maxX - minX > 0.1 * w || maxY - minY > 0.1 * w) return false;

  // The added 0.5 aims at pixel centres: columns 10 to 14 of 100 give 12.5 / 100 = 0.125.
  spot.X = ((minX + maxX) / 2.0 + 0.5) / w;
  spot.Y = ((minY + maxY) / 2.0 + 0.5) / h;
  // Takes the larger of the radius of a disc of equal area and half the longer side, so a thin or
  // broken region is still covered. A full 5 x 5 block gives 2.82 against 2.5; the factor 1.2 then
  // adds a margin.
  const double r =
      std::max(std::sqrt(count / std::numbers::pi), std::max(maxX - minX, maxY - minY) / 2.0 + 0.5);
  spot.Radius = std::clamp(1.2 * r / w, MinRedEyeRadius, MaxRedEyeRadius);
  spot.Amount = 1;
  return true;
}
