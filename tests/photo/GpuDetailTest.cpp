/*
 * Compares the detail filters run on the card with ApplyDetail on the processor, then checks how
 * the card side manages its passes, pooled slots, kernels and constants. The fixture uploads a
 * synthetic BGRA picture, lets TGpuDetail filter it and reads the result back, so both sides can
 * be compared byte by byte. Its slotsAsked and failSlot counters feed a fault callback that makes
 * a chosen slot fail. The closing tests go through TGpuRenderer instead and check that a failed
 * slot or a shader that does not compile costs only the frames with detail, never the renderer
 * itself.
 */
#include "photo/GpuDetail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "photo/GpuContext.h"
#include "photo/GpuImpl.h"
#include "tests/photo/GpuFrames.h"

namespace {

using TBytes = std::vector<quint8>;
using TPasses = std::vector<TPassKind>;

// The detail passes on a context of their own on Mesa's software device, with BGRA pictures
// uploaded to and read back from the card.
class GpuDetail : public ::testing::Test {
 protected:
  // A fatal assertion here makes googletest skip the test body, so the tests can count on a
  // created context and an initialised detail. Create has to come first, since Init needs a live
  // context to work on.
  void SetUp() override {
    quint32 code = 0;
    ASSERT_TRUE(context.Create(true, 0, false, {}, code)) << "no software device: " << code;
    ASSERT_TRUE(detail.Init()) << detail.Error().toStdString();
  }
  // Googletest calls this even after SetUp failed; textures is then empty and the loop does
  // nothing. The GL objects are released here, while the context member still exists.
  void TearDown() override {
    for (unsigned texture : textures)
      gl().DeleteTextures(1, &texture);
    detail.Clear();
  }
  const TGlFunctions& gl() const { return context.Gl(); }

  // The texture is recorded for TearDown rather than freed by the caller, because Apply can hand
  // this same texture back as its result and it must then still be readable.
  unsigned Upload(const TBytes& bgra, int w, int h) {
    unsigned texture = 0;
    gl().GenTextures(1, &texture);
    gl().BindTexture(GL_TEXTURE_2D, texture);
    gl().TexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, w, h);
    // Rows of w * 4 bytes are always a multiple of four, so this alignment adds no padding and the
    // vector can be passed as it is, even for odd widths.
    gl().PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl().TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
    gl().BindTexture(GL_TEXTURE_2D, 0);
    textures.push_back(texture);
    return texture;
  }
  // Attaches the texture to a temporary framebuffer to read it. Row 0 is the first row uploaded,
  // so the bytes come back in the order of Upload and need no flipping.
  TBytes Read(unsigned texture, int w, int h) {
    TBytes bytes(size_t(w) * size_t(h) * 4);
    unsigned framebuffer = 0;
    gl().GenFramebuffers(1, &framebuffer);
    gl().BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl().FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    gl().ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl().PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl().ReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, bytes.data());
    // Binding 0 again keeps this helper from leaving a target behind, which the failure test would
    // otherwise find when it queries the binding.
    gl().BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl().DeleteFramebuffers(1, &framebuffer);
    return bytes;
  }
  // The card's result for a picture, or nothing when Apply failed.
  TBytes Apply(const TBytes& bgra, int w, int h, const TDetailSettings& s, double zoom,
               bool* wasBase = nullptr) {
    const unsigned base = Upload(bgra, w, h);
    unsigned result = 0;
    // On failure wasBase is left untouched and the empty vector is the only signal, so callers
    // test for empty before they use the bytes.
    if (!detail.Apply(base, w, h, s, zoom, result)) return {};
    // No slot may stay busy after a success either, not even the one with the result. The result
    // is therefore read straight away, before another Apply could reuse that slot.
    EXPECT_EQ(detail.BusySlots(), 0);
    if (wasBase) *wasBase = result == base;
    return Read(result, w, h);
  }
  // Reduces the passes recorded by the last Apply to their kinds, so a whole sequence can be
  // compared with one list.
  TPasses Passes() const {
    TPasses kinds;
    for (const auto& p : detail.LastPasses())
      kinds.push_back(p.Kind);
    return kinds;
  }

  // Declared before detail, whose initialiser calls context.Gl(), and therefore also destroyed
  // after it.
  TGpuContext context;
  int slotsAsked = 0;
  int failSlot = -1;  // the slot to fail, counted from 0 in the order they are asked for
  // Built before SetUp has created the context, which is why Init is a separate call. The callback
  // returns 0 for success; with failSlot at -1 the counter never matches, so nothing fails unless
  // a test asks for it.
  TGpuDetail detail{context.Gl(), {}, [this](QStringView) {
                      return quint32(slotsAsked++ == failSlot ? GL_OUT_OF_MEMORY : 0);
                    }};
  std::vector<unsigned> textures;
};

