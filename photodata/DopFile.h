#pragma once

#include <QString>
#include <cstdint>

#include "core/KelvoError.h"
#include "engine/EditState.h"
#include "photodata/PhotoMarks.h"

// The photo's own sidecar: a JSON object beside the photo holding its marks ("meta"), its edit
// state ("edit"), the file time of the .xmp last seen ("xmp") and a note of the photo file ("raw").
// Members of other names, and other members of "meta", are kept in place through every write.
// Writers run on the main thread; readers run on any thread at the same time and rely on the
// atomic replace of every write.

inline constexpr const char* DopExtension = ".dop";
// The format this program writes and fully understands.
inline constexpr int DopFormat = 1;

enum TDopLoad {
  dlNoFile,   // no .dop exists
  dlLoaded,   // read
  dlDamaged,  // a .dop exists but cannot be used; it is kept as ".bad" when next written
  dlTooNew    // read as far as this format understands it; never written
};

// Raised by the writers, before anything is written, for a file of a newer format.
class EDopTooNew : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

// A member read as a whole number ("format", "rating", "time") that holds a fraction, an exponent
// or a value outside the 64-bit range raises EConvertError. Not damage: the reader passes it
// on.

// The photo path with ".dop" appended (IMG_0001.NEF has IMG_0001.NEF.dop).
QString DopFileFor(const QString& photoPath);

// The file's last-write time in milliseconds, 0 when it does not exist. Not Unix time: the UTC time
// is taken as a local time and converted to UTC once more, as the stored "time" values were made.
// Compare only with values made by this function.
std::int64_t FileTimeMs(const QString& path);

// The normalised marks of "meta" and the "time" of "xmp" (empty marks and 0 where nothing is
// found). Raises EConvertError for a whole-number member that is not one.
TDopLoad LoadDopMarks(const QString& photoPath, TPhotoMarks& marks, std::int64_t& xmpTime);
// The state of "edit", or the shared empty state. Raises EConvertError as above for "format".
TDopLoad LoadDopEdit(const QString& photoPath, IEditState& state);

// Rewrite "meta" and "xmp" (absent for a time of 0 or less). Empty marks without an .xmp time make
// no new file. Raise EDopTooNew for a newer format and EInOutError when the file cannot be written.
void SaveDopMarks(const QString& photoPath, const TPhotoMarks& marks, std::int64_t xmpTime);
// Rewrite "edit"; no state or an empty one removes it.
void SaveDopEdit(const QString& photoPath, const IEditState& state);
