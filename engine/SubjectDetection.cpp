/*
 * Finds the subject by colour on a small Lab grid. The frame of the picture supplies the
 * background colours, and cells far from them, near the centre and close to edges get a high
 * saliency. That saliency seeds colour models of foreground and background, which are refitted
 * three times while a smoothing step draws similar neighbours together. The final mask is cleaned,
 * checked for size and softened into bytes. All planes share one row-by-row index, y * w + x.
 */
#include "engine/SubjectDetection.h"

#include <algorithm>
#include <cmath>

#include "engine/SubjectSteps.h"

namespace {

float SmoothStep(float w) {
  return w <= 0 ? 0 : w >= 1 ? 1 : w * w * (3 - 2 * w);
}

// Edge strength of every cell from the blurred lightness, 0 on the outermost ring.
TCells Gradient(const TCells& l, int w, int h) {
  TCells g(l.size(), 0);
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) {
      const size_t i = size_t(y) * w + x;
      const double dx = double(l[i + 1]) - l[i - 1];
      const double dy = double(l[i + w]) - l[i - w];
      g[i] = float(std::sqrt(dx * dx + dy * dy));
    }
  return g;
}

// exp(-d^2 / 200) for each cell and each of its eight neighbours; 0 outside the grid.
std::vector<float> Affinities(const TLabPlanes& lab, int w, int h) {
  // Cell i owns the entries i * 8 to i * 8 + 7, in the order of the neighbour tables; Smooth must
  // walk them in the same order.
  std::vector<float> affinity(size_t(w) * h * 8, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y) * w + x;
      for (int k = 0; k < 8; ++k) {
        const int nx = x + NeighbourDX[size_t(k)], ny = y + NeighbourDY[size_t(k)];
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const size_t j = size_t(ny) * w + nx;
        // A squared distance of 200 gives 0.37, and equal colours give 1.
        affinity[i * 8 + size_t(k)] = float(std::exp(
            -ColourDistance2(lab.L[i], lab.A[i], lab.B[i], lab.L[j], lab.A[j], lab.B[j]) / 200));
      }
    }
  return affinity;
}

// Five passes that pull each cell's probability towards its colour-similar neighbours.
void Smooth(TCells& probability, const std::vector<float>& affinity, int w, int h) {
  // A pass reads only the previous pass's values, so the order of cells does not matter.
  TCells next(probability.size());
  for (int pass = 0; pass < 5; ++pass) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t i = size_t(y) * w + x;
        // The cell counts itself with weight 1, so the divisor cannot be 0 even without similar
        // neighbours.
        double sum = probability[i], weight = 1;
        for (int k = 0; k < 8; ++k) {
          const int nx = x + NeighbourDX[size_t(k)], ny = y + NeighbourDY[size_t(k)];
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const float a = affinity[i * 8 + size_t(k)];
          sum += double(a) * probability[size_t(ny) * w + nx];
          weight += a;
        }
        next[i] = float(sum / weight);
      }
    probability.swap(next);
  }
}

}  // namespace

