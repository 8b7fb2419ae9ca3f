/*
 * Supplies the steps of the subject search: averaging pixels into Lab cells, blurring, sampling,
 * clustering colours, scoring colours against clusters, choosing a threshold and tidying a mask.
 * Samples travel as flat L, A, B triples from Gather to MakeClusters, whose clusters carry
 * precomputed terms that MinZ and BestLogLik read. Grids are stored row by row, and no state is
 * kept between calls. Ties go to the first candidate and nothing is random, so equal input gives
 * equal output.
 */
#include "engine/SubjectSteps.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Rounded to single before any comparison, so nearest-cluster choices here all compare values of
// the same precision.
float Distance2Single(const float* sample, const TCluster& c) {
  return float(ColourDistance2(sample[0], sample[1], sample[2], c.L, c.A, c.B));
}

// Marks with `label` every 4-connected cell reachable from start through member cells still marked
// `unvisited`, calling visit for each; an explicit stack keeps deep regions off the call stack.
template <class TVisit>
void Flood(int start, int w, int h, const std::vector<char>& member, std::vector<int>& marks,
           int unvisited, int label, TVisit visit) {
  std::vector<int> stack{start};
  // Cells are marked when pushed, not when popped, so none is stacked twice. The label must differ
  // from `unvisited`, or the loop would never end.
  marks[size_t(start)] = label;
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    visit(i);
    const int x = i % w, y = i / w;
    // The tests on x stop a step from wrapping into the neighbouring row.
    const int next[4] = {x > 0 ? i - 1 : -1, x < w - 1 ? i + 1 : -1, y > 0 ? i - w : -1,
                         y < h - 1 ? i + w : -1};
    for (int c : next) {
      if (c < 0 || !member[size_t(c)] || marks[size_t(c)] != unvisited) continue;
      marks[size_t(c)] = label;
      stack.push_back(c);
    }
  }
}

}  // namespace

// Squared, with the lightness difference scaled by WeightL first; callers that need a real
// distance take the root themselves.
double ColourDistance2(float l1, float a1, float b1, float l2, float a2, float b2) {
  const double dl = WeightL * (double(l1) - l2);
  const double da = double(a1) - a2;
  const double db = double(b1) - b2;
  return dl * dl + da * da + db * db;
}

TLabPlanes ToLab(const TLinearImage& image, int w, int h) {
  const size_t n = size_t(w) * size_t(h);
  // Whole-number sums are exact in any order. Signed 32 bits would overflow after about 32768
  // full-scale pixels in one cell.
  std::vector<std::array<qint64, 3>> sums(n, {0, 0, 0});
  std::vector<qint64> counts(n, 0);
  const int iw = image.Width(), ih = image.Height();
  const quint16* pixels = image.Pixels();
  for (int y = 0; y < ih; ++y) {
    // Rounds down, so each pixel lands in exactly one cell: with 3000 rows and 240 cells, row 12
    // goes to cell 0 and row 13 to cell 1.
    const size_t rowCell = size_t(qint64(y) * h / ih) * w;
    const quint16* p = pixels + size_t(y) * iw * 3;
    for (int x = 0; x < iw; ++x, p += 3) {
      const size_t cell = rowCell + size_t(qint64(x) * w / iw);
      sums[cell][0] += p[0];
      sums[cell][1] += p[1];
      sums[cell][2] += p[2];
      ++counts[cell];
    }
  }
  TLabPlanes lab{TCells(n, 0), TCells(n, 0), TCells(n, 0)};
  // The straight piece near 0 avoids the cube root's steep start; f(0) is 16 / 116, which makes
  // the lightness of black exactly 0.
  const auto f = [](double t) {
    return t > 0.008856451679035631 ? std::cbrt(t) : (903.2962962962963 * t + 16) / 116;
  };
  for (size_t i = 0; i < n; ++i) {
    // Happens only when the grid is finer than the image; such a cell keeps 0 in all planes
    // instead of dividing by 0.
    if (counts[i] == 0) continue;
    // Averages and scales to 0..1 in one division. The mean is taken on the linear samples, before
    // the cube root.
    const double scale = double(counts[i]) * 65535;
    const double r = sums[i][0] / scale, g = sums[i][1] / scale, b = sums[i][2] / scale;
    // This matrix belongs to subject detection and is deliberately not the engine's ToXyz.
    const double X = 0.7977604897 * r + 0.1351858372 * g + 0.0313493496 * b;
    const double Y = 0.2880711282 * r + 0.7118432178 * g + 0.000085654 * b;
    const double Z = 0.8251046025 * b;
    // Divides by the white point, so equal r, g and b come out with A and B close to 0.
    const double fx = f(std::max(X, 0.0) / 0.9642), fy = f(std::max(Y, 0.0)),
                 fz = f(std::max(Z, 0.0) / 0.8249);
    lab.L[i] = float(116 * fy - 16);
    lab.A[i] = float(500 * (fx - fy));
    lab.B[i] = float(200 * (fy - fz));
  }
  return lab;
}

