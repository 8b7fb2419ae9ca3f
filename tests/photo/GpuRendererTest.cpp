/*
 * Runs the GPU renderer on Mesa's software device and checks three things: that its pixels match
 * the processor's, that its caches upload only what changed, and that refusals, errors and device
 * losses end in the documented state. Pixel tests pass frame tables to GpuFrameDifference and
 * compare the result with a tolerance. The other tests draw small flat pictures while a TSeam,
 * hooked in as the Fault option, logs the named steps and injects error codes into them. A fault
 * has to be set before the draw that should meet it, and the outcome is then read from LastReason,
 * LastError, Ready and the recorded notices.
 */
#include "photo/GpuRenderer.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QProcess>
#include <cstring>
#include <vector>

#include "core/Clock.h"
#include "engine/EditState.h"
#include "engine/MaskedLook.h"
#include "engine/Masks.h"
#include "engine/MasksJson.h"
#include "photo/GpuImpl.h"
#include "photo/ViewRender.h"
#include "tests/photo/GpuFrames.h"

namespace {

// GL_CONTEXT_LOST, GL_OUT_OF_MEMORY, GL_INVALID_OPERATION, GL_GUILTY_CONTEXT_RESET, EGL_BAD_MATCH.
constexpr quint32 Lost = 0x0507, OutOfMemory = 0x0505, Invalid = 0x0502, Guilty = 0x8253,
                  BadMatch = 0x3009;

// Records the steps a renderer takes and fails the ones it is told to, once each or always.
struct TSeam {
  // Steps are logged before the fault is looked up, so a step that fails counts as well as one
  // that succeeds.
  QStringList Steps;
  // Keyed by step name. An entry is used up by the first step of that name, so the next attempt at
  // the same step goes through.
  QHash<QString, quint32> Once;
  QHash<QString, quint32> Always;
  quint32 operator()(QStringView step) {
    Steps.append(step.toString());
    const QString key = step.toString();
    // Always wins over Once, and a Once entry of the same name stays unused meanwhile. A step in
    // neither table gets 0 from take(), which means no fault.
    if (Always.contains(key)) return Always[key];
    return Once.take(key);
  }
  int Count(const QString& step) const { return int(Steps.count(step)); }
};

// The options keep the seam's address, not a copy, so the seam must outlive the renderer that is
// built from them.
TGpuOptions Software(TSeam* seam = nullptr) {
  TGpuOptions options;
  options.SoftwareDevice = true;
  if (seam) options.Fault = [seam](QStringView step) { return (*seam)(step); };
  return options;
}

// The level and the native size are both w x h, and the three 16-bit channels of a pixel share one
// value. Each call makes a new image, which matters to the source cache, as that goes by identity.
ILinearImage Flat(int w, int h, quint16 value = 30000) {
  auto image = TLinearImage::Create(w, h, w, h);
  std::fill_n(image->Pixels(), size_t(w) * size_t(h) * 3, value);
  return image;
}

// A small frame of a flat picture; true when the renderer drew it.
bool Draw(TGpuRenderer& gpu, const ILinearImage& source, const IDevelopLook& look = nullptr,
          const TDetailSettings* detail = nullptr) {
  // 8 x 6 pixels of 4 bytes, so a row is 32 bytes. A 4 x 4 source at zoom 1 covers part of the
  // frame.
  std::vector<quint8> frame(8 * 6 * 4);
  return gpu.Render(source, 1, 0, 0, frame.data(), 8 * 4, 8, 6, 0xFF000000, look, nullptr, detail);
}

// Notices in the order they came.
struct TNotices {
  std::vector<TGpuNotice> List;
  void Attach(TGpuRenderer& gpu) {
    // The handler holds this object's address, so a TNotices must not be moved or copied elsewhere
    // once attached.
    gpu.OnNotice = [this](TGpuRenderer&, TGpuNotice n) { List.push_back(n); };
  }
};

// A renderer on the software device whose steps and notices are recorded.
struct TWatched {
  // Declared before Gpu because members are built in order and Gpu's initialiser takes this one's
  // address.
  TSeam Seam;
  TGpuRenderer Gpu{Software(&Seam)};
  TNotices Notices;
  TWatched() { Notices.Attach(Gpu); }
};

// A fatal assertion needs a function returning void and leaves that function alone: the calling
// test runs on after a failure here.
void ReadyOrFail(TGpuRenderer& gpu) {
  ASSERT_TRUE(gpu.Init()) << "the renderer must be ready on Mesa's software device: "
                          << gpu.LastError().toStdString();
}

// Every frame within its tolerance of the processor on Mesa's software device.
void DrawsWhatTheProcessorDraws(const std::vector<TGpuFrame>& frames) {
  // One renderer draws the whole table, so whatever a frame leaves in its caches is in place for
  // the next.
  TGpuRenderer gpu(Software());
  ReadyOrFail(gpu);
  // Makes sure the frames really come from Mesa's llvmpipe rasteriser and not from a graphics card
  // of the machine.
  EXPECT_TRUE(gpu.AdapterName().contains("llvmpipe")) << gpu.AdapterName().toStdString();
  for (const TGpuFrame& frame : frames) {
    SCOPED_TRACE(frame.Name.toStdString());
    QString firstBad;
    const int largest = GpuFrameDifference(gpu, frame, firstBad);
    // A refusal is -1 and ends the loop, whereas a frame that is merely too far off is reported
    // and the rest are still drawn.
    ASSERT_GE(largest, 0) << "refused: " << GpuReasonKey(gpu.LastReason()) << " "
                          << gpu.LastError().toStdString();
    EXPECT_LE(largest, frame.Tolerance()) << firstBad.toStdString();
  }
}

}  // namespace

