/*
 * Exercises the on-disk cache of developed pictures: how an edit state and a photo's path, size
 * and time become a file name, and how a picture is written, found again, replaced and dropped
 * under it. The fixture empties the cache folder and makes a small raw file, and most tests write
 * through WriteDeveloped, read through ReadDeveloped and then list the folder to see what was
 * left. The encoder is one shared hook, so a test that replaces it must put it back before the
 * objects its lambda refers to go away. The last two tests drive the same writing through
 * TDevelopedStore, whose tasks end in a notice that arrives once the event loop runs.
 */
#include "photo/DevelopedCache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTimeZone>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/FileUtils.h"
#include "engine/Masks.h"
#include "engine/MasksJson.h"
#include "photo/EditedPicture.h"
#include "tests/support/LoaderTestKit.h"
#include "tests/support/QtPrint.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WriteFaults.h"

namespace {

// Gives 32 lower-case hex digits, computed apart from the code under test so that the expected
// stamps and names don't lean on it.
QString Md5(const QByteArray& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

// Starts from the empty state, so the result holds the given changes and nothing else. With an
// empty list it would be a state for which no picture is written.
IEditState State(const TEditChanges& changes) {
  return EmptyEditState()->Apply(changes);
}
IEditState Exposure(double value) {
  return State({TEditChange::Number("g.exposure", value)});
}

// A grey 60 x 40 image standing for a 6000 x 4000 photo.
ILinearImage Linear(int nativeW = 6000, int nativeH = 4000) {
  // The size drawn follows the native size, not these 60 x 40 samples. Passing 0 x 0 gives an
  // image that cannot be rendered, which the tests use to make a write fail before it reaches the
  // encoder.
  auto image = TLinearImage::Create(60, 40, nativeW, nativeH);
  std::fill(image->Pixels(), image->Pixels() + 60 * 40 * 3, quint16(12000));
  return image;
}

// QDir::System adds FIFOs and broken links, which QDir::Files alone would leave out. Folders are
// not listed, and a cache folder that does not exist gives an empty list.
QStringList CacheFiles() {
  return QDir(CacheFolder()).entryList(QDir::Files | QDir::System, QDir::Name);
}

// Counts encodings and can be made to fail after writing some bytes.
struct TEncoderSpy {
  // The encoder set here holds a pointer to this spy, so the spy must outlive the writes made
  // while it is installed. The destructor sets an empty function to take it out again.
  TEncoderSpy() {
    SetDevelopedEncoder([this](const QImage& picture, QIODevice& device) {
      ++Calls;
      if (Fail) {
        // Some bytes go out before the failure, so that there is a begun file for the write to
        // clean up.
        device.write("partial");
        return false;
      }
      return QImageWriterWrite(picture, device);
    });
  }
  ~TEncoderSpy() { SetDevelopedEncoder({}); }
  // Static, so that tests can compute the expected bytes, or encode inside a hook of their own,
  // without installing a spy.
  static bool QImageWriterWrite(const QImage& picture, QIODevice& device) {
    return picture.save(&device, "jpeg", DevelopedQuality);
  }
  std::atomic<int> Calls{0};
  // A plain bool, unlike the counter: change it only between writes, while no encoder is running.
  bool Fail = false;
};

class DevelopedCacheTest : public testing::Test {
 protected:
  // The cache folder lies outside the test's own temporary folder and would carry pictures over
  // from an earlier test. The raw file's 1000 bytes appear again as the size in the expected
  // stamp.
  void SetUp() override {
    QDir(CacheFolder()).removeRecursively();
    fRaw = fFolder.File("photo.nef");
    fFolder.Write("photo.nef", QByteArray(1000, 'r'));
  }
  // Opens for reading and writing without truncating, so the size stays as it was and only the
  // time part of the picture's name changes. A failed ASSERT ends this helper, not the test that
  // called it.
  void Touch(const QDateTime& time) {
    QFile file(fRaw);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
  }

  TTempFolder fFolder;
  QString fRaw;
};

TEST(EditStamp, WritesOneLinePerKeyWithGeneralNumbers) {
  // The numbers sit around the change of notation: 0.0001 is still written plainly while 0.00005
  // becomes 5E-5, without a padded exponent, and 1/3 stops at 15 digits. JSON text goes in
  // untouched, so 1.50 keeps its last zero.
  const IEditState state = State({
      TEditChange::Number("a.whole", 25),
      TEditChange::Number("b.half", 0.5),
      TEditChange::Number("c.negative", -0.25),
      TEditChange::Number("d.small", 0.00005),
      TEditChange::Number("e.smaller", 0.0000125),
      TEditChange::Number("f.huge", 1e15),
      TEditChange::Number("g.limit", 0.0001),
      TEditChange::Number("h.zero", 0),
      TEditChange::Number("i.thirds", 1.0 / 3),
      TEditChange::Text("j.text", QStringLiteral("Ünïcode")),
      TEditChange::Json("k.json", R"([{"x":1.50}])"),
  });
  // The literal is broken before "code" because c is a hex digit and would otherwise be read as
  // part of the escape \xAF.
  const QByteArray expected =
      "a.whole=25\nb.half=0.5\nc.negative=-0.25\nd.small=5E-5\ne.smaller=1.25E-5\nf.huge=1E15\n"
      "g.limit=0.0001\nh.zero=0\ni.thirds=0.333333333333333\nj.text=\xC3\x9Cn\xC3\xAF"
      "code\nk.json=[{\"x\":1.50}]\n";
  EXPECT_EQ(EditStamp(state), Md5(expected));
  EXPECT_EQ(EditStamp(EmptyEditState()), Md5(""));
}

TEST(PathHash, HashesTheAbsolutePathAsItIs) {
  EXPECT_EQ(PathHash("/photos/A.NEF"), Md5("/photos/A.NEF"));
  EXPECT_NE(PathHash("/photos/A.NEF"), PathHash("/photos/a.nef"));
  // Dots are folded before hashing, so two spellings of one path share a hash, while the check
  // above shows that a difference in case does not.
  EXPECT_EQ(PathHash("/photos/x/../y/./A.NEF"), Md5("/photos/y/A.NEF"));
  EXPECT_EQ(PathHash("some/A.NEF"), Md5(QDir::current().absoluteFilePath("some/A.NEF").toUtf8()));
}

TEST_F(DevelopedCacheTest, NameHoldsPathStateSizeAndTime) {
  const QDateTime time(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc());
  Touch(time);
  const IEditState state = Exposure(1);
  // 1577836800000 Unix milliseconds are 43831 days after 30 December 1899.
  const QByteArray stamp =
      EditStamp(state).toLatin1() + "|1000|" + QByteArray::number(qint64(43831) * 86400000) + "|v1";
  // The path's hash leads the name, so pictures of one photo share their first 32 digits whatever
  // the edit. The stamp adds 16 more digits that change with the state, the size or the time.
  EXPECT_EQ(DevelopedFileName(fRaw, state),
            QDir(KelvoDataFolder())
                .filePath("developed/" + PathHash(fRaw) + "-" + Md5(stamp).left(16) + ".jpg"));
  struct TCase {
    const char* Name;
    QString Path;
    IEditState Edit;
  } none[] = {
      {"empty path", "", state},
      {"no state", fRaw, nullptr},
      {"empty state", fRaw, EmptyEditState()},
      {"missing file", fFolder.File("gone.nef"), state},
  };
  // Without a name there is nowhere to write: the write must report failure and the read give
  // nothing, and the check after the loop shows that no file was made on the way.
  for (const TCase& c : none) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(DevelopedFileName(c.Path, c.Edit), QString());
    EXPECT_FALSE(WriteDeveloped(c.Path, c.Edit, Linear(), DefaultWhiteBalance()));
    EXPECT_TRUE(ReadDeveloped(c.Path, c.Edit).isEmpty());
  }
  EXPECT_TRUE(CacheFiles().isEmpty());
}

TEST_F(DevelopedCacheTest, WritesOncePerStateAndReadsItBack) {
  TEncoderSpy spy;
  const IEditState state = Exposure(1);
  ASSERT_TRUE(WriteDeveloped(fRaw, state, Linear(), DefaultWhiteBalance()));
  // The picture already stands under this name, so the second write succeeds without encoding, and
  // the spy still counts one call.
  EXPECT_TRUE(WriteDeveloped(fRaw, state, Linear(), DefaultWhiteBalance()));
  EXPECT_EQ(spy.Calls, 1);

  const QByteArray bytes = ReadDeveloped(fRaw, state);
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer, "jpeg");
  // The long side is 2048 and the other follows the native size: 2048 * 4000 / 6000 = 1365.3,
  // rounded to 1365.
  EXPECT_EQ(reader.size(), QSize(2048, 1365));
  EXPECT_FALSE(reader.read().isNull());
  // One entry in the folder also means that no ".part" file was left behind.
  EXPECT_EQ(CacheFiles(), QStringList{QFileInfo(DevelopedFileName(fRaw, state)).fileName()});
  EXPECT_TRUE(ReadDeveloped(fRaw, Exposure(2)).isEmpty());
}

