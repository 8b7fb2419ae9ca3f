#pragma once

#include <QDateTime>
#include <QString>

// The names of exported files.

// The text made safe as a file name: a double quote, * / : < > ? \ | and every code below 32
// become "_", codes up to 32 are trimmed from both ends, then trailing full stops and blanks go.
// No length limit; letters outside ASCII stay.
QString CleanFileName(const QString& text);

// The file name, without extension, that a template gives one photo. The tokens, found with A to Z
// folded, are replaced in this order: {name} (the photo's name), {seq} (the 1-based sequence
// number, zero-padded to the digits of count and at least 2), {date} (the capture date as
// yyyymmdd in local time; an invalid date means unknown and takes the current one) and {model}
// (the cleaned camera model). The result is cleaned; when nothing is left it is the cleaned
// photo name, else "photo".
QString ExpandNameTemplate(const QString& nameTemplate, const QString& photoName,
                           const QString& model, int sequence, int count, const QDateTime& taken);