TEST(GpuRenderer, DrawsWhatTheProcessorDraws) {
  DrawsWhatTheProcessorDraws(GpuFrameTable());
}

// Source positions and weights as the processor computes them: no column or row takes another
// texel or weight at any zoom, however large the picture.
TEST(GpuRenderer, DrawsWhatTheProcessorDrawsOfLargePictures) {
  DrawsWhatTheProcessorDraws(GpuLargeFrameTable());
}

// These frames carry detail settings, so Tolerance() allows a difference of 3 instead of 1.
TEST(GpuRenderer, DrawsWhatTheProcessorDrawsOfLargePicturesWithDetail) {
  DrawsWhatTheProcessorDraws(GpuLargeDetailFrameTable());
}

TEST(GpuRenderer, RenderersSideBySideEachDrawOnTheirOwnContext) {
  const std::vector<TGpuFrame> frames = GpuFrameTable();
  TGpuRenderer a(Software()), b(Software());
  ReadyOrFail(a);
  ReadyOrFail(b);
  // Frames 0, 5, 10 up to 25 go to b and a in turn, so the table needs at least 26 entries. A
  // context is current per thread, so a renderer that counted on its own still being current after
  // the other's draw would draw wrongly.
  for (size_t i = 0; i < 6; ++i) {
    QString firstBad;
    EXPECT_LE(GpuFrameDifference(i % 2 ? a : b, frames[i * 5], firstBad), 1)
        << frames[i * 5].Name.toStdString() << " " << firstBad.toStdString();
  }
}