// Smooth gradients, hard edges, a noisy band and dark and bright corners, so that every filter
// changes something and the texture, clarity and sharpening limits are reached.
TBytes Picture(int w, int h) {
  TBytes p(size_t(w) * size_t(h) * 4);
  quint32 seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Unsigned arithmetic wraps, so the sequence is well defined and the picture is the same on
      // every run.
      seed = seed * 1664525u + 1013904223u;
      // The top five bits give 0 to 31, so the noise is -16 to 15. For a height of 161 it covers
      // rows 54 to 79 only, leaving the gradients elsewhere smooth.
      const int noise = y > h / 3 && y < h / 2 ? int(seed >> 27) - 16 : 0;
      const bool block = (x / 17 + y / 13) % 3 == 0;
      quint8* px = p.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
      px[0] = quint8(std::clamp(40 + x * 180 / w + noise + (block ? 60 : 0), 0, 255));
      px[1] = quint8(std::clamp(20 + y * 200 / h - noise, 0, 255));
      px[2] = quint8(std::clamp(230 - x * 150 / w + (block ? -90 : 0) + noise, 0, 255));
      px[3] = 255;
    }
  return p;
}

// The picture is taken by value because ApplyDetail works in place; the caller's copy stays
// unfiltered for the next zoom or filter.
TBytes Processor(TBytes bgra, int w, int h, const TDetailSettings& s, double zoom) {
  ApplyDetail(bgra.data(), qint64(bgra.size()), w * 4, w, h, s, zoom);
  return bgra;
}

// The largest difference of a colour channel, and how many pixels differ by more than one level.
struct TDiff {
  int Largest = 0;
  int Beyond1 = 0;
};
// Both pictures must have the same size, as b is indexed by the length of a. Alpha is left out. An
// empty a yields a difference of 0, so callers first assert that the card returned something.
TDiff Compare(const TBytes& a, const TBytes& b) {
  TDiff d;
  for (size_t i = 0; i < a.size(); i += 4) {
    int most = 0;
    for (size_t c = 0; c < 3; ++c)
      most = std::max(most, std::abs(int(a[i + c]) - int(b[i + c])));
    d.Largest = std::max(d.Largest, most);
    d.Beyond1 += most > 1 ? 1 : 0;
  }
  return d;
}

// Sets one field and leaves the rest at the defaults, which by themselves filter nothing, so any
// change in the picture comes from that one filter.
TDetailSettings With(double TDetailSettings::*field, double value) {
  TDetailSettings s = DefaultDetailSettings();
  s.*field = value;
  return s;
}

constexpr int W = 241, H = 161;  // odd, so shrunk planes end in cells of repeated edge pixels
// 0.39 and 0.4 lie on either side of the zoom from which luminance noise reduction runs.
const double Zooms[] = {0.25, 0.39, 0.4, 1, 2};

TEST_F(GpuDetail, EachFilterAloneIsWithinOneLevelOfTheProcessor) {
  const TBytes picture = Picture(W, H);
  TDetailSettings sharpMasked = With(&TDetailSettings::SharpAmount, 150);
  sharpMasked.SharpRadius = 3;
  sharpMasked.SharpMasking = 40;
  TDetailSettings sharpSmall = With(&TDetailSettings::SharpAmount, 80);
  sharpSmall.SharpRadius = 0.5;
  const std::pair<const char*, TDetailSettings> filters[] = {
      {"dehaze", With(&TDetailSettings::Dehaze, 70)},
      {"haze added", With(&TDetailSettings::Dehaze, -60)},
      {"colour noise", With(&TDetailSettings::NoiseColor, 100)},
      {"luminance noise, radius 2", With(&TDetailSettings::NoiseLum, 40)},
      {"luminance noise, radius 3", With(&TDetailSettings::NoiseLum, 100)},
      {"texture", With(&TDetailSettings::Texture, 100)},
      {"texture out", With(&TDetailSettings::Texture, -70)},
      {"clarity", With(&TDetailSettings::Clarity, 100)},
      {"clarity out", With(&TDetailSettings::Clarity, -100)},
      {"sharpening with masking", sharpMasked},
      {"sharpening, smallest radius", sharpSmall},
  };
  for (const auto& [name, settings] : filters)
    for (const double zoom : Zooms) {
      SCOPED_TRACE(testing::Message() << name << " at zoom " << zoom);
      const TBytes gpu = Apply(picture, W, H, settings, zoom);
      // Without this a failed Apply would pass the test, since comparing an empty picture finds no
      // difference.
      ASSERT_FALSE(gpu.empty());
      EXPECT_LE(Compare(gpu, Processor(picture, W, H, settings, zoom)).Largest, 1);
    }
}