// The stored picture is what Qt's JPEG writer makes of the rendered picture, byte for byte,
// though it is encoded while later rows are still being drawn; a picture that varies along every
// row and column, with a mask, so that no band can stand for another.
TEST_F(DevelopedCacheTest, StoresQtsEncodingOfTheRenderedPicture) {
  auto linear = TLinearImage::Create(300, 200, 6000, 4000);
  quint16* p = linear->Pixels();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x, p += 3) {
      // The largest values are 59999 for red, 59999 for green and 29172 for blue, so no sample
      // wraps round and the slopes stay unbroken.
      p[0] = quint16(x * 200 + y);
      p[1] = quint16(y * 300 + x);
      p[2] = quint16((x * 37 + y * 91) % 65536);
    }
  const TMask mask = NewMask(1, NewRadialComponent(0.3, 0.6, 0.25, 0.2, moAdd));
  // The mask is made with the number 1, and the key "m1.exposure" carries that number, which is
  // how the setting reaches this mask.
  const IEditState state = State({TEditChange::Number("g.exposure", 0.5),
                                  TEditChange::Json(MasksKey, MasksToJson({mask})),
                                  TEditChange::Number("m1.exposure", -1)});
  ASSERT_TRUE(WriteDeveloped(fRaw, state, linear, DefaultWhiteBalance()));
  QByteArray pixels;
  int width = 0, height = 0;
  // The same picture drawn whole in memory at the same longest side, to be encoded in one go. A
  // single differing pixel or a row encoded too early could show up as different bytes.
  ASSERT_TRUE(RenderEditedPicture(linear, state, DefaultWhiteBalance(), DevelopedMaxSide, pixels,
                                  width, height));
  // QImage only wraps these bytes, so pixels must stay alive and unchanged until the encoding
  // below is done.
  const QImage picture(reinterpret_cast<const uchar*>(pixels.constData()), width, height,
                       qsizetype(width) * 4, QImage::Format_RGB32);
  QBuffer expected;
  expected.open(QIODevice::WriteOnly);
  ASSERT_TRUE(TEncoderSpy::QImageWriterWrite(picture, expected));
  EXPECT_EQ(ReadDeveloped(fRaw, state), expected.data());
}

