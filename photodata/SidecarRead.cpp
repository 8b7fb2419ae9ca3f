/*
 * Passes the path and the caller's size limit to the shared file reader.
 */
#include "photodata/SidecarRead.h"

#include "core/FileUtils.h"

bool ReadSidecarBytes(const QString& path, qint64 maxSize, QByteArray& bytes) {
  return TryReadStoredFile(path, maxSize, bytes);
}
