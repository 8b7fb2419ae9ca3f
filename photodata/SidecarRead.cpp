#include "photodata/SidecarRead.h"

#include <QFile>

bool ReadSidecarBytes(const QString& path, qint64 maxSize, QByteArray& bytes) {
  bytes.clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > maxSize) return false;
  // Read one byte past the limit, so a file that grows while it is read is caught as well.
  bytes = file.read(maxSize + 1);
  if (file.error() != QFileDevice::NoError || bytes.size() > maxSize) {
    bytes.clear();
    return false;
  }
  return true;
}