TEST(GpuRenderer, BlockLayoutOfTheLinkedProgramIsThatOfTheRecords) {
  TGpuRenderer gpu(Software());
  ReadyOrFail(gpu);
  TGpuImpl& impl = gpu.Impl();
// Turns the field into both the name asked of the program and the C++ offset, so a field of
// TViewCB must be spelled as it is in the shader.
#define VIEW(field) \
  { #field, int(offsetof(TViewCB, field)) }
  const std::pair<const char*, int> view[] = {
      VIEW(DestW),      VIEW(DestH),        VIEW(ColStart),    VIEW(ColEnd),    VIEW(RowStart),
      VIEW(RowEnd),     VIEW(LevelW),       VIEW(LevelH),      VIEW(Zoom),      VIEW(OriginX),
      VIEW(OriginY),    VIEW(ScaleX),       VIEW(ScaleY),      VIEW(Nearest),   VIEW(HasLook),
      VIEW(GlobalLook), VIEW(Back),         VIEW(M0),          VIEW(M1),        VIEW(M2),
      VIEW(MaskCount),  VIEW(NeedsLum),     VIEW(GeoOn),       VIEW(GeoRot),    VIEW(GeoFlipH),
      VIEW(GeoFlipV),   VIEW(GeoSW),        VIEW(GeoSH),       VIEW(GeoOW),     VIEW(GeoOH),
      VIEW(GeoCos),     VIEW(GeoSin),       VIEW(GeoA),        VIEW(GeoB),      VIEW(GeoHW),
      VIEW(GeoHH),      VIEW(GeoCropL),     VIEW(GeoCropT),    VIEW(IM0),       VIEW(IM1),
      VIEW(IM2),        VIEW(RedEyeOffset), VIEW(RedEyeCount), VIEW(NeedsColor)};
#undef VIEW
  for (const auto& [name, offset] : view)
    EXPECT_EQ(impl.LinkedOffset(name), offset) << name;
  // The total sizes also catch a member or padding at the end of a block that the list of offsets
  // would miss.
  EXPECT_EQ(impl.LinkedBlockSize("View"), int(sizeof(TViewCB)));
  EXPECT_EQ(impl.LinkedBlockSize("TablesBlock"), int(sizeof(TGpuTables)));
  struct TMember {
    const char* Name;
    int Offset;
  };
  // Here the shader's names differ from those of the records, so both are written out. The three
  // vectors a, b and c of a component lie in the one array P, 16 bytes apart. Luts and MapData
  // begin their buffers, hence offset 0.
  const TMember members[] = {
      {"Looks[0].gr", offsetof(TGpuLookCfg, GainR)},
      {"Looks[0].gg", offsetof(TGpuLookCfg, GainG)},
      {"Looks[0].gb", offsetof(TGpuLookCfg, GainB)},
      {"Looks[0].sat", offsetof(TGpuLookCfg, Saturation)},
      {"Looks[0].vib", offsetof(TGpuLookCfg, Vibrance)},
      {"Looks[0].flags", offsetof(TGpuLookCfg, Flags)},
      {"Looks[0].toneOff", offsetof(TGpuLookCfg, ToneOffset)},
      {"Looks[0].lumaOff", offsetof(TGpuLookCfg, LumaOffset)},
      {"Looks[0].chanOff", offsetof(TGpuLookCfg, ChannelOffset)},
      {"Looks[0].mixOff", offsetof(TGpuLookCfg, MixerOffset)},
      {"Looks[0].gradeOff", offsetof(TGpuLookCfg, GradeOffset)},
      {"Looks[0].grainOff", offsetof(TGpuLookCfg, GrainOffset)},
      {"Masks[0].compFirst", offsetof(TGpuMaskCfg, CompFirst)},
      {"Masks[0].compCount", offsetof(TGpuMaskCfg, CompCount)},
      {"Masks[0].lookIndex", offsetof(TGpuMaskCfg, LookIndex)},
      {"Masks[0].flags", offsetof(TGpuMaskCfg, Flags)},
      {"Masks[0].density", offsetof(TGpuMaskCfg, Density)},
      {"Comps[0].kind", offsetof(TGpuCompCfg, Kind)},
      {"Comps[0].op", offsetof(TGpuCompCfg, Op)},
      {"Comps[0].a", offsetof(TGpuCompCfg, P)},
      {"Comps[0].b", offsetof(TGpuCompCfg, P) + 16},
      {"Comps[0].c", offsetof(TGpuCompCfg, P) + 32},
      {"Luts[0]", 0},
      {"MapData[0]", 0},
      {"ScaleSteps[0]", offsetof(TGpuTables, Encode)},
      {"Gamma[0]", offsetof(TGpuTables, Gamma)},
  };
  for (const TMember& m : members)
    EXPECT_EQ(impl.LinkedOffset(m.Name), m.Offset) << m.Name;
  // The offsets above look at element 0 alone. With a stride other than the record's size, element
  // 1 and those after it would be read from the wrong bytes.
  EXPECT_EQ(impl.LinkedStride("Looks[0].gr"), int(sizeof(TGpuLookCfg)));
  EXPECT_EQ(impl.LinkedStride("Luts[0]"), 4);
  EXPECT_EQ(impl.LinkedStride("Masks[0].compFirst"), int(sizeof(TGpuMaskCfg)));
  EXPECT_EQ(impl.LinkedStride("Comps[0].kind"), int(sizeof(TGpuCompCfg)));
  EXPECT_EQ(impl.LinkedStride("MapData[0]"), 4);
  EXPECT_EQ(impl.LinkedStride("ScaleSteps[0]"), int(sizeof(TGpuTables::Encode[0])));
}

TEST(GpuRenderer, RefusedFramesWriteNothingAndSayWhy) {
  TGpuRenderer gpu(Software());
  // Not initialised: no card.
  EXPECT_FALSE(Draw(gpu, Flat(4, 4)));
  EXPECT_EQ(gpu.LastReason(), grNoCard);
  ReadyOrFail(gpu);
  // A look the processor can run but that gives the renderer nothing to translate into tables,
  // which is refused as an error.
  class TPlainLook final : public TLook {
   public:
    void Process(float&, float&, float&) const override {}
    void ProcessAt(float, float, float&, float&, float&, float) const override {}
  };
  std::vector<TMaskedLook::TMaskPart> parts;
  // One mask more than GpuMaxMasks, the smallest number that is too many.
  for (int id = 1; id <= GpuMaxMasks + 1; ++id)
    parts.push_back(
        {TMaskEvaluator(NewMask(id, NewLinearComponent(0.1, 0.1, 0.9, 0.9, moAdd)), 4, 4, {}),
         nullptr, true});
  const IDevelopLook tooManyMasks = std::make_shared<TMaskedLook>(nullptr, parts, nullptr);
  TDetailSettings sharpen = DefaultDetailSettings();
  sharpen.SharpAmount = 40;
  struct TCase {
    const char* Name;
    ILinearImage Source;
    double Zoom;
    int W;
    IDevelopLook Look;
    IGeometry Geometry;
    TGpuReason Reason;
  };
  // The reason depends on which check comes first: a level of no width is an error, while one of
  // no height is too much. The last case has a geometry as well and must still be refused for its
  // masks.
  const TCase cases[] = {
      {"no source", nullptr, 1, 8, nullptr, nullptr, grTooMuch},
      {"a destination 16385 wide", Flat(4, 4), 1, 16385, nullptr, nullptr, grTooMuch},
      {"zoom 0", Flat(4, 4), 0, 8, nullptr, nullptr, grTooMuch},
      {"no native size", TLinearImage::Create(4, 4, 0, 4), 1, 8, nullptr, nullptr, grError},
      {"a level of no width", TLinearImage::Create(0, 4, 4, 4), 1, 8, nullptr, nullptr, grError},
      {"a level of no height", TLinearImage::Create(4, 0, 4, 4), 1, 8, nullptr, nullptr, grTooMuch},
      {"a look without a description", Flat(4, 4), 1, 8, std::make_shared<TPlainLook>(), nullptr,
       grError},
      {"a look refused for its masks, before the geometry", Flat(4, 4), 1, 8, tooManyMasks,
       CreateGeometry(4, 4, TGeometrySettings{1}, false), grTooMuch},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Two rows filled with a marker byte. The widest case takes 16385 * 4 * 2 = 131080 bytes, and
    // the comparison below covers them all.
    std::vector<quint8> frame(size_t(c.W) * 4 * 2, 0xAB);
    EXPECT_FALSE(gpu.Render(c.Source, c.Zoom, 0, 0, frame.data(), c.W * 4, c.W, 2, 0xFF000000,
                            c.Look, c.Geometry, nullptr));
    EXPECT_EQ(gpu.LastReason(), c.Reason);
    EXPECT_EQ(frame, std::vector<quint8>(frame.size(), 0xAB));
    // A refusal concerns the frame, not the device, so the same renderer serves every case without
    // a reset.
    EXPECT_TRUE(gpu.Ready());
  }
  // Detail settings are drawn with the detail passes; a frame under 3 x 3 without them.
  const TDetailSettings plain = DefaultDetailSettings();
  EXPECT_TRUE(Draw(gpu, Flat(4, 4), nullptr, &plain));
  EXPECT_TRUE(Draw(gpu, Flat(4, 4), nullptr, &sharpen));
  std::vector<quint8> small(2 * 2 * 4);
  EXPECT_TRUE(gpu.Render(Flat(4, 4), 1, 0, 0, small.data(), 8, 2, 2, 0xFF000000, nullptr, nullptr,
                         &sharpen));
  // A drawn frame clears the reason the refused ones left behind.
  EXPECT_EQ(gpu.LastReason(), grNone);
}

TEST(GpuRenderer, RowsOfAWiderPitchKeepTheirTailBytes) {
  TGpuRenderer gpu(Software());
  ReadyOrFail(gpu);
  const ILinearImage source = Flat(5, 3, 32768);
  // Pitches of 28 and 23 bytes for rows of 20. The second is no multiple of 4, so row 1 starts at
  // byte 23 and rows can't be copied as whole aligned pixels.
  for (const int pitch : {5 * 4 + 8, 5 * 4 + 3}) {
    SCOPED_TRACE(pitch);
    std::vector<quint8> frame(size_t(pitch) * 3, 0xAB);
    ASSERT_TRUE(gpu.Render(source, 1, 0, 0, frame.data(), pitch, 5, 3, 0xFF000000, nullptr, nullptr,
                           nullptr));
    for (int y = 0; y < 3; ++y) {
      const quint8* row = frame.data() + y * pitch;
      // 32768 is 188 in sRGB (within one level), alpha 255.
      EXPECT_NEAR(row[0], 188, 1);
      EXPECT_EQ(row[3], 255);
      // The third byte of the last pixel, so the row is known to be written right up to where its
      // tail begins.
      EXPECT_NEAR(row[4 * 4 + 2], 188, 1);
      for (int i = 5 * 4; i < pitch; ++i)
        EXPECT_EQ(row[i], 0xAB) << "row " << y << " byte " << i;
    }
  }
}

TEST(GpuRenderer, SourceTexturesAreCachedByIdentityLeastRecentlyUsedOut) {
  TSeam seam;
  TGpuOptions options = Software(&seam);
  // Room for two of the 100 x 100 sources below (80000 bytes each), as 640 MiB holds two of 250.
  options.SourceBudget = 200000;
  TGpuRenderer gpu(options);
  ReadyOrFail(gpu);
  // Counts attempts, since the seam logs a step before it fails it.
  const auto uploads = [&] { return seam.Count("source texture"); };
  const ILinearImage a = Flat(100, 100), b = Flat(100, 100), c = Flat(100, 100);
  ASSERT_TRUE(Draw(gpu, a));
  ASSERT_TRUE(Draw(gpu, a));
  EXPECT_EQ(uploads(), 1);
  ASSERT_TRUE(Draw(gpu, b));  // a copy with equal pixels is another image
  EXPECT_EQ(uploads(), 2);
  ASSERT_TRUE(Draw(gpu, c));  // a goes
  ASSERT_TRUE(Draw(gpu, b));
  ASSERT_TRUE(Draw(gpu, c));
  EXPECT_EQ(uploads(), 3);
  // b was used before c, so b is the one to make room here.
  ASSERT_TRUE(Draw(gpu, a));
  EXPECT_EQ(uploads(), 4);
  // One source above the budget alone stays.
  const ILinearImage big = Flat(200, 200);
  ASSERT_TRUE(Draw(gpu, big));
  ASSERT_TRUE(Draw(gpu, big));
  EXPECT_EQ(uploads(), 5);
  gpu.ReleaseSource();
  ASSERT_TRUE(Draw(gpu, big));
  EXPECT_EQ(uploads(), 6);
  // Out of memory for a source refuses the frame and empties the cache.
  ASSERT_TRUE(Draw(gpu, a));
  seam.Once["source texture"] = OutOfMemory;
  EXPECT_FALSE(Draw(gpu, c));
  EXPECT_EQ(gpu.LastReason(), grTooMuch);
  EXPECT_TRUE(gpu.Ready());
  // Taken after the failed draw, so that the failed attempt is already in the count and the next
  // upload of a adds exactly one.
  const int before = uploads();
  ASSERT_TRUE(Draw(gpu, a));
  EXPECT_EQ(uploads(), before + 1);
  // So is out of memory for a storage buffer, without the cache going
  // (a tone table outgrows the first Luts buffer).
  const IDevelopLook contrast = std::make_shared<TDevelopLook>(TLookSettings{.Contrast = 30});
  seam.Once["buffer"] = OutOfMemory;
  EXPECT_FALSE(Draw(gpu, a, contrast));
  EXPECT_EQ(gpu.LastReason(), grTooMuch);
  // The fault was used up by the refused draw, so the same call now succeeds. The count below
  // shows that a stayed in the cache throughout.
  EXPECT_TRUE(Draw(gpu, a, contrast));
  EXPECT_EQ(uploads(), before + 1);
}

TEST(GpuRenderer, UnchangedDescriptionsAreNotUploadedAgain) {
  TSeam seam;
  TGpuRenderer gpu(Software(&seam));
  ReadyOrFail(gpu);
  const ILinearImage source = Flat(16, 16);
  const IDevelopLook look = std::make_shared<TDevelopLook>(TLookSettings{.Contrast = 30});
  ASSERT_TRUE(Draw(gpu, source, look));
  const int uploads = seam.Count("map buffer");
  EXPECT_GE(uploads, 2);  // Looks and Luts; the empty lists have nothing to write
  ASSERT_TRUE(Draw(gpu, source, look));
  EXPECT_EQ(seam.Count("map buffer"), uploads);
  // The constants are written for every frame, changed or not: two draws, two writes.
  EXPECT_EQ(seam.Count("map constants"), 2);
}

TEST(GpuRenderer, StepFailuresMakeTheRendererFailedUntilReset) {
  const char* steps[] = {"source texture", "target", "map buffer", "map constants", "read back"};
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    // A new renderer and seam for each step, so that no failure or notice carries over to the
    // next.
    TWatched w;
    TSeam& seam = w.Seam;
    TGpuRenderer& gpu = w.Gpu;
    TNotices& notices = w.Notices;
    ReadyOrFail(gpu);
    // Set after Init, so the fault meets the frame and not the creation of the device.
    seam.Once[step] = Invalid;
    // The exposure look gives the frame a description to upload. Without one, "map buffer" might
    // have nothing to write and the fault would not be met.
    EXPECT_FALSE(
        Draw(gpu, Flat(4, 4), std::make_shared<TDevelopLook>(TLookSettings{.Exposure = 1})));
    EXPECT_EQ(gpu.LastReason(), grError);
    // The message is the step's name and the code in eight hex digits, for example "target
    // (0x00000502)".
    EXPECT_EQ(gpu.LastError(), QStringLiteral("%1 (0x00000502)").arg(step));
    EXPECT_EQ(notices.List, std::vector<TGpuNotice>{gnFailed});
    EXPECT_FALSE(gpu.Ready());
    // Unlike a lost device, a failed one is not retried by Init or by a draw, and the second
    // refusal sends no second notice.
    EXPECT_FALSE(gpu.Init());
    EXPECT_FALSE(Draw(gpu, Flat(4, 4)));
    EXPECT_EQ(gpu.LastReason(), grError);
    EXPECT_EQ(notices.List.size(), 1u);
    gpu.Reset();
    EXPECT_EQ(gpu.LastReason(), grNone);
    EXPECT_TRUE(gpu.LastError().isEmpty());
    ReadyOrFail(gpu);
    EXPECT_TRUE(Draw(gpu, Flat(4, 4)));
  }
}

