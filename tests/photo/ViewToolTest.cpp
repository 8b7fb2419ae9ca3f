#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>

#include "core/ThemeTokens.h"
#include "engine/GeometrySettings.h"
#include "photodata/DopFile.h"
#include "tests/photo/RawFixture.h"
#include "tests/support/QtPrint.h"
#include "tests/support/TempFolder.h"

namespace {

// kelvo_view's shot of a fixture photo: the scene's bright quarter shows where the photo's saved
// geometry puts it, and the background around a picture of another shape.
QImage Shot(const TTempFolder& dir, const QString& photo, int& exitCode) {
  const QString out = dir.File(QStringLiteral("shot.png"));
  QProcess process;
  process.start(QStringLiteral(KELVO_VIEW), {"--shot", out, "--size", "300x200", dir.File(photo)});
  EXPECT_TRUE(process.waitForFinished(60000));
  exitCode = process.exitCode();
  return QImage(out);
}

bool Bright(const QImage& image, int x, int y) {
  return qGray(image.pixel(x, y)) > 200;
}

}  // namespace

TEST(ViewTool, ShowsTheDevelopWithTheSavedGeometryAndFailuresAsMessages) {
  TTempFolder dir;
  TRawFixture().Write(dir.File(QStringLiteral("plain.nef")));
  int exitCode = -1;
  QImage shot = Shot(dir, QStringLiteral("plain.nef"), exitCode);
  EXPECT_EQ(exitCode, 0);
  ASSERT_EQ(shot.size(), QSize(300, 200));
  EXPECT_TRUE(Bright(shot, 40, 40));
  EXPECT_FALSE(Bright(shot, 260, 40));
  EXPECT_FALSE(Bright(shot, 40, 160));

  // A quarter turn clockwise: the bright quarter goes top right, the portrait picture is centred.
  TRawFixture().Write(dir.File(QStringLiteral("turned.nef")));
  TGeometrySettings turn;
  turn.Rot90 = 1;
  SaveDopEdit(dir.File(QStringLiteral("turned.nef")),
              EmptyEditState()->Apply(GeometryChanges(turn)));
  shot = Shot(dir, QStringLiteral("turned.nef"), exitCode);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(shot.pixel(20, 100), ColorCanvas);
  EXPECT_EQ(shot.pixel(280, 100), ColorCanvas);
  EXPECT_TRUE(Bright(shot, 170, 30));
  EXPECT_FALSE(Bright(shot, 130, 30));

  shot = Shot(dir, QStringLiteral("missing.nef"), exitCode);
  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(shot.pixel(5, 5), ColorCanvas);
  int text = 0;
  for (int y = 90; y < 110; ++y)
    for (int x = 100; x < 200; ++x)
      text += shot.pixel(x, y) != ColorCanvas;
  EXPECT_GT(text, 20) << "the failure's text in the middle";
}
