#pragma once

#include <QString>
#include <QStringList>

// The photos of a catalogue folder are the RAW files directly in it.

// True for the extensions ".nef" and ".raf" in any letter case.
bool IsRawFile(const QString& fileName);

// The full paths of the folder's RAW files (hidden ones too, no subfolders) in ordinal order, so
// B.nef comes before a.nef. Empty when the folder cannot be listed.
QStringList ListRawFiles(const QString& folder);

// Deletes the photo file, then its .dop and its .xmp. The .xmp stays while another RAW file of the
// same folder and name (the other extension) still shares it. False, with the message, only when
// the photo file itself cannot be deleted; nothing else is deleted then.
bool DeletePhotoFiles(const QString& photoPath, QString& errorMessage);