// Small rounding differences of one filter are carried into the next, so the chain is allowed up
// to three levels. The second limit keeps those cases rare: 241 * 161 / 10000 is 3, so at most
// three pixels of 38801 may be off by more than one level.
TEST_F(GpuDetail, AllFiltersTogetherStayCloseToTheProcessor) {
  const TBytes picture = Picture(W, H);
  TDetailSettings all{120, 2, 30, 70, 60, 55, -45, 35};
  for (const double zoom : Zooms) {
    SCOPED_TRACE(zoom);
    const TBytes gpu = Apply(picture, W, H, all, zoom);
    ASSERT_FALSE(gpu.empty());
    const TDiff d = Compare(gpu, Processor(picture, W, H, all, zoom));
    EXPECT_LE(d.Largest, 3);
    EXPECT_LE(d.Beyond1, W * H / 10000);
  }
}

TEST_F(GpuDetail, FiltersRunOnlyWhereTheyApply) {
  const TBytes picture = Picture(W, H);
  const TDetailSettings lum = With(&TDetailSettings::NoiseLum, 50);
  struct TCase {
    const char* Name;
    TDetailSettings Settings;
    double Zoom;
    TPasses Passes;
    bool Base;
  };
  // Dehaze works on the colour picture directly, so this list has neither pkPlanes nor pkFinal.
  // The filters after it share one pkPlanes before them and one pkFinal behind them.
  const TPasses dehaze = {pkMin, pkDown, pkBlur, pkBlur, pkDehaze};
  const TCase cases[] = {
      {"luminance noise below zoom 0.4", lum, 0.39, {}, true},
      {"luminance noise from zoom 0.4", lum, 0.4, {pkPlanes, pkBilateral, pkFinal}, false},
      {"dehaze alone makes no planes", With(&TDetailSettings::Dehaze, 30), 1, dehaze, false},
      {"filters in order",
       TDetailSettings{50, 1, 0, 50, 50, 50, 50, 50},
       1,
       {pkMin,  pkDown,      pkBlur, pkBlur, pkDehaze,  pkPlanes, pkBlur,
        pkBlur, pkBilateral, pkBlur, pkBlur, pkTexture, pkDown,   pkBlur,
        pkBlur, pkClarity,   pkBlur, pkBlur, pkSharp,   pkFinal},
       false},
  };
  // In the long list colour noise has no kind of its own: it is the pair of blurs right after
  // pkPlanes, as luminance noise alone needs just pkBilateral. Texture, clarity and sharpening
  // each follow their own pair of blurs, and clarity shrinks its plane first.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    bool base = false;
    ASSERT_FALSE(Apply(picture, W, H, c.Settings, c.Zoom, &base).empty());
    EXPECT_EQ(Passes(), c.Passes);
    EXPECT_EQ(base, c.Base);
  }
  // Default settings and frames of 2 pixels or less do nothing at all.
  unsigned result = 7;
  EXPECT_FALSE(detail.Apply(Upload(picture, W, H), W, H, DefaultDetailSettings(), 1, result));
  EXPECT_FALSE(detail.Apply(Upload(Picture(2, 9), 2, 9), 2, 9, lum, 1, result));
  // The last case above recorded twenty passes, so an empty list shows that a refused Apply also
  // clears the record.
  EXPECT_TRUE(detail.LastPasses().empty());
}

