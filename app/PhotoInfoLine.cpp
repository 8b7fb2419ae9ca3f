/*
 * Builds one line of text from photo metadata. PhotoInfoLine collects the parts in display order
 * and joins them at the end, so a skipped part leaves no stray separator. Null metadata adds
 * nothing, which gives an empty string when no photo is developing.
 */
#include "app/PhotoInfoLine.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

#include "core/Localizer.h"

namespace {

// Halves go to the even neighbour (the default rounding mode).
long long RoundEven(double value) {
  return std::llrint(value);
}

// In the user's decimal separator, without group separators.
QString Significant(double value, int digits) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  // The 'g' format counts significant digits and drops trailing zeros, so 2.8 at 3 digits stays
  // 2.8.
  return locale.toString(value, 'g', digits);
}

// Times under a second as the fraction photographers know: 0.004 s is 1/250.
QString ExposureTime(double seconds) {
  return seconds >= 1 ? Significant(seconds, 3)
                      : QStringLiteral("1/%1").arg(RoundEven(1.0 / seconds));
}

}  // namespace

QString PhotoInfoLine(bool developing, const TRawMetadata* meta) {
  QStringList parts;
  if (developing) parts << Tr(QStringLiteral("photo.developing"));
  if (meta) {
    if (!meta->Model.isEmpty()) parts << meta->Model;
    if (meta->IsoSpeed > 0)
      parts << TrFmt(QStringLiteral("photo.iso"), {RoundEven(meta->IsoSpeed)});
    // The test for a positive value also keeps ExposureTime from dividing by zero.
    if (meta->Shutter > 0)
      parts << TrFmt(QStringLiteral("photo.shutter"), {ExposureTime(meta->Shutter)});
    if (meta->Aperture > 0)
      parts << TrFmt(QStringLiteral("photo.aperture"), {Significant(meta->Aperture, 3)});
    if (meta->FocalLength > 0)
      parts << TrFmt(QStringLiteral("photo.focal"), {Significant(meta->FocalLength, 4)});
    if (meta->Width > 0 && meta->Height > 0) {
      // A quarter turn swaps the sides: 6000 by 4000 at 90 degrees reads 4000 × 6000.
      const bool turned = meta->Rotation == 90 || meta->Rotation == 270;
      parts << QStringLiteral("%1 × %2")
                   .arg(turned ? meta->Height : meta->Width)
                   .arg(turned ? meta->Width : meta->Height);
    }
  }
  return parts.join(QStringLiteral("   ·   "));
}
