/*
 * Checks TRawFile against small RAW files built in code: a TRawFixture is written into a
 * TTempFolder, opened, and its metadata, developed pixels or embedded pictures are compared with
 * what the fixture put there. The expected numbers mirror the fixture's defaults and the tags its
 * builders write, so a change there must be followed here. Failures are observed through
 * RawErrorOf, which turns a thrown ERawError into a value. The last two tests use no files: they
 * hand made-up blocks to TRawProcessedImage and byte strings to JpegSize.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <optional>

#include "photo/RawFile.h"
#include "tests/photo/RawFixture.h"
#include "tests/support/TempFolder.h"

namespace {

std::string S(const QString& text) {
  return text.toStdString();
}

// The fixture written as "photo.nef" or "photo.raf" in the folder.
QString WriteFixture(const TTempFolder& dir, const TRawFixture& fixture) {
  // The name depends on the format alone, so a second call in the same folder overwrites the first
  // file. Loops that rely on this let their TRawFile go out of scope before the next round.
  const QString path =
      dir.File(fixture.Format == rfRaf ? QStringLiteral("photo.raf") : QStringLiteral("photo.nef"));
  fixture.Write(path);
  return path;
}

// The LibRaw failure the action raises; none when it succeeds.
std::optional<ERawError> RawErrorOf(const std::function<void()>& action) {
  // Only ERawError becomes a value; an exception of another type passes through and fails the
  // test.
  try {
    action();
  } catch (const ERawError& e) {
    return e;
  }
  return std::nullopt;
}

TEST(RawFile, ReadsTheMetadata) {
  TTempFolder dir;
  TRawFile file(WriteFixture(dir, TRawFixture()));
  const TRawMetadata& m = file.Metadata();
  EXPECT_EQ(S(m.Make), "Kelvo");
  EXPECT_EQ(S(m.Model), "Fixture One");
  EXPECT_EQ(S(m.Lens), "Kelvo Test Lens 35mm");
  EXPECT_EQ(S(m.Software), "Kelvo fixture builder");
  EXPECT_FALSE(m.DecoderName.isEmpty());
  EXPECT_FLOAT_EQ(m.IsoSpeed, 400);
  // ShotData stores 80/10000 and 56000/10000, so both fractions reach LibRaw without rounding.
  EXPECT_FLOAT_EQ(m.Shutter, 1.0f / 125);
  EXPECT_FLOAT_EQ(m.Aperture, 5.6f);
  EXPECT_FLOAT_EQ(m.FocalLength, 35);
  // LibRaw reads the EXIF time as local time, as we do here.
  EXPECT_EQ(m.Taken, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)).toUTC());
  // QDateTime equality compares the instant, whatever the time zone, so the UTC form needs a check
  // of its own.
  EXPECT_EQ(m.Taken.timeSpec(), Qt::UTC);
  EXPECT_EQ(m.Width, 96);
  EXPECT_EQ(m.Height, 64);
  EXPECT_EQ(m.RawWidth, 96);
  EXPECT_EQ(m.RawHeight, 64);
  EXPECT_EQ(m.Colors, 3);
  EXPECT_FALSE(m.IsXTrans);
  EXPECT_EQ(m.Rotation, 0);
  // As shot: the inverse of the neutral; the missing fourth multiplier repeats the second.
  EXPECT_TRUE(m.HasWhiteBalance);
  // From the neutral 0.5, 1.0, 0.8: 1 / 0.5 = 2, 1 / 1 = 1 and 1 / 0.8 = 1.25.
  EXPECT_FLOAT_EQ(m.CamMul[0], 2.0f);
  EXPECT_FLOAT_EQ(m.CamMul[1], 1.0f);
  EXPECT_FLOAT_EQ(m.CamMul[2], 1.25f);
  EXPECT_FLOAT_EQ(m.CamMul[3], 1.0f);
  EXPECT_GT(m.PreMul[0], 0);
  EXPECT_EQ(m.PreMul[3], m.PreMul[1]);
  // A matrix left at zero would sum to 0 here and fail.
  EXPECT_GT(m.RgbCam[0] + m.RgbCam[4] + m.RgbCam[8], 0.1f);
}

// The same shot data by another route: here they sit in a big-endian TIFF inside the preview's
// APP1 segment.
TEST(RawFile, ReadsTheMetadataOfARaf) {
  TTempFolder dir;
  TRawFixture fixture;
  fixture.Format = rfRaf;
  TRawFile file(WriteFixture(dir, fixture));
  const TRawMetadata& m = file.Metadata();
  // The fixture writes the maker in capitals; LibRaw reports it in its normalised spelling.
  EXPECT_EQ(S(m.Make), "Fujifilm");
  EXPECT_EQ(S(m.Model), "Kelvo RAF");
  EXPECT_EQ(S(m.Lens), "Kelvo Test Lens 35mm");
  EXPECT_FLOAT_EQ(m.IsoSpeed, 400);
  EXPECT_EQ(m.Width, 96);
  EXPECT_EQ(m.Height, 64);
  EXPECT_FALSE(m.IsXTrans);
  EXPECT_TRUE(m.HasWhiteBalance);
  // The RAF's as-shot levels, unscaled: R and B against G.
  EXPECT_FLOAT_EQ(m.CamMul[0] / m.CamMul[1], 2.0f);
  // BuildRaf stores 512 for R, 256 for G and 320 for B, so the ratios come out exact.
  EXPECT_FLOAT_EQ(m.CamMul[2] / m.CamMul[1], 1.25f);
}

TEST(RawFile, WithoutColourDataHasNoWhiteBalance) {
  TTempFolder dir;
  for (const TRawFixtureFormat format : {rfDng, rfRaf}) {
    SCOPED_TRACE(format);
    TRawFixture fixture;
    fixture.Format = format;
    // For a DNG this drops the colour matrix and the neutral, for a RAF the record with the
    // as-shot levels.
    fixture.WithWhiteBalance = false;
    TRawFile file(WriteFixture(dir, fixture));
    EXPECT_FALSE(file.Metadata().HasWhiteBalance);
    EXPECT_NO_THROW(file.Develop(TRawDevelopOptions::Default()));
  }
}

// The average of one 16-bit RGB pixel.
int Level(const TRawProcessedImage& image, int x, int y) {
  // Takes rows as packed, with three 16-bit samples a pixel, so it suits only 16-bit three-colour
  // bitmaps and coordinates inside them. In an image 96 wide, pixel (2, 1) starts at sample (96 +
  // 2) * 3 = 294.
  const auto* p =
      reinterpret_cast<const quint16*>(image.Data()) + (qsizetype(y) * image.Width() + x) * 3;
  return (p[0] + p[1] + p[2]) / 3;
}

TEST(RawFile, DevelopsTurnedUprightAtHalfAndFullSize) {
  // The bright quarter is top-left on the sensor; after the turn it is in this corner.
  const struct {
    // Rotation is the clockwise turn in degrees. A turn of 90 carries the top-left quarter to the
    // top right, so orientation 6 has Right set and Bottom clear.
    int Orientation, Rotation;
    bool Right, Bottom;
  } cases[] = {
      {1, 0, false, false}, {3, 180, true, true}, {6, 90, true, false}, {8, 270, false, true}};
  TTempFolder dir;
  for (const TRawFixtureFormat format : {rfDng, rfRaf})
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "format " << format << ", orientation " << c.Orientation);
      TRawFixture fixture;
      fixture.Format = format;
      fixture.Orientation = c.Orientation;
      TRawFile file(WriteFixture(dir, fixture));
      EXPECT_EQ(file.Metadata().Rotation, c.Rotation);
      const bool turned = c.Rotation == 90 || c.Rotation == 270;
      // Full size after half size: the second develop reuses the unpacked data.
      for (const bool half : {true, false}) {
        const auto image = file.Develop(TRawDevelopOptions::LinearProPhoto(half));
        ASSERT_TRUE(image->IsBitmap());
        EXPECT_EQ(image->Bits(), 16);
        EXPECT_EQ(image->Colors(), 3);
        // A quarter turn swaps the sides before halving: 96 x 64 becomes 64 x 96, and 32 x 48 at
        // half size.
        const int w = (turned ? 64 : 96) / (half ? 2 : 1), h = (turned ? 96 : 64) / (half ? 2 : 1);
        ASSERT_EQ(image->Width(), w);
        ASSERT_EQ(image->Height(), h);
        // An exact size means that rows carry no padding, which Level depends on. At 48 x 32 it is
        // 9216 bytes.
        EXPECT_EQ(image->DataSize(), quint32(w * h * 3 * 2));
        // Two pixels in from the corner, clear of the image's outermost rows and columns.
        const int brightX = c.Right ? w - 3 : 2, brightY = c.Bottom ? h - 3 : 2;
        // The bright point is compared with its mirror image across, then down; both must be dark,
        // which leaves one possible corner. The scene's ratio is 3600 to 200, or 18, so a factor
        // of 4 leaves room for colour conversion and interpolation.
        EXPECT_GT(Level(*image, brightX, brightY), 4 * Level(*image, w - 1 - brightX, brightY));
        EXPECT_GT(Level(*image, brightX, brightY), 4 * Level(*image, brightX, h - 1 - brightY));
      }
    }
}

TEST(RawFile, DevelopsEightBitsOnlyWhenAskedAndGammaUnlessLinear) {
  TTempFolder dir;
  TRawFile file(WriteFixture(dir, TRawFixture()));
  TRawDevelopOptions options = TRawDevelopOptions::Default();
  options.Bits = 8;
  EXPECT_EQ(file.Develop(options)->Bits(), 8);
  // A depth other than 8 is not passed on as it stands: asking for 12 yields 16 bits.
  options.Bits = 12;
  const auto gamma = file.Develop(options);
  EXPECT_EQ(gamma->Bits(), 16);
  // Full size, so that (90, 60) is inside the image and in its dark part.
  const auto linear = file.Develop(TRawDevelopOptions::LinearProPhoto(false));
  // The dark background is lifted by the gamma curve.
  EXPECT_GT(Level(*gamma, 90, 60), 2 * Level(*linear, 90, 60));
}

TEST(RawFile, ExtractsTheEmbeddedPreview) {
  TTempFolder dir;
  for (const TRawFixtureFormat format : {rfDng, rfRaf}) {
    SCOPED_TRACE(format);
    TRawFixture fixture;
    fixture.Format = format;
    TRawFile file(WriteFixture(dir, fixture));
    const auto preview = file.ExtractPreview();
    ASSERT_TRUE(preview->IsJpeg());
    int width = 0, height = 0;
    // In the RAF an APP1 segment with the EXIF data comes before the frame header, so JpegSize has
    // to step over it.
    ASSERT_TRUE(JpegSize(preview->Data(), preview->DataSize(), width, height));
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
    // Decoding also needs the tables and scan data, which a correct frame header says nothing
    // about.
    const QImage decoded = QImage::fromData(preview->Data(), int(preview->DataSize()), "JPEG");
    EXPECT_EQ(decoded.size(), QSize(160, 120));
  }
}

TEST(RawFile, ExtractsTheFirstThumbnailLargeEnoughElseTheLargest) {
  TTempFolder dir;
  const QString path = WriteFixture(dir, TRawFixture());
  const struct {
    // The fixture holds a 32 x 24 bitmap and a 160 x 120 JPEG. A minimum of 32 still takes the
    // bitmap, so the limit is inclusive and applies to the longer side; 33 moves on to the JPEG;
    // 5000 is met by neither and falls back to the larger.
    int MinSide;
    bool Jpeg;
  } cases[] = {{10, false}, {32, false}, {33, true}, {5000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.MinSide);
    // Opened afresh for each case, so no result depends on a thumbnail unpacked earlier.
    TRawFile file(path);
    const auto thumb = file.ExtractThumbnail(c.MinSide);
    EXPECT_EQ(thumb->IsJpeg(), c.Jpeg);
    if (!c.Jpeg) {
      EXPECT_EQ(thumb->Width(), 32);
      EXPECT_EQ(thumb->Height(), 24);
      EXPECT_EQ(thumb->Bits(), 8);
      EXPECT_EQ(thumb->Colors(), 3);
    }
  }
  // The preview taken first does not cost the first thumbnail.
  TRawFile file(path);
  file.ExtractPreview();
  EXPECT_TRUE(file.ExtractThumbnail(10)->IsBitmap());
}

TEST(RawFile, WithoutEmbeddedPicturesRaisesNoThumbnail) {
  TTempFolder dir;
  TRawFixture fixture;
  // Both pictures must go, and the format must stay DNG, since a RAF carries its preview
  // regardless.
  fixture.WithPreview = false;
  fixture.WithThumbnail = false;
  TRawFile file(WriteFixture(dir, fixture));
  // Both calls use the same file, so the second also shows that a failed extraction does not
  // change the next answer.
  for (const auto& error : {RawErrorOf([&] { file.ExtractPreview(); }),
                            RawErrorOf([&] { file.ExtractThumbnail(1); })}) {
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code(), LIBRAW_NO_THUMBNAIL);
    EXPECT_FALSE(error->Message().isEmpty());
  }
}

TEST(RawFile, ACancelledTokenStopsDecoding) {
  TTempFolder dir;
  const auto token = std::make_shared<TRawCancelToken>();
  TRawFile file(WriteFixture(dir, TRawFixture()), token);
  // Cancelled after opening, so the constructor succeeds and it is the decoding calls that meet
  // the token. It stays cancelled, so the second call must stop as well.
  token->Cancel();
  EXPECT_TRUE(token->GetCancelled());
  for (const auto& error :
       {RawErrorOf([&] { file.Develop(TRawDevelopOptions::LinearProPhoto(true)); }),
        RawErrorOf([&] { file.ExtractThumbnail(1); })}) {
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code(), -100010);
    EXPECT_TRUE(error->IsCancellation());
  }
}

TEST(RawFile, RefusesDamagedAndTruncatedFiles) {
  TTempFolder dir;
  // BuildDng puts the directories after the pixels, so half a file has lost them all. Cutting 100
  // bytes reaches only the EXIF directory, which comes last and takes 144 bytes.
  const QByteArray good = TRawFixture().Build();
  const struct {
    const char* Name;
    QByteArray Bytes;
  } cases[] = {{"empty", QByteArray()},
               {"junk", QByteArray(5000, 'x')},
               {"header only", good.left(200)},
               {"cut in half", good.left(good.size() / 2)},
               {"directories cut off", good.left(good.size() - 100)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    dir.Write(QStringLiteral("bad.nef"), c.Bytes);
    // Damage may show on opening or only on developing, so one action covers both. The temporary
    // is gone before the next case overwrites the file.
    const auto error = RawErrorOf([&] {
      TRawFile(dir.File(QStringLiteral("bad.nef"))).Develop(TRawDevelopOptions::Default());
    });
    ASSERT_TRUE(error);
    EXPECT_LT(error->Code(), 0);
    EXPECT_FALSE(error->IsCancellation());
    EXPECT_FALSE(error->Message().isEmpty());
  }
  for (const QString& unreadable : {dir.File(QStringLiteral("missing.nef")), dir.Path()}) {
    // Braces are needed: with parentheses this statement would declare a variable called
    // unreadable instead of opening the path.
    const auto error = RawErrorOf([&] { TRawFile{unreadable}; });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code(), LIBRAW_IO_ERROR);
  }
}

// A processed image made by hand, freed by LibRaw as its own.
libraw_processed_image_t* Processed(LibRaw_image_formats type, int width, int height, int colors,
                                    int bits, quint32 dataSize) {
  // From calloc because LibRaw releases such blocks with free. The samples follow the header in
  // the same block, hence the added dataSize, and start as zeros.
  auto* image = static_cast<libraw_processed_image_t*>(
      std::calloc(1, sizeof(libraw_processed_image_t) + dataSize));
  image->type = type;
  image->width = ushort(width);
  image->height = ushort(height);
  image->colors = ushort(colors);
  image->bits = ushort(bits);
  image->data_size = dataSize;
  return image;
}

TEST(RawProcessedImage, RefusesBitmapsWhoseHeaderOverstatesTheData) {
  const TLibRawApi& api = LibRawApi();
  // 4 x 3 pixels of 3 colours at 2 bytes need exactly 72 bytes. The JPEG below passes with zero
  // dimensions, as its size is not declared by this header.
  EXPECT_NO_THROW(TRawProcessedImage(api, Processed(LIBRAW_IMAGE_BITMAP, 4, 3, 3, 16, 72)));
  EXPECT_NO_THROW(TRawProcessedImage(api, Processed(LIBRAW_IMAGE_JPEG, 0, 0, 0, 0, 10)));
  // In turn: one byte short, an unsupported depth, no width, no colours, and a size of 65535 *
  // 65535 * 4 * 2 bytes, which does not fit in 32 bits and so must be computed in a wider type.
  const libraw_processed_image_t* bad[] = {
      Processed(LIBRAW_IMAGE_BITMAP, 4, 3, 3, 16, 71),
      Processed(LIBRAW_IMAGE_BITMAP, 4, 3, 3, 12, 72),
      Processed(LIBRAW_IMAGE_BITMAP, 0, 3, 3, 8, 72),
      Processed(LIBRAW_IMAGE_BITMAP, 4, 3, 0, 8, 72),
      Processed(LIBRAW_IMAGE_BITMAP, 65535, 65535, 4, 16, 100)};
  for (const auto* image : bad)
    EXPECT_THROW(TRawProcessedImage(api, const_cast<libraw_processed_image_t*>(image)), ERawError);
}

TEST(JpegSize, ReadsTheFirstFrameHeader) {
  const auto size = [](const QByteArray& bytes) {
    int width = -1, height = -1;
    const bool ok = JpegSize(reinterpret_cast<const unsigned char*>(bytes.constData()),
                             bytes.size(), width, height);
    // QSize() is -1 x -1, which no frame header can declare, so it can stand for a refusal.
    return ok ? QSize(width, height) : QSize();
  };
  // Height comes before width: after the length and the precision byte, 0030 is 48 lines and 0040
  // is 64 columns.
  const QByteArray sof = QByteArray::fromHex("0011080030004003");  // 64 x 48
  EXPECT_EQ(size(QByteArray::fromHex("FFD8FFC0") + sof), QSize(64, 48));
  // Progressive frames count; Huffman tables, arithmetic conditioning and JPG markers are skipped.
  EXPECT_EQ(size(QByteArray::fromHex("FFD8FFC40004AAAAFFC2") + sof), QSize(64, 48));
  EXPECT_EQ(size(QByteArray::fromHex("FFD8FFC80004AAAAFFCC0004AAAAFFC0") + sof), QSize(64, 48));
  // Fill bytes, markers without length, stray bytes and an APP segment before the frame.
  EXPECT_EQ(size(QByteArray::fromHex("FFD8FFFFFFD0FF0112FFE100040000FFC1") + sof), QSize(64, 48));
  // Refused in turn: no start marker, a header cut inside the width, a height of zero, and a file
  // that ends before a frame.
  EXPECT_EQ(size(QByteArray::fromHex("FFD9FFC0") + sof), QSize());
  EXPECT_EQ(size(QByteArray::fromHex("FFD8FFC0001108003000")), QSize());
  EXPECT_EQ(size(QByteArray::fromHex("FFD8FFC0") + QByteArray::fromHex("0011080000004003")),
            QSize());
  EXPECT_EQ(size(QByteArray::fromHex("FFD8")), QSize());
}

}  // namespace