TEST_F(GpuDetail, BigBlursRunOnAShrunkPlane) {
  // Clarity at zoom 1: sigma 30 on a plane shrunk ten times, blurred with sigma 3 (radius 9).
  ASSERT_FALSE(Apply(Picture(W, H), W, H, With(&TDetailSettings::Clarity, 40), 1).empty());
  // The six passes are pkPlanes, pkDown, two blurs, pkClarity and pkFinal, hence the indices
  // below.
  const auto& p = detail.LastPasses();
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(p[1].Kind, pkDown);
  // Shrinking rounds up: 241 / 10 becomes 25 and 161 / 10 becomes 17. I0 is the shrink factor for
  // pkDown and pkClarity but the blur radius for pkBlur.
  EXPECT_EQ(std::tuple(p[1].W, p[1].H, p[1].I0), std::tuple(25, 17, 10));
  EXPECT_EQ(std::tuple(p[2].Kind, p[2].W, p[2].H, p[2].I0), std::tuple(pkBlur, 25, 17, 9));
  EXPECT_EQ(std::tuple(p[4].Kind, p[4].W, p[4].H, p[4].I0), std::tuple(pkClarity, W, H, 10));
}

TEST_F(GpuDetail, AddedHazeMovesEachChannelTowards240) {
  // A quarter of the way at -50: 100 -> 135, 200 -> 210, 250 -> 247.5 -> 248 (half to even).
  TBytes flat(size_t(9) * 9 * 4);
  for (size_t i = 0; i < flat.size(); i += 4) {
    flat[i] = 100;
    flat[i + 1] = 200;
    flat[i + 2] = 250;
    flat[i + 3] = 255;
  }
  const TBytes gpu = Apply(flat, 9, 9, With(&TDetailSettings::Dehaze, -50), 1);
  ASSERT_FALSE(gpu.empty());
  // Byte 40 starts pixel 10, the second pixel of the second row in a picture nine wide. Alpha has
  // to come through unchanged.
  EXPECT_EQ((std::vector<int>{gpu[40], gpu[41], gpu[42], gpu[43]}),
            (std::vector<int>{135, 210, 248, 255}));
}

TEST_F(GpuDetail, PoolIsPrunedToTheFrameSizeOnceItHoldsMoreThan24Slots) {
  const TDetailSettings sharpen = With(&TDetailSettings::SharpAmount, 50);
  std::vector<int> sizes;
  for (int w = 10; w < 30; ++w) {
    ASSERT_FALSE(Apply(Picture(w, 8), w, 8, sharpen, 1).empty());
    sizes.push_back(detail.PoolSize());
  }
  // Sharpening holds four planes at once: the pool grows by four a size until past 24, then the
  // next frame drops every slot of another size.
  EXPECT_EQ(sizes[0], 4);
  // Exactly 24 is still within the limit. Width 15 ends at 24, so width 16 drops nothing and ends
  // at 28; width 17 finds 28, drops them and keeps its own four.
  EXPECT_EQ(sizes[5], 24);
  EXPECT_EQ(sizes[6], 28);
  EXPECT_EQ(sizes[7], 4);
  EXPECT_EQ(sizes[8], 8);
}

TEST_F(GpuDetail, FailuresFreeEverySlotAndLeaveNoTarget) {
  const TBytes picture = Picture(W, H);
  const TDetailSettings all{120, 2, 30, 70, 60, 55, -45, 35};
  ASSERT_FALSE(Apply(picture, W, H, all, 1).empty());
  // The first run starts with an empty pool, so the counter now holds the number of slots a full
  // chain has to make. That number bounds the loop below.
  const int made = slotsAsked;
  ASSERT_GT(made, 5);
  detail.Clear();  // every slot is made again, so each can be failed in turn
  for (int n = 0; n < made; ++n) {
    SCOPED_TRACE(n);
    slotsAsked = 0;
    failSlot = n;
    EXPECT_TRUE(Apply(picture, W, H, all, 1).empty());
    EXPECT_EQ(detail.BusySlots(), 0);
    // Starting from -1 means a query that wrote nothing cannot be mistaken for binding 0.
    GLint bound = -1;
    gl().GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    // Empties the pool so that the next round asks for every slot again and slot n is reached.
    // Apply is expected to work after Clear without another Init.
    detail.Clear();
  }
  failSlot = -1;
  EXPECT_FALSE(Apply(picture, W, H, all, 1).empty());
}

