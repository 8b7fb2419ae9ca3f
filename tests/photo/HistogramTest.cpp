#include "photo/Histogram.h"

#include <gtest/gtest.h>

#include <QImage>
#include <stdexcept>
#include <vector>

#include "core/ThemeTokens.h"
#include "photo/HistogramView.h"

namespace {

// w x h pixels of 4 bytes, each the given bytes in memory order.
std::vector<quint8> Pixels(int w, int h, quint8 b0, quint8 b1, quint8 b2) {
  std::vector<quint8> data(size_t(w) * size_t(h) * 4);
  for (size_t i = 0; i < data.size(); i += 4)
    data[i] = b0, data[i + 1] = b1, data[i + 2] = b2, data[i + 3] = 255;
  return data;
}

}  // namespace

TEST(Histogram, SamplesLargePicturesOnAGrid) {
  const struct {
    int W, H, Max;
    quint32 Samples;
  } cases[] = {
      {1000, 1000, 800000, 250000}, {480, 320, 800000, 153600}, {3, 3, 4, 4}, {1, 1, 800000, 1}};
  for (const auto& c : cases) {
    const auto data = Pixels(c.W, c.H, 0, 0, 0);
    THistogram h;
    ComputeHistogramFromPixels(data.data(), c.W, c.H, c.W * 4, hpoBGRA, h, c.Max);
    EXPECT_EQ(h.Samples, c.Samples) << c.W << " x " << c.H;
    EXPECT_EQ(h.L[0], c.Samples);
  }
  // Step 2 reads the first row and column, then every second one.
  auto data = Pixels(4, 4, 0, 0, 0);
  data[(1 * 4 + 1) * 4] = 200;  // pixel (1, 1), skipped
  data[(2 * 4 + 2) * 4] = 100;  // pixel (2, 2), counted
  THistogram h;
  ComputeHistogramFromPixels(data.data(), 4, 4, 16, hpoBGRA, h, 4);
  EXPECT_EQ(h.Samples, 4u);
  EXPECT_EQ(h.B[100], 1u);
  EXPECT_EQ(h.B[200], 0u);
}

TEST(Histogram, CountsChannelsAndLuminanceInEitherOrder) {
  const struct {
    const char* Name;
    quint8 Bytes[3];
    THistogramPixelOrder Order;
    int R, G, B, L;
  } cases[] = {
      {"white", {255, 255, 255}, hpoBGRA, 255, 255, 255, 255},
      {"red as BGRA", {0, 0, 255}, hpoBGRA, 255, 0, 0, 54},
      {"the same bytes as RGBA", {0, 0, 255}, hpoRGBA, 0, 0, 255, 19},
      {"green", {0, 255, 0}, hpoRGBA, 0, 255, 0, 182},
      {"mixed", {10, 20, 30}, hpoRGBA, 10, 20, 30, (54 * 10 + 183 * 20 + 19 * 30 + 128) / 256},
  };
  for (const auto& c : cases) {
    const auto data = Pixels(2, 3, c.Bytes[0], c.Bytes[1], c.Bytes[2]);
    THistogram h;
    ComputeHistogramFromPixels(data.data(), 2, 3, 8, c.Order, h, 800000);
    EXPECT_EQ(h.Samples, 6u) << c.Name;
    EXPECT_EQ(h.R[size_t(c.R)], 6u) << c.Name;
    EXPECT_EQ(h.G[size_t(c.G)], 6u) << c.Name;
    EXPECT_EQ(h.B[size_t(c.B)], 6u) << c.Name;
    EXPECT_EQ(h.L[size_t(c.L)], 6u) << c.Name;
  }
  THistogram h;
  h.R[3] = 7;
  ComputeHistogramFromPixels(nullptr, 2, 2, 8, hpoBGRA, h, 10);
  EXPECT_EQ(h.Samples, 0u);
  EXPECT_EQ(h.R[3], 0u);  // cleared
}

TEST(Histogram, ReadsImagesByTheirPixelFormat) {
  const struct {
    QImage::Format Format;
    bool Read;
    int Red;  // the bin red counts in when read
  } cases[] = {
      {QImage::Format_RGB32, true, 200},
      {QImage::Format_ARGB32, true, 200},
      {QImage::Format_ARGB32_Premultiplied, true, 200},
      {QImage::Format_RGBX8888, true, 200},
      {QImage::Format_RGBA8888, true, 200},
      {QImage::Format_RGBA8888_Premultiplied, true, 200},
      {QImage::Format_RGB888, false, 0},
      {QImage::Format_Grayscale8, false, 0},
      {QImage::Format_RGB16, false, 0},
  };
  for (const auto& c : cases) {
    QImage image(5, 4, c.Format);
    image.fill(QColor(200, 60, 10));
    THistogram h;
    h.Samples = 99;
    EXPECT_EQ(ComputeHistogram(image, h), c.Read) << c.Format;
    EXPECT_EQ(h.Samples, c.Read ? 20u : 0u) << c.Format;
    if (c.Read) {
      EXPECT_EQ(h.R[size_t(c.Red)], 20u) << c.Format;
      EXPECT_EQ(h.B[10], 20u) << c.Format;
    }
  }
  THistogram h;
  EXPECT_FALSE(ComputeHistogram(QImage(), h));
  EXPECT_EQ(h.Samples, 0u);
}