// Blurs rows into a second plane and columns back, with a running sum, so the cost does not grow
// with r.
void BoxBlur(TCells& plane, int w, int h, int r) {
  if (r <= 0) return;
  const float taps = float(2 * r + 1);
  // One line of the plane: `count` values `step` apart from `first`, read from `in`, written to
  // out.
  const auto line = [r, taps](const float* in, float* out, int count, int step) {
    const auto at = [&](int i) { return in[size_t(std::clamp(i, 0, count - 1)) * step]; };
    float sum = 0;
    for (int j = -r; j <= r; ++j)
      sum += at(j);
    for (int i = 0; i < count; ++i) {
      out[size_t(i) * step] = sum / taps;
      // Still needs the original value at i - r after that place has been written, so in and out
      // must not overlap.
      sum = sum + at(i + r + 1) - at(i - r);
    }
  };
  TCells temp(plane.size());
  for (int y = 0; y < h; ++y)
    line(plane.data() + size_t(y) * w, temp.data() + size_t(y) * w, w, 1);
  for (int x = 0; x < w; ++x)
    line(temp.data() + x, plane.data() + x, h, w);
}

// Takes every stride-th selected cell, spread over the whole grid. The cap sets the stride, which
// rounds down, and is not a strict limit: 15000 cells with a cap of 6000 give stride 2 and 7500
// samples.
std::vector<float> Gather(const TSelection& selection, const TLabPlanes& lab, int cap) {
  const qint64 count = std::count(selection.begin(), selection.end(), true);
  const qint64 stride = std::max<qint64>(1, count / std::max(1, cap));
  std::vector<float> samples;
  qint64 ordinal = 0;
  for (size_t i = 0; i < selection.size(); ++i) {
    if (!selection[i]) continue;
    if (ordinal++ % stride != 0) continue;
    samples.insert(samples.end(), {lab.L[i], lab.A[i], lab.B[i]});
  }
  return samples;
}

