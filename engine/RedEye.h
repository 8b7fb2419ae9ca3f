#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "engine/LinearImage.h"

// Red-eye removal: the spots of a photo (stored under the top-level edit key "redeye"), the
// correction the masked look applies last to every pixel, its data for the GPU renderer, and the
// search for a red pupil around the point where the user clicks.

struct TRedEyeSpot {
  double X = 0;       // centre, fractions of the native width and height of the source (before
  double Y = 0;       // crop, turns, flips and perspective)
  double Radius = 0;  // fraction of the native width, MinRedEyeRadius..MaxRedEyeRadius
  double Amount = 0;  // 0..1
};
using TRedEyeSpots = std::vector<TRedEyeSpot>;

inline constexpr const char* RedEyeKey = "redeye";
inline constexpr int MaxRedEyes = 16;
inline constexpr double DefaultRedEyeRadius = 0.012;
inline constexpr double MinRedEyeRadius = 0.001;
inline constexpr double MaxRedEyeRadius = 0.2;

// Compact JSON, "" for no spots: [{"x":0.41,"y":0.37,"r":0.012},{...,"a":0.8}], numbers in the
// masks' style, "a" only when the amount is not 1. A number that is not finite is written as its
// member's default.
QString RedEyeToJson(const TRedEyeSpots& spots);
// Never fails: what cannot be used is skipped or takes its default; at most MaxRedEyes spots.
TRedEyeSpots RedEyeFromJson(const QString& text);

// The correction for one native size; immutable, so one stage serves every thread of a render.
class TRedEyeStage {
 public:
  struct TPart {
    double CX = 0, CY = 0;  // centre in native pixels
    double InvR = 0;        // 1 / radius in native pixels
    double Amount = 0;
  };

  TRedEyeStage(const TRedEyeSpots& spots, double width, double height);

  // Pulls red towards the mean of green and blue and darkens, for pixels that are clearly red and
  // not black, within 1 radius fully and fading out to 1.4 radii. (x, y) in native pixels; in
  // single precision, spots in list order.
  void ProcessAt(float x, float y, float& r, float& g, float& b) const;
  // Appends 4 floats per spot in list order: centre x, centre y, 1 / radius, amount.
  void GpuData(std::vector<float>& floats) const;

  int Count() const { return int(fParts.size()); }

 private:
  std::vector<TPart> fParts;
};
using IRedEyeStage = std::shared_ptr<const TRedEyeStage>;

// No stage for no spots or a size that is not positive.
IRedEyeStage CreateRedEyeStage(const TRedEyeSpots& spots, double width, double height);

// Looks for a red pupil around (u, v), fractions of the image's own size: the reddest pixel near
// the click, grown into its region of red pixels. False (with a spot of zeros) when there is no
// image, a side under 8 pixels, no red pixel near the click, a region of 3 pixels or fewer, or one
// wider or taller than a tenth of the width. Reads only the (4S + 1)-square box around the click,
// S being 3 % of the width.
bool DetectRedEye(const ILinearImage& image, double u, double v, TRedEyeSpot& spot);
