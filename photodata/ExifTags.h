#pragma once

#include <QString>
#include <array>
#include <span>

#include "photodata/TagValue.h"

// The names of the tags of the four standard directories (IFD0, Exif, GPS, interoperability) and
// the tags that are never shown. Row names are also keys: the shot summary finds "Focal Length",
// "F Number", "ISO", "Exposure Time" and "White Balance" by exact name.

struct TTagName {
  quint16 Tag;
  const char* Name;
};

extern const std::array<TTagName, 26> MainTags;
extern const std::array<TTagName, 81> ExifTags;
extern const std::array<TTagName, 32> GpsTags;
extern const std::array<TTagName, 2> InteropTags;

// The name of the tag in the table; empty when the table lacks it.
QString LookUp(std::span<const TTagName> table, quint16 tag);

// True for the IFD0 and Exif tags that give no row (image structure, pointers, embedded blocks).
bool ExifTagIgnored(TIfdKind ifd, quint16 tag);

// The tag's name in its directory's table; empty for an unknown tag and for maker-note tags.
QString ExifTagName(TIfdKind ifd, quint16 tag);

// The name a directory walk gives a tag without one: "Tag 0x8298", "GPS Tag 0x0020".
QString UnnamedTagName(TIfdKind ifd, quint16 tag);