// A full disk while encoding: no picture, no ".part" file, the older picture kept.
TEST_F(DevelopedCacheTest, FullDiskWhileEncodingKeepsTheOlderPicture) {
  ASSERT_TRUE(WriteDeveloped(fRaw, Exposure(1), Linear(), DefaultWhiteBalance()));
  const QStringList before = CacheFiles();
  // Starts as true, so that only a write that really reports failure satisfies the check.
  bool ok = true;
  {
    // The limit has a block of its own, so it is over before the folder is listed and the results
    // are reported.
    TFileSizeLimit limit(20000);
    ok = WriteDeveloped(fRaw, Exposure(2), Linear(), DefaultWhiteBalance());
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(CacheFiles(), before);
}

TEST_F(DevelopedCacheTest, NewerWriteReplacesThePhotosOlderPictures) {
  // A second photo with the same edit shows that replacing and dropping go by the photo, not by
  // the state.
  const QString other = fFolder.File("other.nef");
  fFolder.Write("other.nef", "o");
  ASSERT_TRUE(WriteDeveloped(other, Exposure(1), Linear(), DefaultWhiteBalance()));
  ASSERT_TRUE(WriteDeveloped(fRaw, Exposure(1), Linear(), DefaultWhiteBalance()));
  const QString first = DevelopedFileName(fRaw, Exposure(1));

  // A minute ahead, so the time surely differs from the one SetUp gave the file, even where file
  // times are coarse. Size and edit stay the same, so the new name comes from the time alone.
  Touch(QDateTime::currentDateTimeUtc().addSecs(60));
  const QString touched = DevelopedFileName(fRaw, Exposure(1));
  EXPECT_NE(touched, first);
  EXPECT_TRUE(ReadDeveloped(fRaw, Exposure(1)).isEmpty());
  ASSERT_TRUE(WriteDeveloped(fRaw, Exposure(1), Linear(), DefaultWhiteBalance()));
  ASSERT_TRUE(WriteDeveloped(fRaw, Exposure(2), Linear(), DefaultWhiteBalance()));
  EXPECT_FALSE(QFile::exists(first));
  EXPECT_FALSE(QFile::exists(touched));
  EXPECT_EQ(CacheFiles().size(), 2);  // other's and the newest of photo's

  DropDeveloped(fRaw);
  EXPECT_EQ(CacheFiles(), QStringList{QFileInfo(DevelopedFileName(other, Exposure(1))).fileName()});
}

TEST_F(DevelopedCacheTest, FailedWriteKeepsTheOlderPictureAndLeavesNoPart) {
  TEncoderSpy spy;
  ASSERT_TRUE(WriteDeveloped(fRaw, Exposure(1), Linear(), DefaultWhiteBalance()));
  const QStringList before = CacheFiles();
  // The second edit has a name of its own, so the write goes as far as the encoder and fails
  // there. The picture of the first edit may be removed only after a success.
  spy.Fail = true;
  EXPECT_FALSE(WriteDeveloped(fRaw, Exposure(2), Linear(), DefaultWhiteBalance()));
  EXPECT_EQ(CacheFiles(), before);
  // A picture that cannot be rendered makes no file either.
  spy.Fail = false;
  EXPECT_FALSE(WriteDeveloped(fRaw, Exposure(3), Linear(0, 0), DefaultWhiteBalance()));
  EXPECT_EQ(CacheFiles(), before);
  // One call for the good write and one for the failing one. The picture without a native size
  // never got to the encoder.
  EXPECT_EQ(spy.Calls, 2);
}

// Whatever stands at the names of the ".part" file, the picture is written beside it without
// waiting, and what stands there stays as it was.
TEST_F(DevelopedCacheTest, WritesBesideWhatStandsAtItsPartNames) {
  for (const TTrapKind kind : TrapKinds) {
    SCOPED_TRACE(TrapKindName(kind));
    // Each kind of trap starts with an empty folder, otherwise the picture of the round before
    // would already count as written.
    QDir(CacheFolder()).removeRecursively();
    const IEditState state = Exposure(1);
    const QString name = DevelopedFileName(fRaw, state);
    TWriteTraps traps(kind, name, ".part");
    bool ok = false;
    traps.RunWatched([&] { ok = WriteDeveloped(fRaw, state, Linear(), DefaultWhiteBalance()); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(QImage(name, "jpeg").size(), QSize(2048, 1365));
    traps.ExpectUntouched();
    // CacheFiles leaves folders out, so their number is added by hand for that kind. With three
    // trap names, both ways must come to four: the three traps and the picture.
    EXPECT_EQ(CacheFiles().size() + (kind == tkFolder ? traps.Names().size() : 0),
              traps.Names().size() + 1);
  }
}

// Only a regular file of a readable size at the picture's name counts as written; anything else
// is replaced by the next write and never read, and a folder there makes the write fail.
TEST_F(DevelopedCacheTest, OnlyAReadablePictureCountsAsWritten) {
  TEncoderSpy spy;
  const IEditState state = Exposure(1);
  const QString name = DevelopedFileName(fRaw, state);
  const QByteArray path = QFile::encodeName(name);
  TTempFolder victim;
  victim.Write("v.jpg", "the victim");
  struct TCase {
    const char* What;
    std::function<void()> Make;
    // What WriteDeveloped must return with this thing standing at the picture's name.
    bool Written;
  } cases[] = {
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.constData(), 0644), 0); }, true},
      {"link",
       [&] {
         // If the write followed the link it would change the file outside the cache, which the
         // check after the loop would show.
         const QByteArray to = QFile::encodeName(victim.File("v.jpg"));
         ASSERT_EQ(::symlink(to.constData(), path.constData()), 0);
       },
       true},
      {"oversized file",
       [&] {
         const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
         ASSERT_GE(fd, 0);
         // Sets the length one byte over the limit without writing any data, so the size alone
         // must rule the file out.
         EXPECT_EQ(::ftruncate(fd, DevelopedMaxBytes + 1), 0);
         ::close(fd);
       },
       true},
      {"folder", [&] { ASSERT_TRUE(QDir().mkpath(name + "/inside")); }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    QDir(CacheFolder()).removeRecursively();
    // The things are made directly at the picture's path, so the folder must exist before Make
    // runs.
    ASSERT_TRUE(QDir().mkpath(CacheFolder()));
    c.Make();
    EXPECT_TRUE(ReadDeveloped(fRaw, state).isEmpty());
    // The spy counts on through all cases, so each one compares with the count before its own
    // write.
    const int calls = spy.Calls;
    EXPECT_EQ(WriteDeveloped(fRaw, state, Linear(), DefaultWhiteBalance()), c.Written);
    if (c.Written) {
      EXPECT_EQ(spy.Calls, calls + 1);
      EXPECT_FALSE(QFileInfo(name).isSymLink());
      EXPECT_EQ(QImage::fromData(ReadDeveloped(fRaw, state), "jpeg").size(), QSize(2048, 1365));
      EXPECT_EQ(CacheFiles(), QStringList{QFileInfo(name).fileName()});
    } else {
      EXPECT_TRUE(QFileInfo(name).isDir());
      // The folder at the picture's name is not listed, so an empty list means that the failed
      // write left no file beside it.
      EXPECT_EQ(CacheFiles(), QStringList());
    }
  }
  EXPECT_EQ(victim.Read("v.jpg"), "the victim");
  // A link to a picture of the right name is no picture of ours either.
  ASSERT_TRUE(QDir(name).removeRecursively());
  ASSERT_TRUE(WriteDeveloped(fRaw, state, Linear(), DefaultWhiteBalance()));
  ASSERT_TRUE(QFile::rename(name, victim.File("real.jpg")));
  // The link leads to a complete picture of the right size, so only its being a link can make the
  // read refuse it.
  ASSERT_TRUE(QFile::link(victim.File("real.jpg"), name));
  EXPECT_TRUE(ReadDeveloped(fRaw, state).isEmpty());
}

