#pragma once

#include <QtGlobal>
#include <array>
#include <vector>

#include "engine/LinearImage.h"

// The steps of subject detection on a small grid of cells in CIE Lab. They are declared here so
// that each can be checked on its own; FindSubject in engine/SubjectDetection.h is the only caller.

inline constexpr int SubjectSide = 320;  // long side of the grid
inline constexpr double WeightL = 0.6;   // weight of lightness in colour distances
inline constexpr float MinSigma = 4;
inline constexpr double FrameShare = 0.05;  // border frame, as a share of the short side
inline constexpr int Bins = 64;             // bins of the Otsu histogram
// The eight neighbours, in this order.
inline constexpr std::array<int, 8> NeighbourDX = {-1, 0, 1, -1, 1, -1, 0, 1};
inline constexpr std::array<int, 8> NeighbourDY = {-1, -1, -1, 0, 0, 1, 1, 1};

using TCells = std::vector<float>;     // one value per cell, index y * W + x
using TSelection = std::vector<bool>;  // one flag per cell

struct TLabPlanes {
  TCells L, A, B;
};

// An isotropic Gaussian in Lab (L weighted by WeightL).
struct TCluster {
  float L, A, B;
  float Sigma;      // per axis, at least MinSigma
  float LogW;       // ln of the share of samples in the cluster
  float LogNorm;    // LogW - 3 ln Sigma
  float InvSigma2;  // 1 / Sigma^2
};
using TClusters = std::vector<TCluster>;

// Squared colour distance, in double.
double ColourDistance2(float l1, float a1, float b1, float l2, float a2, float b2);

// Mean colour of the image pixels falling into each of W x H cells, in Lab.
TLabPlanes ToLab(const TLinearImage& image, int w, int h);
// Box blur of radius r in place, edges repeated; nothing for r <= 0.
void BoxBlur(TCells& plane, int w, int h, int r);
// L, a, b triples of the selected cells, every stride-th one so that at most about 2 x cap come
// back.
std::vector<float> Gather(const TSelection& selection, const TLabPlanes& lab, int cap);
// Up to k clusters of the samples (farthest-point seeding, eight k-means rounds).
TClusters MakeClusters(const std::vector<float>& samples, int k);
// The clusters holding at least the share of samples; all of them when none does.
TClusters DropSmall(const TClusters& clusters, double share);
// The clusters that make up the border frame of width f: seen on two sides or a third of the frame.
TClusters FrameBackground(const TClusters& clusters, const TLabPlanes& lab, int w, int h, int f);
// Smallest distance in cluster sigmas; the largest single without clusters.
float MinZ(const TClusters& clusters, float l, float a, float b);
// Best log-likelihood over the clusters; the most negative single without clusters.
float BestLogLik(const TClusters& clusters, float l, float a, float b);
// Otsu threshold of values in 0..1 over Bins bins: (best bin + 1) / Bins.
float OtsuThreshold(const TCells& values);
// Keeps the main 4-connected region (by summed weight) and those close to it, then fills holes.
void CleanShape(TSelection& subject, const TCells& weights, int w, int h);