// The radius is three sigma rounded up: 0.2 gives 0.6 and so 1, 0.35 gives 1.05 and so 2, 14 gives
// 42. The cut at 47 means at most 2 * 47 + 1 = 95 weights.
TEST_F(GpuDetail, KernelIsThatOfTheProcessorsBlur) {
  struct TCase {
    double Sigma;
    int Radius;
  };
  // 0.2 still blurs over one neighbour; 20 is cut at 47 rather than 60.
  for (const TCase c : {TCase{0.2, 1}, TCase{0.35, 2}, TCase{1, 3}, TCase{14, 42}, TCase{20, 47}}) {
    SCOPED_TRACE(c.Sigma);
    TPassCB cb;
    // Filling with 5 first exposes entries FillKernel does not write: the weights must then add up
    // to one and everything behind them must be zero.
    std::fill(std::begin(cb.Kernel), std::end(cb.Kernel), 5.0f);
    EXPECT_EQ(FillKernel(cb, c.Sigma), c.Radius);
    const int n = 2 * c.Radius + 1;
    EXPECT_NEAR(std::accumulate(cb.Kernel, cb.Kernel + n, 0.0), 1.0, 1e-6);
    for (int k = 0; k < c.Radius; ++k)
      EXPECT_EQ(cb.Kernel[k], cb.Kernel[n - 1 - k]);
    EXPECT_GT(cb.Kernel[c.Radius], cb.Kernel[c.Radius - 1]);
    EXPECT_TRUE(std::all_of(cb.Kernel + n, std::end(cb.Kernel), [](float v) { return v == 0; }));
  }
  // A flat plane stays flat through a blur only when the weights add up to one.
  const TBytes flat =
      Apply(TBytes(size_t(5) * 5 * 4, 77), 5, 5, With(&TDetailSettings::Texture, 100), 1);
  ASSERT_FALSE(flat.empty());
  EXPECT_EQ(flat[0], 77);
}