// Reads run without the lock beside writes and drops: each sees the whole picture or nothing.
TEST_F(DevelopedCacheTest, ReadRacingWritesSeesTheWholeFileOrNone) {
  const IEditState state = Exposure(1);
  ASSERT_TRUE(WriteDeveloped(fRaw, state, Linear(), DefaultWhiteBalance()));
  // The reference for the reader. Later writes of the same state give the same bytes, so whatever
  // is neither empty nor equal to this was seen half written.
  const QByteArray whole = ReadDeveloped(fRaw, state);
  ASSERT_FALSE(whole.isEmpty());

  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, torn{0};
  std::thread reader([&] {
    while (!done) {
      const QByteArray bytes = ReadDeveloped(fRaw, state);
      // Empty is allowed, since between a drop and the next write there is no picture to read.
      if (!bytes.isEmpty() && bytes != whole) ++torn;
      ++reads;
    }
  });
  for (int i = 0; i < 6; ++i) {
    DropDeveloped(fRaw);
    ASSERT_TRUE(WriteDeveloped(fRaw, state, Linear(), DefaultWhiteBalance()));
  }
  // The reader loops until this is set, so it must come before the join.
  done = true;
  reader.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(torn, 0);
}

TEST_F(DevelopedCacheTest, StoreTellsTheMainThreadWhenWritten) {
  TDevelopedStore store;
  QStringList told;
  store.OnStored = [&](const QString& path, bool ok) { told << path + (ok ? " ok" : " failed"); };
  // This call lacks an image and the next one a state. Neither brings a notice, so four calls end
  // in two.
  store.Store(fRaw, Exposure(1), nullptr, DefaultWhiteBalance());
  store.Store(fRaw, nullptr, Linear(), DefaultWhiteBalance());
  store.Store(fRaw, Exposure(1), Linear(), DefaultWhiteBalance());
  store.Store(fRaw, Exposure(2), Linear(0, 0), DefaultWhiteBalance());
  ASSERT_TRUE(ProcessEventsUntil([&] { return told.size() >= 2; }));
  // Lets a notice that is still queued arrive, so that a third one would be seen rather than
  // missed.
  DrainQueuedCalls();
  // The two tasks may end in either order. Sorted, " failed" comes before " ok".
  told.sort();
  EXPECT_EQ(told, (QStringList{fRaw + " failed", fRaw + " ok"}));
}

