#pragma once

#include <QString>
#include <QStringList>

#include "photodata/CatalogDb.h"
#include "photodata/PhotoMarks.h"

// What the catalogue index records of a photo: its marks and tags, keyed by folder and file name
// (compared exactly). Each call is one transaction; failures are ESqliteError or ECatalogDb.

// Records the normalised marks and replaces the photo's tags; tags no photo uses any more go.
// folder is the photo's folder without a trailing "/", file its name with extension, size in bytes
// and modified as FileTimeMs gives it.
void IndexPhotoMarks(TCatalogDb& db, const QString& folder, const QString& file,
                     const TPhotoMarks& marks, qint64 size, qint64 modified);

// Removes the photo and the tags no photo uses any more.
void ForgetPhoto(TCatalogDb& db, const QString& folder, const QString& file);

// Every tag some photo carries, the most used first, ties in name order with a to z folded.
QStringList UsedTags(TCatalogDb& db);
