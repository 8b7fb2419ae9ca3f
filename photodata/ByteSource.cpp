/*
 * Serves byte ranges from a device or an array through one Read, charging each request to a budget
 * shared by reference.
 */
#include "photodata/ByteSource.h"

#include "photodata/ByteReaders.h"

bool TReadBudget::Take(qint64 count) {
  if (fReadsLeft <= 0 || count > fBytesLeft) return false;
  --fReadsLeft;
  fBytesLeft -= count;
  return true;
}

TByteSource::TByteSource(QIODevice& device, TReadBudget& budget)
    : fDevice(&device), fBudget(budget) {}

TByteSource::TByteSource(const QByteArray& bytes, TReadBudget& budget)
    : fBytes(&bytes), fBudget(budget) {}

qint64 TByteSource::Size() const {
  return fDevice ? fDevice->size() : fBytes->size();
}

bool TByteSource::Read(qint64 pos, qint64 count, QByteArray& out) {
  out.clear();
  // The range test comes first, so a negative count cannot reach Take and enlarge the budget, and
  // a request outside the source costs nothing.
  if (!BytesInRange(Size(), pos, count) || !fBudget.Take(count)) return false;
  if (count == 0) return true;
  if (fBytes) {
    out = fBytes->mid(pos, count);
    return true;
  }
  if (!fDevice->seek(pos)) return false;
  out = fDevice->read(count);
  if (out.size() == count) return true;
  out.clear();
  return false;
}
