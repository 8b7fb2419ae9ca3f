#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

#include "engine/EditGroups.h"
#include "presets/ImportRecords.h"

// The common core of the foreign preset readers: a reader hands every setting it recognises to a
// mapper with the target edit key, the value on the key's scale, its default and range, and
// whether the conversion is exact ("converted") or not ("approximated"); Finish turns the mapper
// into an imported preset.

// Format labels of the imported presets.
inline constexpr const char* FormatLightroomXmp = "Lightroom XMP";
inline constexpr const char* FormatLightroomTemplate = "Lightroom lrtemplate";
inline constexpr const char* FormatCaptureOne = "Capture One";
inline constexpr const char* FormatOn1 = "ON1";

class TMapper {
 public:
  // Owns the key's group whatever the value; the value is clamped to the range, and one within
  // 0.0005 of the default removes what the key holds (the key keeps its place). A number that is
  // not a number at all (NaN) is passed over.
  void Put(const QString& key, double value, bool approx, double defaultValue, double min,
           double max);
  // Adds to the key's present number (0 when none): an approximated value with default 0.
  void Add(const QString& key, double value, double min, double max);
  void PutJson(const QString& key, const QString& json, bool approx);
  void Own(TEditGroup group) { fGroups = fGroups.With(group); }
  // Ignored-feature words, sorted without regard to letter case, each once.
  void Ignore(const QString& word);
  bool HasValues() const { return !fValues.isEmpty() || !fJson.isEmpty(); }
  // The owned groups and the values in the order the keys first received one.
  TEditSnapshot Snapshot() const;

  qint32 Converted() const { return fConverted; }
  qint32 Approximated() const { return fApprox; }
  const QStringList& Ignored() const { return fIgnored; }

 private:
  void OwnGroupOf(const QString& key);

  QStringList fKeys;
  QHash<QString, double> fValues;
  QHash<QString, QString> fJson;
  TEditGroups fGroups;
  qint32 fConverted = 0;  // stores, not keys: a key stored twice counts twice
  qint32 fApprox = 0;
  QStringList fIgnored;
};

// Fills the record from the mapper; a preset without any value is marked skipped. Always true.
bool Finish(const TMapper& mapper, const QString& format, const QString& name,
            TImportedPreset& record);

// The curve JSON of points x0, y0, x1, y1, ... on a scale: false for fewer than two usable points
// or an identity curve. Points whose x does not rise are dropped and at most 16 are kept, the
// interior points that deviate least from their neighbours' line going first.
bool CurveJson(const std::vector<double>& points, double scale, QString& json);
// Owns the curve group even for an unusable curve, then stores a usable one as converted.
void PutCurve(TMapper& mapper, const QString& key, const std::vector<double>& points, double scale);

// Hue (degrees, 0 up to 360) and saturation (0..1) of the HSV model.
void RgbToHueSat(double r, double g, double b, double& hue, double& saturation);

// A decimal number with the point as separator, blanks and control characters around it and one
// leading "+" allowed; "nan", "inf", hexadecimal forms and results that are not finite fail.
bool Num(QStringView text, double& value);

// The five predefined XML entities, "&amp;" last so that "&amp;lt;" becomes "&lt;". Numeric
// character references stay as they are.
QString XmlDecode(QString text);
