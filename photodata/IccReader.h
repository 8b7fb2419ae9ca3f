#pragma once

#include <QByteArray>
#include <QString>

#include "photodata/Metadata.h"

// The header and a few text tags of an embedded ICC colour profile as rows of the ICC section.
// Reads only; a tag that cannot be found or read leaves its row out.

// Adds the rows, nothing unless the profile has more than 131 bytes and "acsp" at byte 36.
void ParseIccProfile(const QByteArray& bytes, TMetaSection& section);

// The first usable tag-table entry with that signature: its data's offset from the profile start
// and its size. False when the table or the tag is missing or damaged.
bool IccTagData(const QByteArray& bytes, const QString& signature, qint64& start, qint64& size);

// The text of a tag of type "desc", "text" or "mluc" (its first record); empty for any other type
// and for a tag that cannot be read.
QString IccText(const QByteArray& bytes, const QString& signature);

// Display names of the profile class and the primary platform; other signatures unchanged.
QString IccClassName(const QString& signature);
QString IccPlatformName(const QString& signature);
