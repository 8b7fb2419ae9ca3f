#include "photodata/SidecarRead.h"

#include <QFile>
#include <algorithm>

bool ReadSidecarBytes(const QString& path, qint64 maxSize, QByteArray& bytes) {
  bytes.clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > maxSize) return false;
  // QIODevice::read(n) sets aside n bytes first, so the bound is never the read size: read what the
  // size promises plus one byte, then on to the end, so a file that grows while it is read is still
  // caught at the bound.
  qint64 want = file.size() + 1;
  for (;;) {
    const QByteArray chunk = file.read(std::min(want, maxSize + 1 - bytes.size()));
    if (file.error() != QFileDevice::NoError) break;
    if (chunk.isEmpty()) return true;
    bytes += chunk;
    if (bytes.size() > maxSize) break;
    want = 64 * 1024;
  }
  bytes.clear();
  return false;
}