// A ready renderer on a clock moved by hand, its steps and notices recorded.
class GpuRendererLoss : public ::testing::Test {
 protected:
  void SetUp() override {
    // Attached before Init so that a notice sent while starting up would be recorded too.
    notices.Attach(gpu);
    ReadyOrFail(gpu);
  }
  TManualClock clock;
  // Has to stand before gpu, whose initialiser takes its address.
  TSeam seam;
  TGpuRenderer gpu{Software(&seam)};
  TNotices notices;
};

TEST_F(GpuRendererLoss, LossesAreRetriedAfterADelayAndGiveUpWhenTooMany) {
  const ILinearImage source = Flat(4, 4);
  // A loss from a step, and from the reset status read after a frame and after a refused detail.
  TDetailSettings sharpen = DefaultDetailSettings();
  sharpen.SharpAmount = 40;
  struct TLoss {
    const char* Step;
    quint32 Code;
    const char* Error;
    const TDetailSettings* Detail;
  };
  // The first code comes back from a step itself. The other two are given to the steps that read
  // the reset status, and the error then names that reading rather than the work that was going
  // on.
  const TLoss losses[] = {{"read back", Lost, "read back (0x00000507)", nullptr},
                          {"device removed", Guilty, "device removed (0x00008253)", nullptr},
                          {"detail", Guilty, "detail (0x00008253)", &sharpen}};
  for (const TLoss& loss : losses) {
    SCOPED_TRACE(loss.Step);
    seam.Once[loss.Step] = loss.Code;
    if (loss.Detail) seam.Once["detail slot"] = OutOfMemory;  // the reset status is read on failure
    EXPECT_FALSE(Draw(gpu, source, nullptr, loss.Detail));
    EXPECT_EQ(gpu.LastReason(), grDeviceLost);
    EXPECT_EQ(gpu.LastError(), loss.Error);
    EXPECT_FALSE(gpu.Ready());
    EXPECT_FALSE(gpu.Init());  // never tries while lost
    // The delay is 1000 ms: at 999 a draw is still refused as lost, and one millisecond later the
    // draw itself makes the retry.
    clock.Advance(999);
    EXPECT_FALSE(Draw(gpu, source));
    EXPECT_EQ(gpu.LastReason(), grDeviceLost);
    clock.Advance(1);
    EXPECT_TRUE(Draw(gpu, source));  // the retry draws the same frame
    EXPECT_EQ(gpu.LastReason(), grNone);
    EXPECT_TRUE(gpu.LastError().isEmpty());
  }
  EXPECT_EQ(notices.List, (std::vector<TGpuNotice>{gnLost, gnRecovered, gnLost, gnRecovered, gnLost,
                                                   gnRecovered}));
  // A fourth loss within 60 s of the first gives up.
  notices.List.clear();
  seam.Once["read back"] = Lost;
  EXPECT_FALSE(Draw(gpu, source));
  EXPECT_EQ(gpu.LastReason(), grError);
  EXPECT_EQ(gpu.LastError(), "the graphics card went away too many times (read back (0x00000507))");
  EXPECT_EQ(notices.List, std::vector<TGpuNotice>{gnFailed});
  EXPECT_FALSE(gpu.Init());
  // Losses spread over more than 60 s are each retried.
  gpu.Reset();
  ReadyOrFail(gpu);
  notices.List.clear();
  for (int i = 0; i < 5; ++i) {
    seam.Once["read back"] = Lost;
    EXPECT_FALSE(Draw(gpu, source));
    // Losses fall at 0, 20001, 40002 and 60003 ms, so by the fourth the first is more than 60 s
    // old and no longer counts.
    clock.Advance(20001);
    EXPECT_TRUE(Draw(gpu, source));
  }
  EXPECT_EQ(std::count(notices.List.begin(), notices.List.end(), gnLost), 5);
  EXPECT_EQ(std::count(notices.List.begin(), notices.List.end(), gnFailed), 0);
}

