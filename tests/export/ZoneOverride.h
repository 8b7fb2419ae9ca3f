#pragma once

#include <QByteArray>
#include <cstdlib>
#include <ctime>

// Sets the process's time zone (a POSIX TZ text) for the life of the object.
class TZoneOverride {
 public:
  explicit TZoneOverride(const char* zone) : fHad(qEnvironmentVariableIsSet("TZ")) {
    if (fHad) fOld = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
  }
  ~TZoneOverride() {
    if (fHad)
      qputenv("TZ", fOld);
    else
      qunsetenv("TZ");
    tzset();
  }
  TZoneOverride(const TZoneOverride&) = delete;
  TZoneOverride& operator=(const TZoneOverride&) = delete;

 private:
  bool fHad;
  QByteArray fOld;
};