// The record is copied to the card as raw bytes, so each field must sit at the offset the linked
// program reads it from. A field added or moved on one side only would silently give the filters
// wrong numbers.
TEST_F(GpuDetail, ConstantsLayoutOfTheLinkedProgramIsThatOfTheRecord) {
#define PASS(field) \
  { #field, int(offsetof(TPassCB, field)) }
  const std::pair<const char*, int> fields[] = {PASS(TargetW),
                                                PASS(TargetH),
                                                PASS(SrcW),
                                                PASS(SrcH),
                                                PASS(I0),
                                                PASS(I1),
                                                PASS(I2),
                                                PASS(I3),
                                                PASS(F0),
                                                PASS(F1),
                                                {"Kernel[0]", int(offsetof(TPassCB, Kernel))}};
#undef PASS
  // PS_Blur reads the sizes, the direction and the kernel; PS_Dehaze the strengths and I3.
  for (const TPassKind kind : {pkBlur, pkDehaze, pkSharp})
    for (const auto& [name, offset] : fields) {
      const GLuint index = gl().GetProgramResourceIndex(detail.Program(kind), GL_UNIFORM, name);
      // A name that is not an active uniform of this program has no offset to compare and is
      // passed over.
      if (index == GL_INVALID_INDEX) continue;
      const GLenum property = GL_OFFSET;
      GLint linked = -1;
      gl().GetProgramResourceiv(detail.Program(kind), GL_UNIFORM, index, 1, &property, 1, nullptr,
                                &linked);
      EXPECT_EQ(linked, offset) << name;
    }
  const GLuint block =
      gl().GetProgramResourceIndex(detail.Program(pkBlur), GL_UNIFORM_BLOCK, "PassData");
  const GLenum property = GL_BUFFER_DATA_SIZE;
  GLint size = 0;
  gl().GetProgramResourceiv(detail.Program(pkBlur), GL_UNIFORM_BLOCK, block, 1, &property, 1,
                            nullptr, &size);
  EXPECT_EQ(size, int(sizeof(TPassCB)));
}

TGpuOptions Software() {
  TGpuOptions options;
  options.SoftwareDevice = true;
  return options;
}

TEST(GpuDetailRenderer, FramesWithDetailAreThoseOfTheProcessorView) {
  TGpuRenderer gpu(Software());
  ASSERT_TRUE(gpu.Init()) << gpu.LastError().toStdString();
  // Init also succeeds when the detail shaders do not build, so the empty error text is what shows
  // that the detail filters are available.
  EXPECT_TRUE(gpu.LastError().isEmpty());
  for (const TGpuFrame& frame : GpuDetailFrameTable()) {
    SCOPED_TRACE(frame.Name.toStdString());
    QString firstBad;
    const int largest = GpuFrameDifference(gpu, frame, firstBad);
    // GpuFrameDifference returns -1 when the card refused the frame. That would slip through the
    // tolerance check alone.
    EXPECT_GE(largest, 0) << gpu.LastError().toStdString();
    EXPECT_LE(largest, frame.Tolerance()) << firstBad.toStdString();
  }
}

TEST(GpuDetailRenderer, AFailedDetailPassLeavesTheFrameToTheProcessor) {
  int failures = 1;
  TGpuOptions options = Software();
  options.Fault = [&failures](QStringView step) {
    // Other steps stop at the name test and do not use up the count. The first detail slot takes
    // it from 1 to 0 and fails; every later one is let through.
    return quint32(step == u"detail slot" && failures-- > 0 ? GL_OUT_OF_MEMORY : 0);
  };
  TGpuRenderer gpu(options);
  ASSERT_TRUE(gpu.Init()) << gpu.LastError().toStdString();
  // Copied, since the table is a temporary that is gone after this statement.
  const TGpuFrame frame = GpuDetailFrameTable()[1];
  QString firstBad;
  EXPECT_EQ(GpuFrameDifference(gpu, frame, firstBad), -1);
  EXPECT_EQ(gpu.LastReason(), grTooMuch);
  EXPECT_TRUE(gpu.Ready());
  EXPECT_EQ(gpu.Impl().Detail()->BusySlots(), 0);
  // The same renderer draws the same frame once the fault is spent, so the refusal was for that
  // frame alone.
  EXPECT_LE(GpuFrameDifference(gpu, frame, firstBad), frame.Tolerance()) << firstBad.toStdString();
}

TEST(GpuDetailRenderer, ABrokenDetailSourceLeavesTheRendererWithoutDetail) {
  const QByteArray source = GpuDetailShaderSource;
  // The macro goes directly in front of main, so it rewrites only the call made there and leaves
  // the definition of PS_Blur above it alone.
  QByteArray brokenBlur = source;
  // Only the program whose entry is PS_Blur meets the undeclared name.
  brokenBlur.replace("void main() {", "#define PS_Blur() undeclaredName = 1\nvoid main() {");
  struct TCase {
    const char* Name;
    QByteArray Source;
    const char* Error;
  };
  const TCase cases[] = {
      {"vertex stage", "#version 430 core\nvoid main() { broken }\n",
       "detail filters: detail vertex shader: "},
      {"one entry", brokenBlur, "detail filters: PS_Blur: "},
  };
  const TGpuFrame frame = GpuDetailFrameTable()[1];
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TGpuOptions options = Software();
    options.DetailSource = c.Source;
    TGpuRenderer gpu(options);
    ASSERT_TRUE(gpu.Init());
    EXPECT_TRUE(gpu.Ready());
    EXPECT_TRUE(gpu.LastError().startsWith(QLatin1String(c.Error)))
        << gpu.LastError().toStdString();
    // The text must be longer than the expected prefix, meaning that something about the failure
    // follows it.
    EXPECT_GT(gpu.LastError().size(), qsizetype(std::strlen(c.Error)));
    EXPECT_EQ(gpu.Impl().Detail(), nullptr);
    std::vector<quint8> out(size_t(frame.Width) * size_t(frame.Height) * 4);
    // The only difference between this call and the one below is the detail pointer: with it the
    // frame is refused as grTooMuch, without it the same renderer draws the frame.
    EXPECT_FALSE(gpu.Render(frame.Source, frame.Zoom, 0, 0, out.data(), frame.Width * 4,
                            frame.Width, frame.Height, 0xFF000000, nullptr, nullptr,
                            &*frame.Detail));
    EXPECT_EQ(gpu.LastReason(), grTooMuch);
    EXPECT_TRUE(gpu.Ready());
    EXPECT_TRUE(gpu.Render(frame.Source, frame.Zoom, 0, 0, out.data(), frame.Width * 4, frame.Width,
                           frame.Height, 0xFF000000, nullptr, nullptr, nullptr));
  }
}

}  // namespace