// K-means with a fixed start: the sample nearest the mean, then repeatedly the one farthest from
// all centres so far. It may return fewer than k clusters, and none for no samples.
TClusters MakeClusters(const std::vector<float>& samples, int k) {
  const int n = int(samples.size() / 3);
  if (n == 0) return {};
  k = std::min(k, n);
  const float* s = samples.data();

  double meanL = 0, meanA = 0, meanB = 0;
  for (int i = 0; i < n; ++i) {
    meanL += s[i * 3];
    meanA += s[i * 3 + 1];
    meanB += s[i * 3 + 2];
  }
  meanL /= n, meanA /= n, meanB /= n;
  int first = 0;
  double firstDistance = std::numeric_limits<double>::infinity();
  for (int i = 0; i < n; ++i) {
    // The mean stays in double: rounding it to single could change which sample is nearest.
    const double dl = WeightL * (double(s[i * 3]) - meanL);
    const double da = double(s[i * 3 + 1]) - meanA, db = double(s[i * 3 + 2]) - meanB;
    const double d = dl * dl + da * da + db * db;
    if (d < firstDistance) firstDistance = d, first = i;
  }
  TClusters centres;
  const auto addCentre = [&](int i) {
    centres.push_back({s[i * 3], s[i * 3 + 1], s[i * 3 + 2], 0, 0, 0, 0});
  };
  addCentre(first);
  // Holds each sample's distance to its closest centre, so only the newest centre has to be
  // compared in each turn.
  std::vector<float> nearest(size_t(n), std::numeric_limits<float>::max());
  while (int(centres.size()) < k) {
    int farthest = 0;
    for (int i = 0; i < n; ++i) {
      nearest[size_t(i)] = std::min(nearest[size_t(i)], Distance2Single(s + i * 3, centres.back()));
      if (nearest[size_t(i)] > nearest[size_t(farthest)]) farthest = i;
    }
    // With fewer distinct colours than k this repeats an existing centre. Ties go to the lower
    // index, so the copy wins no samples and is dropped at the end.
    addCentre(farthest);
  }

  std::vector<int> owner(size_t(n), 0);
  // A fixed number of rounds, with no test for convergence, bounds the work.
  for (int round = 0; round < 8; ++round) {
    for (int i = 0; i < n; ++i) {
      float best = Distance2Single(s + i * 3, centres[0]);
      owner[size_t(i)] = 0;
      for (int c = 1; c < k; ++c) {
        const float d = Distance2Single(s + i * 3, centres[size_t(c)]);
        if (d < best) best = d, owner[size_t(i)] = c;
      }
    }
    std::vector<std::array<double, 4>> sums(size_t(k), {0, 0, 0, 0});
    for (int i = 0; i < n; ++i) {
      auto& sum = sums[size_t(owner[size_t(i)])];
      sum[0] += s[i * 3], sum[1] += s[i * 3 + 1], sum[2] += s[i * 3 + 2], sum[3] += 1;
    }
    for (int c = 0; c < k; ++c) {
      const auto& sum = sums[size_t(c)];
      // A centre without samples stays where it is, which avoids 0 / 0 and lets it win samples in
      // a later round.
      if (sum[3] == 0) continue;
      centres[size_t(c)].L = float(sum[0] / sum[3]);
      centres[size_t(c)].A = float(sum[1] / sum[3]);
      centres[size_t(c)].B = float(sum[2] / sum[3]);
    }
  }

  std::vector<double> spread(size_t(k), 0);
  std::vector<int> members(size_t(k), 0);
  for (int i = 0; i < n; ++i) {
    const int c = owner[size_t(i)];
    // Uses the owners of the last round against the centres moved after it.
    spread[size_t(c)] += Distance2Single(s + i * 3, centres[size_t(c)]);
    ++members[size_t(c)];
  }
  TClusters clusters;
  for (int c = 0; c < k; ++c) {
    if (members[size_t(c)] == 0) continue;
    TCluster cluster = centres[size_t(c)];
    // One spread serves all three axes, hence the 3: 100 members with a summed squared distance of
    // 1200 give 2. A spread of 0 is raised to MinSigma before the logarithm and the inverse below.
    cluster.Sigma =
        std::max(MinSigma, float(std::sqrt(spread[size_t(c)] / (3.0 * members[size_t(c)]))));
    cluster.LogW = float(std::log(double(members[size_t(c)]) / n));
    // The constant part of the log density: share of samples, less one log(Sigma) per axis. The
    // term in 2 pi is the same for every cluster and is left out, so values are good only for
    // comparison.
    cluster.LogNorm = float(double(cluster.LogW) - 3 * std::log(double(cluster.Sigma)));
    cluster.InvSigma2 = float(1 / (double(cluster.Sigma) * cluster.Sigma));
    clusters.push_back(cluster);
  }
  return clusters;
}

