#pragma once

#include <QString>
#include <QTemporaryDir>

#include "tests/photo/RawFixture.h"

// A 24-megapixel RAW file (6000 x 4000) made by the tests' fixture builder, written once per run
// and shared by the benchmarks that decode it. Like a camera's, its embedded preview is a JPEG of
// the full size.
inline const QString& LargeRawFile() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString file = dir.filePath(QStringLiteral("large.nef"));
    TRawFixture fixture;
    fixture.Width = 6000;
    fixture.Height = 4000;
    fixture.PreviewWidth = 6000;
    fixture.PreviewHeight = 4000;
    fixture.Write(file);
    return file;
  }();
  return path;
}
