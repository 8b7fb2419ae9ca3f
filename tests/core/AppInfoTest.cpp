/*
 * Tests the version texts and the rule for which links may be opened. A recorder is registered
 * with Qt as the handler of five URL schemes, so an opened link ends up in a list instead of a
 * browser.
 */
#include "core/AppInfo.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include "core/BuildVersion.h"

namespace {

TEST(AppInfo, VersionTexts) {
  EXPECT_EQ(VersionText(1, 2, 3), "1.2.3");
  // A release number of 0 is dropped, but a minor number stays.
  EXPECT_EQ(VersionText(1, 2, 0), "1.2");
  EXPECT_EQ(VersionText(0, 9, 0), "0.9");
  int major = -1, minor = -1, release = -1, build = -1;
  EXPECT_TRUE(ReadFileVersion(major, minor, release, build));
  EXPECT_EQ(major, KELVO_VERSION_MAJOR);
  EXPECT_EQ(AppVersion(), VersionText(major, minor, release));
  EXPECT_EQ(AppBuild(), build);
}

// Stands in for the desktop: records what would have been opened.
class TUrlRecorder : public QObject {
  Q_OBJECT
 public:
  QStringList fOpened;
 public slots:
  // Has to stay a slot of this name, since setUrlHandler finds it by the text "Open".
  void Open(const QUrl& url) { fOpened << url.toString(); }
};

TEST(AppInfo, OpenUrlOnlyForWebLinks) {
  TUrlRecorder recorder;
  const QStringList schemes{"http", "https", "ftp", "mailto", "file"};
  for (const QString& scheme : schemes)
    QDesktopServices::setUrlHandler(scheme, &recorder, "Open");

  EXPECT_TRUE(OpenUrl("HTTPS://example.org/donate"));
  EXPECT_TRUE(OpenUrl("http://example.org"));
  for (const char* refused : {"ftp://example.org", "mailto:a@example.org", "file:///etc/passwd",
                              "example.org", "", " https://example.org", "https:/x"})
    EXPECT_FALSE(OpenUrl(refused)) << refused;
  EXPECT_EQ(recorder.fOpened, QStringList({"https://example.org/donate", "http://example.org"}));

  // Handlers apply to the whole process and the recorder is local, so they are removed before it
  // goes.
  for (const QString& scheme : schemes)
    QDesktopServices::unsetUrlHandler(scheme);
}

}  // namespace

#include "AppInfoTest.moc"
