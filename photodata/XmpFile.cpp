#include "photodata/XmpFile.h"

QString XmpFileFor(const QString& photoPath) {
  // The extension starts at the last dot of the file name, never of a folder name.
  const qsizetype slash = photoPath.lastIndexOf(u'/');
  const qsizetype dot = photoPath.lastIndexOf(u'.');
  const QString stem = dot > slash ? photoPath.left(dot) : photoPath;
  return stem + QStringLiteral(".xmp");
}
