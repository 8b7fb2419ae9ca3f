#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// What the export command hands the export dialog: the photo on screen, the filmstrip's photos and
// the current photo's thumbnail for the preview.
struct TExportRequest {
  QString CurrentPath;      // empty when no photo is selected
  QStringList FolderPaths;  // in the filmstrip's order
  // 4 bytes a pixel in the order blue, green, red, alpha, rows top to bottom without padding;
  // empty when there is no current photo or no thumbnail.
  QByteArray PreviewBgra;
  std::int32_t PreviewWidth = 0;
  std::int32_t PreviewHeight = 0;
};