// The task is held inside its encoding while the store is freed: the destructor returns only
// after the task has ended, and its notice is dropped.
TEST_F(DevelopedCacheTest, FreeingTheStoreWaitsForItsTasks) {
  std::mutex lock;
  std::condition_variable changed;
  bool entered = false, release = false;
  std::atomic<bool> ended{false};
  SetDevelopedEncoder([&](const QImage& picture, QIODevice& device) {
    std::unique_lock<std::mutex> guard(lock);
    entered = true;
    changed.notify_all();
    // Waiting gives up the mutex, so the opener thread can take it and set release.
    changed.wait(guard, [&] { return release; });
    const bool ok = TEncoderSpy::QImageWriterWrite(picture, device);
    ended = true;
    return ok;
  });
  bool told = false;
  auto store = std::make_unique<TDevelopedStore>();
  store->OnStored = [&](const QString&, bool) { told = true; };
  store->Store(fRaw, Exposure(1), Linear(), DefaultWhiteBalance());
  {
    // Goes on only when the task is inside the encoder, so the store is freed with a task surely
    // running.
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return entered; });
  }
  // The release comes from another thread because the main one may be blocked in the destructor
  // until the task ends.
  std::thread opener([&] {
    std::lock_guard<std::mutex> guard(lock);
    release = true;
    changed.notify_all();
  });
  store.reset();
  EXPECT_TRUE(ended);
  opener.join();
  // Runs what is queued for this thread, so a notice that had outlived its store would set told
  // here.
  DrainQueuedCalls();
  EXPECT_FALSE(told);
  // The encoder refers to this test's local variables, so it must be taken out before they go
  // away.
  SetDevelopedEncoder({});
  EXPECT_FALSE(ReadDeveloped(fRaw, Exposure(1)).isEmpty());
}

}  // namespace
