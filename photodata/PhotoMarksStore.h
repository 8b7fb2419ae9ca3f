#pragma once

#include <QString>

#include "photodata/PhotoMarks.h"

// The one place that decides how a photo's two sidecars combine into its marks: the .dop holds
// our marks and the file time of the .xmp when they were last saved; an .xmp whose time differs
// from that has been changed by someone else since, and its rating, label and keywords are laid
// over the .dop's. Main thread and marks worker alike; writing is for the main thread only.

struct TMarksLoad {
  bool ReadOnly = false;  // the .dop is of a newer format: the marks must not be saved
  bool Damaged = false;   // a .dop exists but cannot be used
  bool FromXmp = false;   // values of the .xmp were laid over those of the .dop
};

// The photo's normalised marks. Nothing is written. Raises what the sidecar readers raise
// (EConvertError for a .dop number that is not whole, EXmlError for a structured .xmp property);
// every caller takes the empty marks for a failure.
TPhotoMarks LoadPhotoMarks(const QString& photoPath, TMarksLoad& load);

// Writes the .xmp, when the preference library.writeXmp is on, and then the .dop with the .xmp's
// file time at that moment, so a later load overlays the .xmp only after someone else changed it.
// xmpWritten is false only when an existing .xmp was unusable and left as it was (the .dop is still
// written). Failures reach the caller; when the .xmp step raises, the .dop is not written.
void SavePhotoMarks(const QString& photoPath, const TPhotoMarks& marks, bool& xmpWritten);
