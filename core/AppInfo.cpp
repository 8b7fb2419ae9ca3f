/*
 * Supplies the version compiled into the program, as numbers or as text, and opens web links
 * through the desktop. AppVersion and AppBuild both read their parts from ReadFileVersion.
 */
#include "core/AppInfo.h"

#include <QDesktopServices>
#include <QUrl>

#include "core/BuildVersion.h"
#include "core/TextFold.h"

bool ReadFileVersion(int& major, int& minor, int& release, int& build) {
  // The project version has three parts; the build number is always 0.
  major = KELVO_VERSION_MAJOR;
  minor = KELVO_VERSION_MINOR;
  release = KELVO_VERSION_PATCH;
  build = 0;
  return true;
}

QString VersionText(int major, int minor, int release) {
  QString text = QStringLiteral("%1.%2").arg(major).arg(minor);
  // 1.2.0 becomes "1.2" and 1.2.3 becomes "1.2.3".
  if (release != 0) text += QStringLiteral(".%1").arg(release);
  return text;
}

QString AppVersion() {
  int major = 0, minor = 0, release = 0, build = 0;
  if (!ReadFileVersion(major, minor, release, build)) return {};
  return VersionText(major, minor, release);
}

int AppBuild() {
  int major = 0, minor = 0, release = 0, build = 0;
  ReadFileVersion(major, minor, release, build);
  return build;
}

bool OpenUrl(const QString& address) {
  // Only A to Z are folded: "httpſ://" is no web link.
  const QString start = AsciiLower(address.left(8));
  if (!start.startsWith(QLatin1String("https://")) && !start.startsWith(QLatin1String("http://")))
    return false;
  const QUrl url(address, QUrl::TolerantMode);
  // An address that passes the prefix test but does not parse is never handed to the desktop.
  return url.isValid() && QDesktopServices::openUrl(url);
}
