/*
 * Checks sidecar paths as plain text: only a dot in the file name starts an extension, so
 * /p.d/photo keeps its folder and simply gains .xmp.
 */
#include <gtest/gtest.h>

#include "tests/support/QtPrint.h"

#include "photodata/DopFile.h"
#include "photodata/XmpFile.h"

TEST(SidecarNamesTest, DopAppendsAndXmpReplacesTheExtension) {
  EXPECT_EQ(DopFileFor(QStringLiteral("/p/IMG_0001.NEF")), QStringLiteral("/p/IMG_0001.NEF.dop"));
  const struct {
    const char* photo;
    const char* xmp;
  } cases[] = {
      {"/p/IMG_0001.NEF", "/p/IMG_0001.xmp"},
      {"/p/a.b.raf", "/p/a.b.xmp"},
      {"/p.d/photo", "/p.d/photo.xmp"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(XmpFileFor(QString::fromUtf8(c.photo)), c.xmp);
}
