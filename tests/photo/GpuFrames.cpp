/*
 * Builds the tables of frames on which the card's renderer is compared with the processor, and
 * does the comparison. Each frame joins a synthetic picture with a zoom, an origin and a view
 * size, and optionally a look, a geometry and detail settings. The small tables go through
 * sampling, look stages, masks, geometry and detail one at a time, while the large ones cross a
 * few settings on 24-megapixel pictures. GpuFrameDifference renders a frame both ways into
 * separate buffers and returns the largest channel difference, or -1 when the card declines it.
 */
#include "tests/photo/GpuFrames.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/EditState.h"
#include "engine/MaskedLook.h"
#include "engine/Masks.h"
#include "engine/MasksJson.h"
#include "engine/ParallelRows.h"
#include "engine/RedEye.h"
#include "photo/ViewRender.h"

namespace {

// Masked and Geo build their looks and geometry for this size, so those belong with Picture() and
// its halved level, not with the large pictures.
constexpr int NativeW = 320, NativeH = 240;

// Smooth colours well away from grey (the mixer leaves saturation under 0.01 alone), never black,
// with a red corner for red eye and a fine ripple so nearest and bilinear sampling differ.
ILinearImage Picture() {
  auto image = TLinearImage::Create(NativeW, NativeH, NativeW, NativeH);
  quint16* p = image->Pixels();
  for (int y = 0; y < NativeH; ++y)
    for (int x = 0; x < NativeW; ++x) {
      const double u = double(x) / NativeW, v = double(y) / NativeH;
      // The remainder runs from 0 to 4, so the ripple is 0 to 0.015. From (0, 0) to (1, 0) it goes
      // from 0 to 2 and adds 0.0075, a step between direct neighbours that interpolation would
      // smooth out.
      const double ripple = 0.015 * ((x * 7 + y * 13) % 5) / 4.0;
      const double r = 0.12 + 0.7 * u * (1 - 0.6 * v) + ripple;
      const double g = 0.08 + 0.45 * v + 0.1 * std::sin(u * 6);
      const double b = 0.05 + 0.35 * (1 - u) * v + ripple;
      quint16* px = p + (size_t(y) * NativeW + size_t(x)) * 3;
      px[0] = quint16(std::lround(r * 65535));
      px[1] = quint16(std::lround(g * 65535));
      px[2] = quint16(std::lround(b * 65535));
    }
  return image;
}

TEditChange Num(const QString& key, double value) {
  return TEditChange::Number(key, value);
}

// Stores the masks as one more change next to the adjustments that refer to them by number. The
// changes are taken by value, so one list can serve many frames. A shown of 0 displays no mask.
IDevelopLook Masked(const TMasks& masks, TEditChanges changes, int shown = 0) {
  changes.push_back(TEditChange::Json(MasksKey, MasksToJson(masks)));
  return CreateLookWithMasks(EmptyEditState()->Apply(changes), {}, NativeW, NativeH,
                             TWhiteBalanceInfo{}, shown);
}

IDevelopLook Global(const TLookSettings& settings) {
  return std::make_shared<TDevelopLook>(settings);
}

IGeometry Geo(const TGeometrySettings& settings, bool wholeCanvas = false) {
  return CreateGeometry(NativeW, NativeH, settings, wholeCanvas);
}

// One look of each stage, and one of them all.
struct TStageLooks {
  TLookSettings Gains, Tone, Color, Luma, Channels, Mixer, Grade, Grain, All;
};

TStageLooks StageLooks() {
  TStageLooks s;
  s.Gains.KelvinGain = {1.3, 0.9, 0.75};
  s.Tone.Contrast = 35;
  s.Tone.Highlights = -40;
  s.Tone.Shadows = 30;
  s.Tone.Whites = 10;
  s.Tone.Blacks = -15;
  s.Tone.Exposure = 0.4;
  s.Color.Saturation = 35;
  s.Color.Vibrance = -25;
  s.Luma.Curves[ccLuma] = {Pt(0, 0.05), Pt(0.4, 0.5), Pt(1, 0.95)};
  s.Channels.Curves[ccRed] = {Pt(0, 0), Pt(0.5, 0.6), Pt(1, 1)};
  s.Channels.Curves[ccBlue] = {Pt(0, 0.1), Pt(0.5, 0.45), Pt(1, 0.9)};
  s.Channels.Curves[ccRgb] = {Pt(0, 0), Pt(0.3, 0.25), Pt(1, 1)};
  for (int b = 0; b < MixerBandCount; ++b) {
    // Each band gets its own values, so bands that were mixed up would show. Band 0 has 30, -40
    // and 25; band 3 has 3, -7 and 4.
    s.Mixer.Mixer.Hue[size_t(b)] = 30 - 9 * b;
    s.Mixer.Mixer.Sat[size_t(b)] = -40 + 11 * b;
    s.Mixer.Mixer.Lum[size_t(b)] = 25 - 7 * b;
  }
  s.Grade.Grade.Wheels[0] = {200, 40, -20};
  s.Grade.Grade.Wheels[1] = {30, 25, 10};
  s.Grade.Grade.Wheels[2] = {60, 30, 15};
  s.Grade.Grade.Wheels[3] = {300, 10, 5};
  s.Grade.Grade.Blend = 70;
  s.Grade.Grade.Balance = -20;
  s.Grain.GrainAmount = 60;
  s.Grain.GrainSize = 70;  // cells of 3.1 native pixels
  // Starts from the tone settings, so only the other stages need to be copied in.
  s.All = s.Tone;
  s.All.KelvinGain = s.Gains.KelvinGain;
  s.All.Saturation = s.Color.Saturation;
  s.All.Vibrance = s.Color.Vibrance;
  s.All.Curves = s.Channels.Curves;
  // Has to follow the line above, which replaces the whole set of curves and with it the luminance
  // curve.
  s.All.Curves[ccLuma] = s.Luma.Curves[ccLuma];
  s.All.Mixer = s.Mixer.Mixer;
  s.All.Grade = s.Grade.Grade;
  // Weaker than in the grain look, and with the default grain size, since GrainSize is not copied.
  s.All.GrainAmount = 30;
  return s;
}

// The large pictures: the photo size of a 24-megapixel camera, as the viewer shows it.
constexpr int LargeW = 6000, LargeH = 4000;

// A well-mixed 32-bit hash of a sample's place, for noise that is the same on every run.
quint32 SampleHash(int x, int y, int c) {
  quint32 h = quint32(x) * 0x9E3779B1u ^ quint32(y) * 0x85EBCA77u ^ quint32(c) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// Uniform in 0..1.
double SampleUniform(int x, int y, int c, int draw) {
  return double(SampleHash(x, y, c * 8 + draw) >> 8) / 16777216.0;
}

// A large picture whose samples value(x, y, c) gives in 0..1.
template <typename F>
ILinearImage LargePicture(F value) {
  // Three 16-bit samples for each of 24 million pixels come to 144 MB, which is why the pictures
  // below are made once and shared.
  auto image = TLinearImage::Create(LargeW, LargeH, LargeW, LargeH);
  quint16* p = image->Pixels();
  // The rows may be spread over several threads. Each range writes only its own rows, and value
  // must depend on nothing but its arguments, as the hash-based noise does.
  ParallelForRows(LargeH, [&](int first, int end) {
    for (int y = first; y < end; ++y)
      for (int x = 0; x < LargeW; ++x)
        for (int c = 0; c < 3; ++c)
          p[(size_t(y) * LargeW + size_t(x)) * 3 + size_t(c)] =
              quint16(std::lround(std::clamp(value(x, y, c), 0.0, 1.0) * 65535));
  });
  return image;
}

// Smooth colours with noise of a standard deviation of 1 % of the range on every sample, as a
// sensor leaves it. Made once: the frames share it.
const ILinearImage& SensorNoisePicture() {
  // A local static is filled on the first call and kept until the program ends, so the returned
  // reference stays valid for every frame and for TLargePicture.
  static const ILinearImage picture = LargePicture([](int x, int y, int c) {
    const double u = double(x) / LargeW, v = double(y) / LargeH;
    const double base = c == 0   ? 0.1 + 0.6 * u * (1 - 0.5 * v)
                        : c == 1 ? 0.08 + 0.4 * v + 0.1 * std::sin(u * 9)
                                 : 0.05 + 0.35 * (1 - u) * v;
    double sum = 0;  // nearly normal, of variance 1 / 3
    for (int k = 0; k < 4; ++k)
      sum += SampleUniform(x, y, c, k);
    // Four uniform draws have a mean of 2 and a standard deviation of 1 / sqrt(3). Taking off 2
    // and multiplying by sqrt(3) gives a deviation of 1, scaled here to 0.01. The sum lies between
    // 0 and 4, so the noise never exceeds about 0.035 either way.
    return base + (sum - 2) * std::sqrt(3.0) * 0.01;
  });
  return picture;
}

// Every sample drawn at random: neighbours differ by as much as a picture can.
const ILinearImage& RandomTexturePicture() {
  static const ILinearImage picture =
      LargePicture([](int x, int y, int c) { return 0.02 + 0.88 * SampleUniform(x, y, c, 0); });
  return picture;
}

// The zooms of the large frames: fitted into the view, fitted in a smaller window, and three
// magnifications, the last two sampled nearest.
constexpr double LargeZooms[] = {0.137, 0.39, 1.7, 4.2, 8};
constexpr int LargeFrameW = 800, LargeFrameH = 560;

// A frame whose view centre shows the output point at 0.477 of its width and height, a point no
// whole texel away from any pixel centre.
TGpuFrame LargeFrame(const QString& name, const ILinearImage& source, double zoom,
                     IDevelopLook look, IGeometry geometry) {
  // A geometry can change the size of the output, so its own size is used for centring whenever
  // there is one.
  const double w = geometry ? geometry->OutputWidth() : source->NativeWidth();
  const double h = geometry ? geometry->OutputHeight() : source->NativeHeight();
  // The origin is where the picture's top left corner falls in the view. For 6000 pixels at zoom 8
  // it is 400.37 - 0.477 * 48000 = -22495.63, which puts the chosen point at 400.37. The fractions
  // 0.37 and 0.61 keep it off the pixel grid.
  return {name,
          source,
          zoom,
          LargeFrameW / 2.0 + 0.37 - 0.477 * w * zoom,
          LargeFrameH / 2.0 + 0.61 - 0.477 * h * zoom,
          LargeFrameW,
          LargeFrameH,
          std::move(look),
          std::move(geometry),
          std::nullopt};
}

struct TLargePicture {
  const char* Name;
  // Only a reference, which is enough because both pictures are statics that outlive every table.
  const ILinearImage& Source;
};

std::vector<TLargePicture> LargePictures() {
  return {{"sensor noise", SensorNoisePicture()}, {"random texture", RandomTexturePicture()}};
}

// A straightened photo, cropped to what the angle leaves.
IGeometry LargeAngle() {
  TGeometrySettings angle;
  angle.Angle = -3.7;
  return CreateGeometry(LargeW, LargeH, angle, false);
}

// Every detail filter at half of its range.
TDetailSettings HalfDetail() {
  TDetailSettings half = DefaultDetailSettings();
  half.SharpAmount = 75;
  half.SharpRadius = 1.75;
  half.SharpMasking = 50;
  half.NoiseLum = 50;
  half.NoiseColor = 50;
  half.Texture = 50;
  half.Clarity = 50;
  half.Dehaze = 50;
  return half;
}

// Reads the bytes backwards, since BGRA is wanted as red, green, blue. Alpha is not printed.
QString Hex(const quint8* bgra) {
  return QStringLiteral("#%1%2%3")
      .arg(bgra[2], 2, 16, QLatin1Char('0'))
      .arg(bgra[1], 2, 16, QLatin1Char('0'))
      .arg(bgra[0], 2, 16, QLatin1Char('0'));
}

}  // namespace

std::vector<TGpuFrame> GpuFrameTable() {
  const ILinearImage full = Picture();
  const ILinearImage half = ShrinkByTwo(full);
  std::vector<TGpuFrame> t;
  // Gives every small frame a view of 180 by 140. At zoom 0.55 the picture covers 176 by 132, so
  // frames with origin 0 also show its right and bottom edges and some background.
  const auto add = [&](const QString& name, const ILinearImage& source, double zoom, double ox,
                       double oy, IDevelopLook look = nullptr, IGeometry geometry = nullptr) {
    t.push_back(
        {name, source, zoom, ox, oy, 180, 140, std::move(look), std::move(geometry), std::nullopt});
  };
  // Sampling, levels and edges.
  add("plain bilinear, fractional origin", full, 0.55, 10.4, 7.6);
  add("plain bilinear, origin 10.6", full, 0.5, 10.6, -0.4);
  add("nearest at zoom 4", full, 4, -300.25, -200.75);
  add("bilinear just below 4", full, 3.99, -301.3, -202.1);
  // One texel of the halved level covers two native pixels, so zoom 1.9 draws it 3.8 display
  // pixels wide and 2.1 draws it 4.2 wide. The two frames thus straddle the same limit of 4 as the
  // pair of full-size frames above.
  add("half-size level bilinear", half, 1.9, -120.3, -90.8);
  add("half-size level nearest", half, 2.1, -130.2, -100.4);
  add("half-size level zoomed out", half, 0.45, 5.5, 3.3);
  add("picture inside the background", full, 0.3, 40.5, 30.5);
  // Each look stage alone, then all.
  const TStageLooks looks = StageLooks();
  add("gains", full, 0.55, 0, 0, Global(looks.Gains));
  add("tone", full, 0.55, 0, 0, Global(looks.Tone));
  add("saturation and vibrance", full, 0.55, 0, 0, Global(looks.Color));
  add("luminance curve", full, 0.55, 0, 0, Global(looks.Luma));
  add("channel curves", full, 0.55, 0, 0, Global(looks.Channels));
  add("mixer", full, 0.55, 0, 0, Global(looks.Mixer));
  add("grading", full, 0.55, 0, 0, Global(looks.Grade));
  // At zoom 3 a cell of 3.1 native pixels spans about 9 display pixels, so single cells are
  // visible.
  add("grain, cells above a display pixel", full, 3, -200.5, -150.5, Global(looks.Grain));
  TLookSettings fineGrain = looks.Grain;
  fineGrain.GrainSize = 10;  // cells of 1.3 native pixels, 0.7 display pixels
  add("grain, cells below a display pixel", full, 0.55, 0, 0, Global(fineGrain));
  add("every stage", full, 0.55, 0, 0, Global(looks.All));
  // Masks: every kind and operation, invert, density, shown.
  const TEditChanges local = {Num("g.contrast", 20), Num("m1.exposure", 0.8),
                              Num("m1.saturation", -30), Num("m2.temperature", 30)};
  TMask linear = NewMask(1, NewLinearComponent(0.2, 0.3, 0.7, 0.6, moAdd));
  add("linear mask", full, 0.55, 0, 0, Masked({linear}, local));
  TMask radial = NewMask(1, NewRadialComponent(0.5, 0.45, 0.3, 0.2, moAdd));
  radial.Components[0].Angle = 25;
  add("radial mask", full, 0.55, 0, 0, Masked({radial}, local));
  TMask lum = NewMask(1, NewLuminosityComponent(0.3, 0.6, 0.2, moAdd));
  add("luminosity mask", full, 0.55, 0, 0, Masked({lum}, local));
  TMask hue = NewMask(1, NewColorComponent(40, 30, 0.2, 0.5, moAdd));
  add("colour mask", full, 0.55, 0, 0, Masked({hue}, local));
  TBrushStroke stroke = NewBrushStroke(bsCircle, 0.12, 0.6, false, 0.4, 0.5);
  stroke.Points.insert(stroke.Points.end(), {0.6, 0.45, 0.7, 0.3});
  TMask brush = NewMask(1, NewBrushComponent(stroke, moAdd));
  add("brush mask", full, 0.55, 0, 0, Masked({brush}, local));
  // A coverage map of 24 by 18 cells that peaks at 255 in cell (12, 8) and loses 12 per column and
  // 10 per row. The lowest value is 255 - 144 - 90 = 21 in the bottom left cell, so the mask fades
  // without ever reaching zero.
  QByteArray coverage(24 * 18, '\0');
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 24; ++x)
      coverage[y * 24 + x] =
          char(std::clamp(255 - 12 * std::abs(x - 12) - 10 * std::abs(y - 8), 0, 255));
  TMask subject = NewMask(1, NewSubjectComponent(24, 18, coverage, moAdd));
  add("subject mask", full, 0.55, 0, 0, Masked({subject}, local));
  // The operation is that of the second component; the radial one in front is always added. Only
  // the subtracting frame is inverted, and all three use a density of 0.65.
  for (const TMaskOp op : {moAdd, moSubtract, moIntersect}) {
    TMask combined = radial;
    combined.Components.push_back(NewLinearComponent(0.1, 0.1, 0.9, 0.9, op));
    combined.Invert = op == moSubtract;
    combined.Density = 0.65;
    add(QStringLiteral("mask op %1%2").arg(int(op)).arg(combined.Invert ? " inverted" : ""), full,
        0.55, 0, 0, Masked({combined}, local));
  }
  TMask second = NewMask(2, NewLinearComponent(0.9, 0.5, 0.3, 0.5, moAdd));
  add("two masks, the second shown", full, 0.55, 0, 0, Masked({linear, second}, local, 2));
  // The change list is empty, so nothing but the displayed mask can alter the picture.
  add("shown mask without a look", full, 0.55, 0, 0, Masked({second}, {}, 2));
  // Red eye on the red corner.
  add("red eye", full, 1.5, -280.5, -10.5,
      CreateLookWithMasks(EmptyEditState()->Apply({TEditChange::Json(
                              RedEyeKey, R"([{"x":0.9,"y":0.15,"r":0.08,"a":1}])")}),
                          {}, NativeW, NativeH, TWhiteBalanceInfo{}));
  // Geometry.
  for (int turns = 1; turns <= 3; ++turns) {
    TGeometrySettings s;
    s.Rot90 = turns;
    // An odd number of turns swaps the sides: 240 by 320 at zoom 0.5 is 120 by 160, taller than
    // the view.
    add(QStringLiteral("%1 quarter turns").arg(turns), full, 0.5, 3.5, 2.5, Global(looks.Tone), Geo(s));
  }
  TGeometrySettings mirror;
  mirror.FlipH = mirror.FlipV = true;
  add("mirrors", full, 0.55, 0, 0, nullptr, Geo(mirror));
  TGeometrySettings angle;
  angle.Angle = 7.5;
  add("angle", full, 0.6, -4.2, -3.7, nullptr, Geo(angle, true));
  TGeometrySettings perspective;
  perspective.PerspV = 30;
  perspective.PerspH = -20;
  add("perspective", full, 0.55, 0, 0, nullptr, Geo(perspective, true));
  // Copied from the angle settings, so the crop applies to a picture that is also turned by 7.5
  // degrees.
  TGeometrySettings crop = angle;
  crop.HasCrop = true;
  crop.Crop = {0.1, 0.15, 0.75, 0.8};
  add("crop of a turned picture, half-size level", half, 1.2, -20.5, -10.5, Global(looks.Grain),
      Geo(crop));
  add("crop at nearest zoom", full, 4.5, -200.5, -150.25, nullptr, Geo(crop));
  return t;
}

