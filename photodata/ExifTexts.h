#pragma once

#include <QByteArray>
#include <QString>
#include <span>

#include "photodata/TagValue.h"

// The value texts that EXIF tags share: signed numbers, exposure times, enumerations, flash and
// light source words, version bytes, dates, coordinates, character-coded comments and the lens
// specification. Pure functions of their arguments.

// FormatNumber with a "+" before a positive value whose text is not "0".
QString Signed(double value, int decimals);
// "0 s" for no time, "2.5 s" from one second up, else "1/n s" with n the rounded reciprocal;
// empty for a time that is not finite.
QString FormatExposure(double seconds);
// The name of code `value` (the first name standing for code `first`); an empty name marks a gap.
// "Unknown (n)" for a gap or a code outside the names.
QString EnumText(qint64 value, std::span<const char* const> names, qint64 first = 0);
QString FlashText(qint64 value);
QString LightSourceText(qint64 value);
QString ColorSpaceText(qint64 value);
// Four ASCII digits "0230" as "2.30"; one leading "0" before a digit is dropped.
QString VersionText(const QByteArray& bytes);
// An 8-byte character-code prefix and the body: UNICODE (big-endian UTF-16), ASCII or eight NULs
// (one character per byte), anything else UTF-8. Empty for fewer than 8 bytes.
QString UserCommentText(const QByteArray& bytes);
// Little-endian UTF-16 without NUL characters, trimmed.
QString Utf16Text(const QByteArray& bytes);
// "2024:05:06 12:34:56" as "2024-05-06 12:34:56"; other texts trimmed only.
QString DateText(const QString& text);
// Degrees, minutes and seconds of three rationals; empty for anything else.
QString DegreesText(const TTagValue& value);
// One name per component byte: "Y, Cb, Cr, -".
QString ComponentsText(const QByteArray& bytes);
// "24-70 mm f/2.8" of four rationals; the generic text of anything else.
QString FormatLensSpecification(const TTagValue& value);