TEST_F(GpuRendererLoss, ThreeFailedRetriesGiveUp) {
  seam.Once["map constants"] = Lost;
  EXPECT_FALSE(Draw(gpu, Flat(4, 4)));
  // Set after the loss, so the device was made normally and it is the making of a new context that
  // fails on each retry.
  seam.Always["context"] = BadMatch;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    clock.Advance(1000);
    EXPECT_FALSE(Draw(gpu, Flat(4, 4)));
    // The first two failed retries leave the device lost and waiting for another delay. The third
    // ends in an error that neither time nor a working driver undoes, as the draws below show.
    EXPECT_EQ(gpu.LastReason(), attempt < 3 ? grDeviceLost : grError) << attempt;
  }
  // Failed retries send no notices of their own: there is one for the loss and one for giving up.
  EXPECT_EQ(notices.List, (std::vector<TGpuNotice>{gnLost, gnFailed}));
  EXPECT_EQ(gpu.LastError(), "no OpenGL 4.3 device (0x00003009)");
  seam.Always.clear();
  clock.Advance(1000);
  EXPECT_FALSE(Draw(gpu, Flat(4, 4)));
  EXPECT_FALSE(gpu.Init());
  gpu.Reset();
  EXPECT_TRUE(gpu.Init());
}

TEST(GpuRenderer, DeviceCreationFailures) {
  {
    SCOPED_TRACE("a refused debug context is made again without debugging");
    // The variable is set before the renderer exists and removed right after Init, so later tests
    // don't ask for a debug context.
    qputenv("KELVO_GPU_DEBUG", "1");
    TSeam seam;
    seam.Always["debug context"] = BadMatch;
    TGpuRenderer gpu(Software(&seam));
    EXPECT_TRUE(gpu.Init()) << gpu.LastError().toStdString();
    qunsetenv("KELVO_GPU_DEBUG");
    EXPECT_TRUE(seam.Steps.contains("debug context"));
    // The list compares whole strings, so "context" does not match "debug context". The first
    // plain attempt must directly follow the last debug attempt.
    EXPECT_EQ(seam.Steps.indexOf("context"), seam.Steps.lastIndexOf("debug context") + 1);
  }
  {
    SCOPED_TRACE("no context at all");
    TSeam seam;
    seam.Always["context"] = BadMatch;
    TGpuRenderer gpu(Software(&seam));
    EXPECT_FALSE(gpu.Init());
    EXPECT_EQ(gpu.LastReason(), grNoCard);
    EXPECT_EQ(gpu.LastError(), "no OpenGL 4.3 device (0x00003009)");
    EXPECT_FALSE(gpu.Init());  // failed until a reset
  }
  {
    SCOPED_TRACE("a broken shader");
    TGpuOptions options = Software();
    // Compiles up to an undeclared name, so the compiler's log has to mention it. The device
    // exists here, yet the reason is still that there is no card.
    options.ShaderSource =
        "#version 430 core\nout vec4 Color;\nvoid main() { Color = nonsense; }\n";
    TGpuRenderer gpu(options);
    EXPECT_FALSE(gpu.Init());
    EXPECT_EQ(gpu.LastReason(), grNoCard);
    EXPECT_TRUE(gpu.LastError().startsWith("shader: ")) << gpu.LastError().toStdString();
    EXPECT_TRUE(gpu.LastError().contains("nonsense")) << gpu.LastError().toStdString();
    // 8 is the length of "shader: ", which leaves at most 600 characters for the log.
    EXPECT_LE(gpu.LastError().size(), 8 + 600);
  }
}

TEST(GpuRenderer, SoftpipeIsNoCard) {
  // A separate process, so that the choice of driver can't affect the device used by the tests in
  // this one.
  QProcess tool;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("GALLIUM_DRIVER", "softpipe");  // OpenGL 3.3 only
  tool.setProcessEnvironment(env);
  tool.start(KELVO_GPUCHECK, {"--software"});
  ASSERT_TRUE(tool.waitForFinished(60000));
  const QString out = QString::fromUtf8(tool.readAllStandardOutput());
  EXPECT_NE(tool.exitCode(), 0);
  // The text stops at "0x" because the code itself is left open.
  EXPECT_TRUE(out.contains("gpu.reason.nocard: no OpenGL 4.3 device (0x")) << out.toStdString();
}

TEST(GpuRenderer, AReadyStandInIsInitialisedAtOnce) {
  class TReady final : public TGpuRenderer {
   public:
    bool Ready() const override { return true; }
  };
  TReady gpu;
  EXPECT_TRUE(gpu.Init());
  EXPECT_EQ(gpu.LastReason(), grNone);
  gpu.SetPreference(1);
  EXPECT_EQ(gpu.Preference(), 1);
}
