#pragma once

#include <QByteArray>
#include <QIODevice>

// Where the metadata readers get their bytes: an open file or bytes in memory, read at 64-bit
// positions. Every source of one photo draws on one read budget, so a hostile file cannot make
// the readers copy without bound (directories whose values all point at the same megabyte, a
// JPEG of endless fill bytes); a real photo needs a small part of it.

inline constexpr qint64 MaxFileReadBytes = qint64(64) << 20;
inline constexpr qint64 MaxFileReads = 200000;

class TReadBudget {
 public:
  // Takes one read of count bytes; false, taking nothing, once either limit would be passed.
  bool Take(qint64 count);

 private:
  qint64 fBytesLeft = MaxFileReadBytes;
  qint64 fReadsLeft = MaxFileReads;
};

class TByteSource {
 public:
  // Neither the device nor the bytes nor the budget are owned; they outlive the source.
  TByteSource(QIODevice& device, TReadBudget& budget);
  TByteSource(const QByteArray& bytes, TReadBudget& budget);

  qint64 Size() const;
  // The count bytes at pos; false, with empty bytes, when they do not all lie inside the source,
  // cannot all be read or exceed the budget.
  bool Read(qint64 pos, qint64 count, QByteArray& out);

 private:
  QIODevice* fDevice = nullptr;
  const QByteArray* fBytes = nullptr;
  TReadBudget& fBudget;
};
