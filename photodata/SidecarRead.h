#pragma once

#include <QByteArray>
#include <QString>

// Sidecars come from outside: no real .dop or .xmp comes near these sizes, so a larger file is
// taken as unusable instead of being read into memory.
inline constexpr qint64 MaxDopFileSize = 64LL * 1024 * 1024;
inline constexpr qint64 MaxXmpFileSize = 16LL * 1024 * 1024;

// The whole file when it is a regular file that can be read and is at most maxSize bytes long.
bool ReadSidecarBytes(const QString& path, qint64 maxSize, QByteArray& bytes);
