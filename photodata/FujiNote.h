#pragma once

#include <QByteArrayView>
#include <QString>
#include <array>

#include "photodata/ExifTags.h"
#include "photodata/TagValue.h"

// Names and value texts of the entries of a Fujifilm maker note: "FUJIFILM", the little-endian
// offset of its directory at byte 8, offsets counting from the start of the note. Codes missing
// from a table show as their bare number; a value that no rule takes gets the generic text from
// the reader. No Fujifilm tag is hidden.

inline constexpr QByteArrayView FujiNoteSignature("FUJIFILM", 8);

extern const std::array<TTagName, 46> FujiTags;

QString FujiTagName(quint16 tag);
// The value text by the tag's rule; empty when no rule takes the value.
QString FormatFujiValue(quint16 tag, const TTagValue& value);
