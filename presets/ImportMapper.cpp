/*
 * Collects what one foreign preset maps to and turns it into an import record. Put, Add and
 * PutJson store values, claim the edit group of each key and count exact and approximate
 * conversions, while a key list remembers the order of storing. Snapshot walks that list, and
 * Finish copies its outcome and the counts into the record, so it must come after all puts. The
 * free functions prepare input for the mapper: curves, hues, numbers and XML text.
 */
#include "presets/ImportMapper.h"

#include <QSet>
#include <algorithm>
#include <cmath>

#include "presets/DecimalText.h"

namespace {

// Differences below this are noise of the foreign program's own rounding.
constexpr double ValueTolerance = 0.0005;
// Curve points closer together in x than this are one point.
constexpr double CurveStepX = 0.0005;
// Every point this close to the diagonal makes the identity curve.
constexpr double IdentityTolerance = 0.002;
constexpr int MaxCurvePoints = 16;

bool IsBlankOrControl(QChar c) {
  return c.unicode() <= 32;
}

// "0.####": at most four decimals, no trailing zeros, no point for whole numbers.
QString CurveNumber(double value) {
  // Four decimals guarantee a point, which stops the zero trimming: "10.0000" ends as "10", not
  // "1". A tiny negative such as -0.00001 leaves "-0", which the return turns into "0".
  QString text = QString::number(value + 0.0, 'f', 4);
  while (text.endsWith(u'0'))
    text.chop(1);
  if (text.endsWith(u'.')) text.chop(1);
  return text == u"-0" ? QStringLiteral("0") : text;
}

}  // namespace

void TMapper::OwnGroupOf(const QString& key) {
  TEditGroup group;
  if (EditGroupOfKey(key, group)) Own(group);
}

void TMapper::Put(const QString& key, double value, bool approx, double defaultValue, double min,
                  double max) {
  // The group is claimed before the value is judged, so a setting at its default still marks its
  // group as covered.
  OwnGroupOf(key);
  // NaN passes through clamp and fails the default test, so it would be stored if it were not
  // stopped here.
  if (std::isnan(value)) return;
  const double clamped = std::clamp(value, min, max);
  if (std::abs(clamped - defaultValue) < ValueTolerance) {
    // A default removes an earlier value of the key; its place in fKeys stays.
    fValues.remove(key);
    return;
  }
  if (!fValues.contains(key)) fKeys.append(key);
  fValues.insert(key, clamped);
  ++(approx ? fApprox : fConverted);
}

// A missing key counts as 0 and each sum is clamped at once, so order matters: with a maximum of
// 100, adding 80, 50 and -20 gives 80.
void TMapper::Add(const QString& key, double value, double min, double max) {
  Put(key, fValues.value(key, 0) + value, true, 0, min, max);
}

void TMapper::PutJson(const QString& key, const QString& json, bool approx) {
  OwnGroupOf(key);
  if (!fJson.contains(key)) fKeys.append(key);
  fJson.insert(key, json);
  ++(approx ? fApprox : fConverted);
}