TEST(HistogramCurves, SmoothAndScaleByTheInnerBins) {
  THistogram black;
  black.R[0] = black.G[0] = black.B[0] = black.L[0] = 900;
  black.Samples = 900;
  const THistogramCurves curves = BuildHistogramCurves(black);
  for (const auto& curve : curves) {
    // Bin 2 (a ninth of the count) is the peak; bins 0 and 1 (six and three ninths) are cut off.
    EXPECT_EQ(curve[0], 1);
    EXPECT_EQ(curve[1], 1);
    EXPECT_EQ(curve[2], 1);
    EXPECT_EQ(curve[3], 0);
  }
  THistogram spread;
  spread.G[100] = 90;
  spread.R[100] = 45;
  spread.Samples = 90;
  const THistogramCurves s = BuildHistogramCurves(spread);
  EXPECT_FLOAT_EQ(s[1][100], 1);        // 3 * 90 / 9 is the peak
  EXPECT_FLOAT_EQ(s[1][99], 2.0f / 3);  // 2 * 90 / 9
  EXPECT_FLOAT_EQ(s[1][102], 1.0f / 3);
  EXPECT_FLOAT_EQ(s[0][100], 0.5f);  // one scale for all channels
  EXPECT_EQ(s[2][100], 0);
  // Only end bins: they set the scale themselves.
  THistogram ends;
  ends.B[255] = 9;
  ends.Samples = 9;
  EXPECT_FLOAT_EQ(BuildHistogramCurves(ends)[2][255], 1);
}

namespace {

QImage Paint(THistogramView& view) {
  QImage image(view.size(), QImage::Format_ARGB32);
  image.fill(Qt::magenta);
  view.render(&image);
  return image;
}

}  // namespace

TEST(HistogramView, PaintsFrameGridAndCurves) {
  THistogramView view;
  EXPECT_EQ(view.height(), THistogramView::DefaultHeight);
  EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));
  view.resize(202, THistogramView::DefaultHeight);
  const QImage empty = Paint(view);
  EXPECT_FALSE(view.HasData());
  // Plot width 200: grid lines at 51, 101 and 151.
  EXPECT_EQ(empty.pixel(30, 50), ColorCanvas);
  EXPECT_EQ(empty.pixel(51, 50), ColorPanel);
  EXPECT_EQ(empty.pixel(101, 50), ColorPanel);
  EXPECT_EQ(empty.pixel(151, 50), ColorPanel);
  EXPECT_EQ(empty.pixel(0, 50), ColorControl);
  EXPECT_EQ(empty.pixel(201, 50), ColorControl);
  EXPECT_EQ(empty.pixel(30, 0), ColorControl);
  EXPECT_EQ(empty.pixel(30, 109), ColorControl);

  // A picture of mid grey and a darker red: curves rise there, from the bottom of the plot.
  QImage picture(64, 64, QImage::Format_RGB32);
  picture.fill(QColor(128, 128, 128));
  THistogram h;
  ASSERT_TRUE(ComputeHistogram(picture, h));
  view.SetHistogram(h);
  EXPECT_TRUE(view.HasData());
  const QImage full = Paint(view);
  // Bin 128 sits at x = 1 + 200 * 128 / 255, about 101.4; every channel is there at full height.
  EXPECT_NE(full.pixel(100, 60), ColorCanvas);
  EXPECT_NE(full.pixel(100, 60), ColorPanel);
  EXPECT_EQ(full.pixel(30, 50), ColorCanvas);  // far from any curve
  EXPECT_EQ(full.pixel(0, 50), ColorControl);

  view.SetHistogram(THistogram());
  EXPECT_FALSE(view.HasData());
  EXPECT_EQ(Paint(view), empty);
}

TEST(HistogramView, AHistogramMadeLaterShowsAsOneSetAtOnce) {
  QImage picture(64, 64, QImage::Format_RGB32);
  picture.fill(QColor(128, 40, 200));
  THistogram h;
  ASSERT_TRUE(ComputeHistogram(picture, h));
  THistogramView direct, later;
  for (THistogramView* view : {&direct, &later}) view->resize(202, THistogramView::DefaultHeight);
  const QImage empty = Paint(direct);
  direct.SetHistogram(h);

  // Its frame, drawn ahead on a pool thread, is the view's own to the pixel.
  later.SetHistogramLater([h](THistogram& out) {
    out = h;
    return true;
  });
  EXPECT_TRUE(later.HasData());
  EXPECT_EQ(Paint(later), Paint(direct));
  // A view resized since then draws its curves itself.
  for (THistogramView* view : {&direct, &later}) view->resize(150, THistogramView::DefaultHeight);
  EXPECT_EQ(Paint(later), Paint(direct));
  for (THistogramView* view : {&direct, &later}) view->resize(202, THistogramView::DefaultHeight);

  struct TCase {
    const char* name;
    THistogramView::TComputeHistogram compute;
  };
  const TCase failures[] = {
      {"no picture", [](THistogram&) { return false; }},
      {"no samples", [](THistogram& out) { out = THistogram(); return true; }},
      {"a failure", [](THistogram&) -> bool { throw std::runtime_error("out of memory"); }},
  };
  for (const TCase& c : failures) {
    SCOPED_TRACE(c.name);
    later.SetHistogram(h);
    later.SetHistogramLater(c.compute);
    EXPECT_FALSE(later.HasData());
    EXPECT_EQ(Paint(later), empty);
  }
  // Cleared before it is taken, it never shows.
  later.SetHistogramLater([h](THistogram& out) {
    out = h;
    return true;
  });
  later.Clear();
  EXPECT_FALSE(later.HasData());
  EXPECT_EQ(Paint(later), empty);
}
