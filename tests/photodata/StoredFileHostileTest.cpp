#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "core/Settings.h"
#include "photodata/CatalogManager.h"
#include "photodata/DopFile.h"
#include "photodata/FolderIndex.h"
#include "photodata/XmpFile.h"
#include "tests/support/TempFolder.h"

namespace {

// Runs a reader that must return at once. Should it wait on the FIFO instead, the test fails and
// the FIFO is opened for writing, which lets the reader go, so the suite never hangs.
void ExpectReturnsAtOnce(const QString& fifo, const std::function<void()>& reader) {
  std::packaged_task<void()> task(reader);
  std::future<void> done = task.get_future();
  std::thread thread(std::move(task));
  if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the reader waits on the FIFO";
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
      const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
  }
  thread.join();
  done.get();
}

}  // namespace

// A FIFO named like a stored file is unreadable by each reader's own rule, and nobody waits on it.
TEST(StoredFileHostile, FifoAtAStoredFilesPathIsUnreadableAndNeverWaitedOn) {
  TTempFolder folder;
  const QString photo = folder.File(QStringLiteral("IMG_1.NEF"));
  folder.Write(QStringLiteral("IMG_1.NEF"), "raw");
  const struct {
    const char* name;  // the FIFO's file name
    std::function<void()> reader;
  } cases[] = {
      {"IMG_1.NEF.dop",
       [&] {
         TPhotoMarks marks;
         std::int64_t time = 0;
         EXPECT_EQ(LoadDopMarks(photo, marks, time), dlDamaged);
       }},
      {"IMG_1.NEF.dop",
       [&] {
         IEditState state;
         EXPECT_EQ(LoadDopEdit(photo, state), dlDamaged);
       }},
      {"IMG_1.xmp",
       [&] {
         TXmpMarks marks;
         EXPECT_FALSE(ReadXmpMarks(XmpFileFor(photo), marks));
       }},
      // The next save sets the FIFO aside as ".bad" like any damaged file and writes a new one.
      {"IMG_1.NEF.dop",
       [&] {
         TPhotoMarks marks;
         marks.Rating = 2;
         SaveDopMarks(photo, marks, 0);
         std::int64_t time = 0;
         EXPECT_EQ(LoadDopMarks(photo, marks, time), dlLoaded);
         EXPECT_EQ(marks.Rating, 2);
         EXPECT_TRUE(folder.Exists(QStringLiteral("IMG_1.NEF.dop.bad")));
       }},
      {"settings.json",
       [&] {
         TAppSettings settings(folder.File(QStringLiteral("settings.json")));
         settings.Load();
         EXPECT_TRUE(settings.LanguageCode().isEmpty());
       }},
      {"catalogs/Trip.json",
       [&] {
         TFolderIndex index(folder.File(QStringLiteral("catalogs/Trip.json")));
         index.Load();
         EXPECT_FALSE(index.LoadError().isEmpty());
         EXPECT_TRUE(index.Folders().isEmpty());
       }},
      {"catalogs/Trip.json",
       [&] {
         TCatalogManager manager(folder.File(QStringLiteral("catalogs")));
         manager.Refresh();
         EXPECT_TRUE(manager.Names().isEmpty());
         EXPECT_EQ(manager.Unreadable(), 0);
       }},
  };
  QDir().mkpath(folder.File(QStringLiteral("catalogs")));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString fifo = folder.File(QString::fromLatin1(c.name));
    QFile::remove(fifo);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ExpectReturnsAtOnce(fifo, c.reader);
  }
}