void TMapper::Ignore(const QString& word) {
  const auto at = std::lower_bound(
      fIgnored.begin(), fIgnored.end(), word,
      [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  // The list is sorted without regard to case, so an equal word can only stand here; the first
  // spelling is kept.
  if (at != fIgnored.end() && at->compare(word, Qt::CaseInsensitive) == 0) return;
  fIgnored.insert(at, word);
}

TEditSnapshot TMapper::Snapshot() const {
  TEditSnapshot snapshot;
  snapshot.Groups = fGroups;
  // A key dropped at its default and stored again stands twice in the list: it gives one value.
  QSet<QString> taken;
  for (const QString& key : fKeys) {
    if (taken.contains(key)) continue;
    taken.insert(key);
    // JSON wins when a key has both a JSON and a number value.
    if (const auto json = fJson.constFind(key); json != fJson.cend()) {
      snapshot.Values.push_back({key, {evJson, 0, *json}});
    } else if (const auto number = fValues.constFind(key); number != fValues.cend()) {
      snapshot.Values.push_back({key, {evNumber, *number, {}}});
    }
  }
  return snapshot;
}

bool Finish(const TMapper& mapper, const QString& format, const QString& name,
            TImportedPreset& record) {
  record = TImportedPreset();
  record.Name = name;
  record.Snapshot = mapper.Snapshot();
  record.Info.Format = format;
  record.Info.Converted = mapper.Converted();
  record.Info.Approximated = mapper.Approximated();
  record.Info.Ignored = mapper.Ignored();
  // A preset that yielded no values is still a record, only marked as skipped; the result is true
  // either way.
  record.Skipped = !mapper.HasValues();
  return true;
}

bool CurveJson(const std::vector<double>& points, double scale, QString& json) {
  json.clear();
  // The negated test also refuses a NaN scale.
  if (points.size() < 4 || !(scale > 0)) return false;
  std::vector<double> xs, ys;
  for (size_t i = 0; i + 1 < points.size(); i += 2) {
    const double x = std::clamp(points[i] / scale, 0.0, 1.0);
    const double y = std::clamp(points[i + 1] / scale, 0.0, 1.0);
    if (std::isnan(x) || std::isnan(y)) continue;
    // Of points too close in x, or running backwards, the first is kept, so x strictly rises and
    // the division below never meets zero.
    if (!xs.empty() && !(x > xs.back() + CurveStepX)) continue;
    xs.push_back(x);
    ys.push_back(y);
  }
  if (xs.size() < 2) return false;
  const bool identity = std::equal(xs.begin(), xs.end(), ys.begin(), [](double x, double y) {
    return std::abs(x - y) <= IdentityTolerance;
  });
  if (identity) return false;
  // The x filter leaves at most about 2,000 points, so the quadratic reduction stays small.
  while (xs.size() > size_t(MaxCurvePoints)) {
    // Drops the inner point nearest to the straight line between its neighbours; the two ends
    // always stay. For (0,0), (0.5,0.52), (1,1) the middle deviates by 0.02.
    size_t best = 1;
    double bestDeviation = 0;
    for (size_t j = 1; j + 1 < xs.size(); ++j) {
      const double t = (xs[j] - xs[j - 1]) / (xs[j + 1] - xs[j - 1]);
      const double deviation = std::abs(ys[j] - (ys[j - 1] + t * (ys[j + 1] - ys[j - 1])));
      if (j == 1 || deviation < bestDeviation) {
        best = j;
        bestDeviation = deviation;
      }
    }
    xs.erase(xs.begin() + qsizetype(best));
    ys.erase(ys.begin() + qsizetype(best));
  }
  json = QStringLiteral("[");
  for (size_t i = 0; i < xs.size(); ++i) {
    if (i > 0) json += u',';
    json += u'[' + CurveNumber(xs[i]) + u',' + CurveNumber(ys[i]) + u']';
  }
  json += u']';
  return true;
}

void PutCurve(TMapper& mapper, const QString& key, const std::vector<double>& points,
              double scale) {
  // The curve group is claimed even when the curve is unusable or an identity and nothing is
  // stored.
  mapper.Own(egCurve);
  QString json;
  if (CurveJson(points, scale, json)) mapper.PutJson(key, json, false);
}

void RgbToHueSat(double r, double g, double b, double& hue, double& saturation) {
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double delta = max - min;
  saturation = max > 0 ? delta / max : 0;
  if (delta <= 1e-9) {
    hue = 0;
  } else if (r == max) {
    hue = 60 * (g - b) / delta;
  } else if (g == max) {
    hue = 60 * ((b - r) / delta + 2);
  } else {
    hue = 60 * ((r - g) / delta + 4);
  }
  // Reds leaning to blue come out negative: (1, 0, 0.5) gives -30, which becomes 330.
  if (hue < 0) hue += 360;
}

bool Num(QStringView text, double& value) {
  qsizetype start = 0, end = text.size();
  while (start < end && IsBlankOrControl(text[start]))
    ++start;
  while (end > start && IsBlankOrControl(text[end - 1]))
    --end;
  // from_chars accepts a minus but no leading plus, so "+0.55" needs its sign removed.
  if (start < end && text[start] == u'+') ++start;
  if (start == end) return false;
  return ReadDecimal(text.sliced(start, end - start), value);
}

// The ampersand is decoded last; done first, "&amp;lt;" would end as "<" instead of "&lt;".
QString XmlDecode(QString text) {
  return text.replace(QLatin1String("&lt;"), QLatin1String("<"))
      .replace(QLatin1String("&gt;"), QLatin1String(">"))
      .replace(QLatin1String("&quot;"), QLatin1String("\""))
      .replace(QLatin1String("&apos;"), QLatin1String("'"))
      .replace(QLatin1String("&amp;"), QLatin1String("&"));
}
