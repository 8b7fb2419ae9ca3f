#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>

#include "photodata/ExifTags.h"
#include "photodata/TagValue.h"

// Names and value texts of the entries of a Nikon maker note: "Nikon", a NUL, and from byte 10 a
// TIFF header of its own whose offsets count from there. Codes missing from a table show as their
// bare number; a value that no rule takes gets the generic text from the reader.

inline constexpr QByteArrayView NikonNoteSignature("Nikon\0", 6);
inline constexpr int NikonNoteTiffOffset = 10;

extern const std::array<TTagName, 72> NikonTags;
// Lens type flag names by bit number, bit 0 first.
extern const std::array<const char*, 8> LensTypeNames;

QString NikonTagName(quint16 tag);
// True for the preview directory pointer.
bool NikonTagIgnored(quint16 tag);
// The value text by the tag's rule; empty when no rule takes the value. Numbers inside byte
// blocks are read in the note's byte order.
QString FormatNikonValue(quint16 tag, const TTagValue& value, bool bigEndian);

// The names of the set bits 0 to 7 ("D, G, VR"), or "AF" when none is set.
QString LensTypeText(qint32 flags);
// Four characters "0210" as "2.10"; anything else unchanged.
QString NikonVersionText(const QByteArray& bytes);