// LogW is the log of a cluster's share, so a share of 0.03 drops those with under 240 of 8000
// samples. The rest keep their weights without rescaling. If none qualifies, all are returned, so
// a model is never emptied.
TClusters DropSmall(const TClusters& clusters, double share) {
  TClusters kept;
  for (const TCluster& c : clusters)
    if (std::exp(double(c.LogW)) >= share) kept.push_back(c);
  return kept.empty() ? clusters : kept;
}

// Keeps the clusters that look like surroundings: those found on at least two sides of the frame,
// or holding a third of it. A colour on one side only, such as a subject cut off by the lower
// edge, is left out unless it is that large.
TClusters FrameBackground(const TClusters& clusters, const TLabPlanes& lab, int w, int h, int f) {
  enum { Top, Bottom, Left, Right, Sides };
  std::vector<std::array<int, Sides>> perSide(clusters.size(), {0, 0, 0, 0});
  std::vector<int> perCluster(clusters.size(), 0);
  std::array<int, Sides> sideCells = {0, 0, 0, 0};
  int total = 0;
  if (clusters.empty()) return {};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!(x < f || y < f || x >= w - f || y >= h - f)) continue;
      // Each frame cell counts for its nearest side only. Ties keep the earlier choice in the
      // order top, bottom, left, right, so the corner (0, 0) belongs to the top.
      int side = Top, best = y;
      if (h - 1 - y < best) side = Bottom, best = h - 1 - y;
      if (x < best) side = Left, best = x;
      if (w - 1 - x < best) side = Right, best = w - 1 - x;
      const size_t i = size_t(y) * w + x;
      const float sample[3] = {lab.L[i], lab.A[i], lab.B[i]};
      size_t nearest = 0;
      float nearestDistance = Distance2Single(sample, clusters[0]);
      for (size_t c = 1; c < clusters.size(); ++c) {
        const float d = Distance2Single(sample, clusters[c]);
        if (d < nearestDistance) nearestDistance = d, nearest = c;
      }
      ++perSide[nearest][size_t(side)];
      ++perCluster[nearest];
      ++sideCells[size_t(side)];
      ++total;
    }
  }
  TClusters background;
  for (size_t c = 0; c < clusters.size(); ++c) {
    int sides = 0;
    // A side counts when the cluster holds at least a twelfth of its cells, 50 of 600; multiplying
    // avoids rounding.
    for (int side = 0; side < Sides; ++side)
      if (sideCells[size_t(side)] > 0 && perSide[c][size_t(side)] * 12 >= sideCells[size_t(side)])
        ++sides;
    if (sides >= 2 || perCluster[c] * 3 >= total) background.push_back(clusters[c]);
  }
  return background.empty() ? clusters : background;
}

// Distance to the closest cluster in units of its own spread: 6 away from a Sigma of 2 is 3. A
// loose cluster therefore reaches further than a tight one. No clusters give the largest float.
float MinZ(const TClusters& clusters, float l, float a, float b) {
  float best = std::numeric_limits<float>::max();
  const float sample[3] = {l, a, b};
  for (const TCluster& c : clusters)
    best = std::min(best, float(std::sqrt(double(Distance2Single(sample, c))) / c.Sigma));
  return best;
}

// Scores by the single best cluster, not by the sum over all. The result is a log value without
// the shared constant, so use it only in differences, as FindSubject does.
float BestLogLik(const TClusters& clusters, float l, float a, float b) {
  float best = std::numeric_limits<float>::lowest();
  const float sample[3] = {l, a, b};
  for (const TCluster& c : clusters)
    best =
        std::max(best, float(double(c.LogNorm) - 0.5 * c.InvSigma2 * Distance2Single(sample, c)));
  return best;
}

