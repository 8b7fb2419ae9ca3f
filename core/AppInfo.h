#pragma once

#include <QString>

// The program's version and the opening of web links.

// The version the program was built as (major, minor, release, build). False with all four 0
// when there is none.
bool ReadFileVersion(int& major, int& minor, int& release, int& build);

// "major.minor", with ".release" only when the release is not 0 (0.9.0.2 gives "0.9").
QString VersionText(int major, int minor, int release);
// VersionText of the program's version; empty when there is none.
QString AppVersion();
// The build number; 0 when there is none.
int AppBuild();

// Hands the address to the desktop's handler for web links, only when it begins with "https://"
// or "http://" (any letter case); anything else is refused and nothing is started. True when the
// desktop accepted it.
bool OpenUrl(const QString& address);