// The order matters: the renderer tests take entry 1, the frame at zoom 0.55, by index. They also
// dereference its Detail, so every frame here must have one.
std::vector<TGpuFrame> GpuDetailFrameTable() {
  const ILinearImage full = Picture();
  const TDetailSettings half = HalfDetail();
  TLookSettings tone;
  tone.Contrast = 20;
  tone.Exposure = 0.2;
  TGeometrySettings turned;
  turned.Angle = 4;
  std::vector<TGpuFrame> t;
  // 0.39 is just below the zoom of 0.4 at which luminance noise reduction starts, while the other
  // two are above it.
  for (const double zoom : {0.39, 0.55, 1.3})
    t.push_back({QStringLiteral("detail at zoom %1").arg(zoom), full, zoom, -3.5, -2.5, 180, 140,
                 Global(tone), Geo(turned), half});
  TDetailSettings negative = half;
  negative.Texture = negative.Clarity = negative.Dehaze = -50;
  t.push_back({QStringLiteral("detail taking texture, clarity and haze out"), full, 0.55, 0, 0, 180,
               140, nullptr, nullptr, negative});
  return t;
}

// Crosses two pictures, five zooms, with and without a look, and with and without an angle: 40
// frames. They share one look and one geometry.
std::vector<TGpuFrame> GpuLargeFrameTable() {
  const IDevelopLook look = Global(StageLooks().All);
  const IGeometry angle = LargeAngle();
  std::vector<TGpuFrame> t;
  for (const TLargePicture& p : LargePictures())
    for (const double zoom : LargeZooms)
      for (const bool withLook : {false, true})
        for (const bool withAngle : {false, true})
          t.push_back(LargeFrame(QStringLiteral("%1 at %2%3%4")
                                     .arg(QLatin1String(p.Name))
                                     .arg(zoom)
                                     .arg(withLook ? ", look" : "")
                                     .arg(withAngle ? ", angle" : ""),
                                 p.Source, zoom, withLook ? look : nullptr,
                                 withAngle ? angle : nullptr));
  return t;
}

