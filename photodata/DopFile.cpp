#include "photodata/DopFile.h"

QString DopFileFor(const QString& photoPath) {
  return photoPath + QLatin1String(DopExtension);
}