// Otsu's method: tries each bin as the last of the lower class and keeps the split with the
// greatest variance between the two classes.
float OtsuThreshold(const TCells& values) {
  std::array<qint64, Bins> histogram{};
  for (float v : values) {
    const double scaled = std::trunc(double(v) * Bins);
    // A value of 1 would fall one past the last bin and is clamped into it. A value that is not a
    // number must become 0 first, since clamp lets it through and its conversion to an integer is
    // undefined.
    ++histogram[size_t(std::clamp(std::isnan(scaled) ? 0.0 : scaled, 0.0, double(Bins - 1)))];
  }
  const double total = double(values.size());
  double sum = 0;
  for (int k = 0; k < Bins; ++k)
    sum += double(k) * histogram[size_t(k)];
  // Stays in use when all values share one bin, because the loop then never reaches a score.
  int best = Bins / 2;
  double bestScore = -1, weightB = 0, sumB = 0;
  for (int k = 0; k < Bins; ++k) {
    weightB += histogram[size_t(k)];
    // Both classes need members, or one of the means below would be 0 / 0.
    if (weightB == 0) continue;
    const double weightF = total - weightB;
    if (weightF == 0) break;
    sumB += double(k) * histogram[size_t(k)];
    const double meanB = sumB / weightB, meanF = (sum - sumB) / weightF;
    const double score = weightB * weightF * (meanB - meanF) * (meanB - meanF);
    if (score > bestScore) bestScore = score, best = k;
  }
  // The upper edge of the chosen bin, so bins up to and including it lie below the threshold.
  return float(best + 1) / Bins;
}

// Works in two stages whose order matters: small regions are removed first, then holes are filled.
// A removed region that lies inside a hole of a kept one therefore returns as part of the filling.
void CleanShape(TSelection& subject, const TCells& weights, int w, int h) {
  const int n = w * h;
  const std::vector<char> inSubject(subject.begin(), subject.end());
  std::vector<int> labels(size_t(n), -1);
  std::vector<qint64> areas;
  std::vector<double> regionWeights;
  for (int i = 0; i < n; ++i) {
    if (!inSubject[size_t(i)] || labels[size_t(i)] >= 0) continue;
    // The label is also the region's index in areas and regionWeights, so the two lists must grow
    // together.
    const int label = int(areas.size());
    qint64 area = 0;
    double weight = 0;
    Flood(i, w, h, inSubject, labels, -1, label, [&](int cell) {
      ++area;
      weight += weights[size_t(cell)];
    });
    areas.push_back(area);
    regionWeights.push_back(weight);
  }
  // The main region has the greatest summed weight, not the greatest area. It stays -1 when no
  // region has a positive weight, and the mask is then cleared.
  int main = -1;
  for (int r = 0; r < int(areas.size()); ++r)
    if (regionWeights[size_t(r)] > 0 &&
        (main < 0 || regionWeights[size_t(r)] > regionWeights[size_t(main)]))
      main = r;
  std::vector<bool> kept(areas.size(), false);
  // Another region must have a quarter of the main one's weight and a minimum size, 512 cells on a
  // 320 x 240 grid.
  for (int r = 0; r < int(areas.size()); ++r)
    kept[size_t(r)] =
        r == main || (main >= 0 && regionWeights[size_t(r)] >= regionWeights[size_t(main)] / 4 &&
                      areas[size_t(r)] >= n / 150);
  for (int i = 0; i < n; ++i)
    subject[size_t(i)] = labels[size_t(i)] >= 0 && kept[size_t(labels[size_t(i)])];

  // Holes: whatever a flood from the outer ring through non-subject cells cannot reach.
  auto outside = std::vector<char>(size_t(n));
  for (int i = 0; i < n; ++i)
    outside[size_t(i)] = !subject[size_t(i)];
  std::vector<int> reached(size_t(n), 0);
  for (int i = 0; i < n; ++i) {
    const int x = i % w, y = i / w;
    const bool ring = x == 0 || y == 0 || x == w - 1 || y == h - 1;
    // Flood joins cells by their sides only, so a diagonal gap in the outline does not let it into
    // a hole.
    if (ring && outside[size_t(i)] && reached[size_t(i)] == 0)
      Flood(i, w, h, outside, reached, 0, 1, [](int) {});
  }
  // Subject cells were never reached either and simply stay set.
  for (int i = 0; i < n; ++i)
    if (reached[size_t(i)] == 0) subject[size_t(i)] = true;
}