std::vector<TGpuFrame> GpuLargeDetailFrameTable() {
  const IDevelopLook look = Global(StageLooks().Tone);
  const IGeometry angle = LargeAngle();
  std::vector<TGpuFrame> t;
  for (const TLargePicture& p : LargePictures())
    for (const double zoom : LargeZooms) {
      // Every other frame under a look and an angle.
      const bool both = t.size() % 2 == 1;
      TGpuFrame f =
          LargeFrame(QStringLiteral("%1 at %2, detail%3").arg(QLatin1String(p.Name)).arg(zoom).arg(
                         both ? ", look, angle" : ""),
                     p.Source, zoom, both ? look : nullptr, both ? angle : nullptr);
      // LargeFrame leaves the detail empty, so it is filled in here.
      f.Detail = HalfDetail();
      t.push_back(std::move(f));
    }
  return t;
}

// firstBad is emptied first and stays empty when the card declines the frame or no pixel exceeds
// the tolerance. A result of 0 means both pictures are identical, so callers must tell it apart
// from -1.
int GpuFrameDifference(TGpuRenderer& gpu, const TGpuFrame& f, QString& firstBad) {
  firstBad.clear();
  const int pitch = f.Width * 4;
  std::vector<quint8> a(size_t(pitch) * size_t(f.Height), 0), b(a.size(), 0);
  constexpr quint32 back = 0xFF203040;
  if (!gpu.Render(f.Source, f.Zoom, f.OriginX, f.OriginY, a.data(), pitch, f.Width, f.Height, back,
                  f.Look, f.Geometry, f.Detail ? &*f.Detail : nullptr))
    return -1;
  // The processor's picture is made in two steps: the view is rendered first, then the detail
  // filters run in place on the finished display pixels at the same zoom. Swapping the steps would
  // filter an empty buffer and then overwrite it.
  RenderLinearView(f.Source, f.Zoom, f.OriginX, f.OriginY, b.data(), pitch, f.Width, f.Height, back,
                   f.Look, f.Geometry);
  if (f.Detail)
    ApplyDetail(b.data(), qint64(b.size()), pitch, f.Width, f.Height, *f.Detail, f.Zoom);
  int largest = 0;
  for (int y = 0; y < f.Height; ++y)
    for (int x = 0; x < f.Width; ++x) {
      const quint8* p = a.data() + size_t(y) * size_t(pitch) + size_t(x) * 4;
      const quint8* q = b.data() + size_t(y) * size_t(pitch) + size_t(x) * 4;
      int d = 0;
      // Alpha counts here too, so a wrong alpha alone makes a frame fail.
      for (int c = 0; c < 4; ++c)
        d = std::max(d, std::abs(int(p[c]) - int(q[c])));
      // Keeps only the first pixel beyond the tolerance, going row by row, while the search for
      // the largest difference goes on to the end.
      if (d > f.Tolerance() && firstBad.isEmpty())
        firstBad = QStringLiteral("(%1, %2) gpu %3 cpu %4").arg(x).arg(y).arg(Hex(p), Hex(q));
      largest = std::max(largest, d);
    }
  return largest;
}
