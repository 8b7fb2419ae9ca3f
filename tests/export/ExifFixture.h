#pragma once

#include "export/ExportImage.h"

// A photo whose every EXIF fact is known, one text outside ASCII.
inline TExifData CameraExifData() {
  TExifData data;
  data.Make = "Nikon";
  data.Model = "Z 6";
  data.Lens = QStringLiteral("NIKKOR Z 24-70mm f/4 S \u00E9");
  data.Software = "Kelvo";
  data.Artist = "Ann";
  data.Copyright = "(c) Ann 2024";
  data.Taken = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
  data.ExposureTime = 0.7;
  data.FNumber = 2.8;
  data.FocalLength = 50;
  data.Iso = 800;
  data.Width = 6000;
  data.Height = 4000;
  data.SpaceIsSrgb = true;
  return data;
}