bool FindSubject(const ILinearImage& image, TSubjectResult& result) {
  result = TSubjectResult{};
  if (!image || image->Width() < 16 || image->Height() < 16) return false;

  const double s = std::min(1.0, double(SubjectSide) / std::max(image->Width(), image->Height()));
  // The scale never enlarges, and the floor of 16 serves long, narrow pictures. As both sides of
  // the image are at least 16, the grid is never finer than the image.
  const int w = std::max(16, int(std::nearbyint(image->Width() * s)));
  const int h = std::max(16, int(std::nearbyint(image->Height() * s)));
  const size_t n = size_t(w) * h;
  TLabPlanes lab = ToLab(*image, w, h);
  BoxBlur(lab.L, w, h, 1);
  BoxBlur(lab.A, w, h, 1);
  BoxBlur(lab.B, w, h, 1);

  const int rounded = int(std::nearbyint(FrameShare * std::min(w, h)));
  const int frame = rounded >= 2 ? rounded : 2;
  TSelection inFrame(n);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      inFrame[size_t(y) * w + x] = x < frame || y < frame || x >= w - frame || y >= h - frame;
  // FrameBackground tests the frame with the same condition as the loop above; the two must stay
  // alike.
  const TClusters background =
      FrameBackground(MakeClusters(Gather(inFrame, lab, 6000), 5), lab, w, h, frame);
  if (background.empty()) return false;

  TCells saliency(n);
  // A distance of 1.5 spreads or less gives 0, 3 gives 0.5, and 4.5 or more gives 1.
  for (size_t i = 0; i < n; ++i)
    saliency[i] = SmoothStep(float((MinZ(background, lab.L[i], lab.A[i], lab.B[i]) - 1.5) / 3));

  TCells gradient = Gradient(lab.L, w, h);
  BoxBlur(gradient, w, h, 4);
  // A copy, because nth_element reorders its input and the gradient is still needed cell by cell.
  TCells sorted = gradient;
  const size_t at = std::min(n - 1, 9 * n / 10);
  std::nth_element(sorted.begin(), sorted.begin() + qsizetype(at), sorted.end());
  // The 90th percentile stands for a strong edge, so a few extreme cells do not set the scale; the
  // addend covers a flat picture.
  const double edgeNorm = double(sorted[at]) + 0.001;
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  float largest = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y) * w + x;
      const double dx = (x - cx) / (0.35 * w), dy = (y - cy) / (0.35 * h);
      const double prior = std::exp(-0.5 * (dx * dx + dy * dy));
      const double edge = std::sqrt(std::min(1.0, gradient[i] / edgeNorm));
      // Position and edges only weaken a cell: the factors bottom out at 0.4 and 0.55, so at least
      // 0.22 of the colour saliency remains.
      saliency[i] = float(saliency[i] * (0.6 * prior + 0.4) * (0.45 * edge + 0.55));
      largest = std::max(largest, saliency[i]);
    }
  if (largest < 0.15f) return false;  // nothing stands out from the background
  for (float& v : saliency)
    v /= largest;

  const float threshold = OtsuThreshold(saliency);
  TSelection foreground(n), backgroundCells(n);
  for (size_t i = 0; i < n; ++i) {
    // Cells from half the threshold up to the threshold join neither side, which keeps doubtful
    // colours out of the first models.
    foreground[i] = saliency[i] > threshold;
    backgroundCells[i] = saliency[i] < threshold / 2;
  }
  const std::vector<float> affinity = Affinities(lab, w, h);
  TCells probability(n);
  for (int iteration = 0; iteration < 3; ++iteration) {
    const std::vector<float> fgSamples = Gather(foreground, lab, 8000);
    // Counts floats, three to a sample, so 60 means 20 cells.
    if (fgSamples.size() < 60) return false;
    const TClusters fg = DropSmall(MakeClusters(fgSamples, 4), 0.03);
    const std::vector<float> bgSamples = Gather(backgroundCells, lab, 8000);
    if (bgSamples.size() < 60) return false;
    const TClusters bg = DropSmall(MakeClusters(bgSamples, 5), 0.03);
    for (size_t i = 0; i < n; ++i) {
      // Log-likelihood ratio of the two models plus a pull from the saliency. The saliency stays
      // the same in all three rounds, so the models cannot drift freely from the first estimate.
      // The clamp keeps the probability strictly between 0 and 1.
      const double z = double(BestLogLik(fg, lab.L[i], lab.A[i], lab.B[i])) -
                       BestLogLik(bg, lab.L[i], lab.A[i], lab.B[i]) +
                       2.2 * (double(saliency[i]) - threshold);
      probability[i] = float(1 / (1 + std::exp(-std::clamp(z, -12.0, 12.0))));
    }
    Smooth(probability, affinity, w, h);
    for (size_t i = 0; i < n; ++i) {
      // Reseeds the next round's models; cells from 0.4 to 0.6 sit it out.
      foreground[i] = probability[i] > 0.6f;
      backgroundCells[i] = probability[i] < 0.4f;
    }
  }

  TSelection subject(n);
  for (size_t i = 0; i < n; ++i)
    subject[i] = probability[i] > 0.5f;
  CleanShape(subject, probability, w, h);
  const double area = double(std::count(subject.begin(), subject.end(), true)) / double(n);
  if (area < 0.015 || area > 0.85) return false;

  TCells coverage(n);
  for (size_t i = 0; i < n; ++i)
    coverage[i] = subject[i] ? 1 : 0;
  // Two passes turn a straight border into the steps 1/9, 3/9, 6/9 and 8/9, stored as 28, 85, 170
  // and 227.
  BoxBlur(coverage, w, h, 1);
  BoxBlur(coverage, w, h, 1);
  // Filled only after the last test, so a false return leaves the result cleared.
  result.W = w;
  result.H = h;
  result.Area = area;
  result.Coverage.resize(qsizetype(n));
  // Through unsigned char: a float above 127 converted straight to the signed char is undefined.
  for (size_t i = 0; i < n; ++i)
    result.Coverage[qsizetype(i)] =
        char(uchar(std::clamp(std::nearbyint(coverage[i] * 255.0f), 0.0f, 255.0f)));
  return true;
}
