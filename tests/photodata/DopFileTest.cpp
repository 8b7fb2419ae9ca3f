/*
 * Checks the sidecar file that keeps a photo's marks and edits beside it: its bytes, what loading
 * makes of odd or damaged content, and what a save keeps, replaces or refuses. A test puts a
 * sidecar in a temporary folder, through the save functions or as literal text, then examines it
 * through the load functions or as raw bytes. Marks and edits share one file but are saved by
 * separate calls, so a save of one has to leave the other's members in place. Loading reports its
 * outcome as a code and fills its output arguments even for a damaged or newer file, while saving
 * reports failure by exception.
 */
#include "photodata/DopFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/QtPrint.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>

#include "core/Json.h"
#include "tests/support/TempFolder.h"

namespace {

// The UTF-8 byte-order mark, expected in front of a newly written sidecar.
const QByteArray Bom = "\xEF\xBB\xBF";

// A photo file with a fixed write time, so the "raw" note is known exactly.
QString MakePhoto(const TTempFolder& folder, const QString& name = QStringLiteral("IMG_1.NEF")) {
  // These are nine bytes, the "size": 9 that the expected texts below contain.
  folder.Write(name, "raw bytes");
  QFile file(folder.File(name));
  EXPECT_TRUE(file.open(QIODevice::ReadWrite));
  // The time is set after the content because writing would move it again, and the file is open
  // because setFileTime needs an open file.
  EXPECT_TRUE(file.setFileTime(
      QDateTime::fromString(QStringLiteral("2024-05-01T10:20:30.123Z"), Qt::ISODateWithMs),
      QFileDevice::FileModificationTime));
  return folder.File(name);
}

// One number and one text, so a round trip covers both kinds of change.
IEditState SomeEdits() {
  return EmptyEditState()->Apply({TEditChange::Number(QStringLiteral("g.exposure"), 0.5),
                                  TEditChange::Text(QStringLiteral("g.profile"), "Vivid")});
}

TPhotoMarks SomeMarks() {
  TPhotoMarks marks;
  marks.Rating = 3;
  marks.Color = mcAzure;
  marks.Status = rsInProgress;
  // Accented letters, a line break and quotes make the round trip depend on both UTF-8 and JSON
  // escaping.
  marks.Notes = QStringLiteral("Été\r\nline \"two\"");
  marks.Tags = {QStringLiteral("beach"), QStringLiteral("sea")};
  return marks;
}

// Lists the root members in the order TJson iterates them, which the tests compare with an
// expected order. The bytes are parsed with their byte-order mark still in front, so ParseJson has
// to accept one.
std::vector<std::string> RootMembers(const QString& photo) {
  std::vector<std::string> names;
  QFile file(DopFileFor(photo));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  const TJson root = ParseJson(std::string_view(file.readAll().toStdString()));
  for (auto it = root.begin(); it != root.end(); ++it)
    names.push_back(it.key());
  return names;
}

// Sets TZ for one test and restores it after.
class TPinnedTimeZone {
 public:
  // Whether TZ existed is stored apart from its value, because qgetenv returns an empty array both
  // for an unset variable and for an empty one.
  explicit TPinnedTimeZone(const char* zone)
      : fOld(qgetenv("TZ")), fHad(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", zone);
    // Makes the C library take up the new TZ; changing the variable alone need not affect later
    // local time conversions.
    tzset();
  }
  // A variable that was unset before is removed again, not left empty, since an empty TZ has a
  // meaning of its own.
  ~TPinnedTimeZone() {
    if (fHad)
      qputenv("TZ", fOld);
    else
      qunsetenv("TZ");
    tzset();
  }

 private:
  QByteArray fOld;
  bool fHad;
};

}  // namespace

// Pins the layout byte for byte: CRLF line ends, two-space indents, no line end after the last
// brace, and accented letters as plain UTF-8 instead of escapes. Color, status and tags are unset
// and therefore have no member under "meta".
TEST(DopFileTest, NewFileHasTheExactLayout) {
  TTempFolder folder;
  const QString photo = MakePhoto(folder);
  TPhotoMarks marks;
  marks.Rating = 2;
  marks.Notes = QStringLiteral("Été");
  SaveDopMarks(photo, marks, 1234);
  EXPECT_EQ(folder.Read(QStringLiteral("IMG_1.NEF.dop")),
            Bom +
                "{\r\n"
                "  \"format\": 1,\r\n"
                "  \"raw\": {\r\n"
                "    \"name\": \"IMG_1.NEF\",\r\n"
                "    \"size\": 9,\r\n"
                "    \"modified\": \"2024-05-01T10:20:30.123Z\"\r\n"
                "  },\r\n"
                "  \"meta\": {\r\n"
                "    \"rating\": 2,\r\n"
                "    \"notes\": \"\xC3\x89t\xC3\xA9\"\r\n"
                "  },\r\n"
                "  \"xmp\": {\r\n"
                "    \"time\": 1234\r\n"
                "  }\r\n"
                "}");
}

TEST(DopFileTest, MarksAndEditsRoundTripAndKeepMemberOrder) {
  TTempFolder folder;
  const QString photo = MakePhoto(folder);
  SaveDopMarks(photo, SomeMarks(), 77);
  EXPECT_EQ(RootMembers(photo), (std::vector<std::string>{"format", "raw", "meta", "xmp"}));
  // Saving over an existing file shifts members. The expected orders fit a save that takes "raw"
  // out and appends it again, then does the same with "xmp", while "format" and "meta" keep their
  // places. The edit save below likewise puts "raw" behind "xmp" and then adds "edit".
  SaveDopMarks(photo, SomeMarks(), 78);
  EXPECT_EQ(RootMembers(photo), (std::vector<std::string>{"format", "meta", "raw", "xmp"}));
  SaveDopEdit(photo, SomeEdits());
  EXPECT_EQ(RootMembers(photo), (std::vector<std::string>{"format", "meta", "xmp", "raw", "edit"}));

  TPhotoMarks marks;
  std::int64_t time = 0;
  EXPECT_EQ(LoadDopMarks(photo, marks, time), dlLoaded);
  EXPECT_TRUE(marks.Equals(SomeMarks()));
  EXPECT_EQ(time, 78);
  IEditState state;
  EXPECT_EQ(LoadDopEdit(photo, state), dlLoaded);
  EXPECT_TRUE(state->SameAs(SomeEdits()));

  // A vanished photo leaves only its name in the note; the write goes on.
  QFile::remove(photo);
  // A null state counts as having no edits and takes the "edit" member out of the file.
  SaveDopEdit(photo, nullptr);
  const QByteArray text = folder.Read(QStringLiteral("IMG_1.NEF.dop"));
  EXPECT_TRUE(text.contains("\"raw\": {\r\n    \"name\": \"IMG_1.NEF\"\r\n  }"));
  EXPECT_FALSE(text.contains("\"edit\""));
}

// Empty content has two outcomes: without a sidecar nothing is created, while in an existing one
// the known marks are cleared and the rest stays.
TEST(DopFileTest, EmptyContentMakesNoFileButClearsAnExistingOne) {
  TTempFolder folder;
  const QString photo = MakePhoto(folder);
  SaveDopMarks(photo, TPhotoMarks::None(), 0);
  SaveDopEdit(photo, EmptyEditState());
  EXPECT_FALSE(folder.Exists(QStringLiteral("IMG_1.NEF.dop")));
  // An .xmp time is recorded even for empty marks.
  SaveDopMarks(photo, TPhotoMarks::None(), 5);
  TPhotoMarks marks;
  std::int64_t xmpTime = 0;
  EXPECT_EQ(LoadDopMarks(photo, marks, xmpTime), dlLoaded);
  EXPECT_EQ(xmpTime, 5);

  folder.Write(
      QStringLiteral("IMG_1.NEF.dop"),
      R"({"other": [1, 2.50], "meta": {"rating": 4, "mine": true}, "edit": {"g.exposure": 1}})");
  // Removes "rating" but keeps the unknown "other" and "mine" and the edits, which belong to the
  // other save call. 2.50 must keep its last zero, so numbers cannot pass through a double on the
  // way. With a time of 0 no "xmp" member is added.
  SaveDopMarks(photo, TPhotoMarks::None(), 0);
  const TJson root =
      ParseJson(std::string_view(folder.Read(QStringLiteral("IMG_1.NEF.dop")).toStdString()));
  EXPECT_EQ(
      JsonToUtf8(root, JsonCompact),
      R"({"other":[1,2.50],"meta":{"mine":true},"edit":{"g.exposure":1},"format":1,"raw":{"name":"IMG_1.NEF","size":9,"modified":"2024-05-01T10:20:30.123Z"}})");
}

TEST(DopFileTest, MembersAreReadLeniently) {
  // Ratings are limited to 0..5, so 9 gives 5 and -4 gives 0. 4294967299 is 2^32 + 3 and must give
  // 5; cutting it to 32 bits before the limit would give 3. Color and status names match in any
  // case, and unknown names or wrong types count as unset. Tags are trimmed, non-strings are
  // skipped, and "Beach" is dropped as a repeat of "beach". A "format" of 2 reports dlTooNew but
  // still delivers the marks, whereas the string "2" is not taken as a version.
  const struct {
    const char* text;
    TDopLoad outcome;
    int rating;
    TMarkColor color;
    TReviewStatus status;
    QStringList tags;
    std::int64_t time;
  } cases[] = {
      {R"({"meta": {"rating": 9, "color": "AZURE", "status": "inprogress"}})",
       dlLoaded,
       5,
       mcAzure,
       rsInProgress,
       {},
       0},
      {R"({"meta": {"rating": -4, "color": 3, "status": "gone"}, "xmp": {"time": 42}})",
       dlLoaded,
       0,
       mcNone,
       rsUnset,
       {},
       42},
      {R"({"meta": {"rating": 4294967299, "tags": [3, "beach", "Beach", " summer ", null]}})",
       dlLoaded,
       5,
       mcNone,
       rsUnset,
       {"beach", "summer"},
       0},
      {R"({"format": "2", "meta": {"rating": "3", "tags": "beach"}, "xmp": 42})",
       dlLoaded,
       0,
       mcNone,
       rsUnset,
       {},
       0},
      {R"({"format": 2, "meta": {"rating": 1}, "xmp": {"time": -5}})",
       dlTooNew,
       1,
       mcNone,
       rsUnset,
       {},
       -5},
      {R"({"format": 0, "meta": []})", dlLoaded, 0, mcNone, rsUnset, {}, 0},
  };
  TTempFolder folder;
  const QString photo = folder.File(QStringLiteral("a.raf"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    folder.Write(QStringLiteral("a.raf.dop"), c.text);
    TPhotoMarks marks;
    // Starts at a value no case expects, so a 0 proves that the load sets the time even when the
    // file has none.
    std::int64_t time = 99;
    EXPECT_EQ(LoadDopMarks(photo, marks, time), c.outcome);
    EXPECT_EQ(marks.Rating, c.rating);
    EXPECT_EQ(marks.Color, c.color);
    EXPECT_EQ(marks.Status, c.status);
    EXPECT_EQ(marks.Tags, c.tags);
    EXPECT_EQ(time, c.time);
  }
}

// A number where a whole one is expected must be written without fraction or exponent and fit 64
// bits. So 2.0 and 1E3 are refused despite their whole values, and 9223372036854775808 is one
// above the largest signed 64-bit number. This is stricter than for a wrong type such as "3",
// which is read as unset.
TEST(DopFileTest, WholeNumbersThatAreNotRaiseAndLeaveTheFile) {
  const char* texts[] = {
      R"({"meta": {"rating": 2.5}})", R"({"meta": {"rating": 1E3}})",
      R"({"meta": {"rating": 2.0}})", R"({"xmp": {"time": 9223372036854775808}})",
      R"({"xmp": {"time": 1e400}})",  R"({"format": 1.5})",
  };
  TTempFolder folder;
  const QString photo = folder.File(QStringLiteral("a.nef"));
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    folder.Write(QStringLiteral("a.nef.dop"), text);
    TPhotoMarks marks;
    std::int64_t time = 0;
    EXPECT_THROW(LoadDopMarks(photo, marks, time), EConvertError);
  }
  // "format" is read by every reader and writer.
  IEditState state;
  // The last text of the loop, with "format" 1.5, is still on disk and serves the checks from here
  // on. It is valid JSON, so it does not count as damaged: the save throws, the bytes stay and no
  // ".bad" file appears.
  EXPECT_THROW(LoadDopEdit(photo, state), EConvertError);
  EXPECT_THROW(SaveDopMarks(photo, SomeMarks(), 0), EConvertError);
  EXPECT_EQ(folder.Read(QStringLiteral("a.nef.dop")), R"({"format": 1.5})");
  EXPECT_FALSE(folder.Exists(QStringLiteral("a.nef.dop.bad")));
}

// A newer file still delivers its edits along with dlTooNew, but both saves throw, even one with
// empty marks, and the bytes stay as they were.
TEST(DopFileTest, NewerFormatIsReadButNeverWritten) {
  TTempFolder folder;
  const QString photo = MakePhoto(folder);
  const QByteArray text = R"({"format": 2, "edit": {"g.exposure": 1}, "meta": {"color": "red"}})";
  folder.Write(QStringLiteral("IMG_1.NEF.dop"), text);
  IEditState state;
  EXPECT_EQ(LoadDopEdit(photo, state), dlTooNew);
  EXPECT_FALSE(state->IsEmpty());
  EXPECT_THROW(SaveDopMarks(photo, TPhotoMarks::None(), 0), EDopTooNew);
  EXPECT_THROW(SaveDopEdit(photo, SomeEdits()), EDopTooNew);
  EXPECT_EQ(folder.Read(QStringLiteral("IMG_1.NEF.dop")), text);
}

TEST(DopFileTest, DamagedFileIsKeptAsBadBeforeItIsReplaced) {
  // Valid JSON whose root is not an object counts as damaged too, and so does an empty file. The
  // texts with a NUL inside give their length, since a plain literal would end at the NUL.
  const QByteArray texts[] = {"[1, 2]", "3", "\"text\"", "null", "",
                              "{\"meta\": ", "\xEF\xBB\xBF{x}", QByteArray("{\"a\"\0:1}", 8),
                              // Whatever follows a NUL, a second byte-order mark or a malformed
                              // number would be lost or carried on as no JSON by the next write.
                              QByteArray("{}\0{\"meta\":1}", 13), "\xEF\xBB\xBF\xEF\xBB\xBF{}",
                              "{\"a\":1e999e5}"};
  TTempFolder folder;
  const QString photo = MakePhoto(folder);
  for (const QByteArray& text : texts) {
    SCOPED_TRACE(text.toStdString());
    folder.Write(QStringLiteral("IMG_1.NEF.dop"), text);
    TPhotoMarks marks;
    // Starts at 1 so that the 0 expected below shows the load resetting it.
    std::int64_t time = 1;
    IEditState state;
    EXPECT_EQ(LoadDopMarks(photo, marks, time), dlDamaged);
    EXPECT_TRUE(marks.IsEmpty());
    EXPECT_EQ(time, 0);
    EXPECT_EQ(LoadDopEdit(photo, state), dlDamaged);
    EXPECT_TRUE(state->IsEmpty());
    EXPECT_EQ(folder.Read(QStringLiteral("IMG_1.NEF.dop")), text);  // readers change nothing

    SaveDopMarks(photo, TPhotoMarks::None(), 0);  // even empty marks replace it
    // The folder is shared by the whole loop, so from the second text on the save must also
    // replace the ".bad" file of the round before.
    EXPECT_EQ(folder.Read(QStringLiteral("IMG_1.NEF.dop.bad")), text);
    EXPECT_EQ(RootMembers(photo), (std::vector<std::string>{"format", "raw", "meta"}));
  }
}

TEST(DopFileTest, DamagedFileIsNotReplacedWithoutItsCopy) {
  TTempFolder folder;
  const QString photo = MakePhoto(folder);
  folder.Write(QStringLiteral("IMG_1.NEF.dop"), "[\"edits\"]");
  // A folder occupies the name of the ".bad" file. The save has to fail before it touches the
  // sidecar, or the damaged content would be lost.
  QDir().mkpath(folder.File(QStringLiteral("IMG_1.NEF.dop.bad")));  // the copy cannot be made
  EXPECT_THROW(SaveDopEdit(photo, SomeEdits()), EInOutError);
  EXPECT_EQ(folder.Read(QStringLiteral("IMG_1.NEF.dop")), "[\"edits\"]");
}

// A damaged file is set aside by a second name, never copied: a 2 GB sparse file stays the very
// same file under ".bad", and no byte of it is written anywhere.
TEST(DopFileTest, HugeDamagedFileIsSetAsideWithoutCopyingIt) {
  TTempFolder folder;
  const QString photo = MakePhoto(folder);
  const QByteArray dop = QFile::encodeName(DopFileFor(photo));
  // The cast comes before the shift because 2 << 30 is 2^31, one more than a 32-bit int can hold.
  constexpr off_t Size = off_t(2) << 30;
  const int fd = ::open(dop.constData(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "{\"meta\"", 7, 0), 7);
  // Writing just the last four bytes leaves a hole between them and the start. The hole reads as
  // zeros, which also makes the file invalid JSON.
  ASSERT_EQ(::pwrite(fd, "tail", 4, Size - 4), 4);
  ::close(fd);
  struct stat before {};
  ASSERT_EQ(::stat(dop.constData(), &before), 0);

  TPhotoMarks marks;
  std::int64_t time = 0;
  EXPECT_EQ(LoadDopMarks(photo, marks, time), dlDamaged);
  SaveDopMarks(photo, SomeMarks(), 0);
  struct stat bad {};
  ASSERT_EQ(::stat((dop + ".bad").constData(), &bad), 0);
  // The same inode shows that the file was renamed or linked, not copied. The unchanged block
  // count shows that its hole was not filled.
  EXPECT_EQ(bad.st_ino, before.st_ino);
  EXPECT_EQ(bad.st_size, Size);
  EXPECT_EQ(bad.st_blocks, before.st_blocks);
  QFile kept(folder.File(QStringLiteral("IMG_1.NEF.dop.bad")));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.read(7), "{\"meta\"");
  ASSERT_TRUE(kept.seek(Size - 4));
  EXPECT_EQ(kept.read(4), "tail");
  EXPECT_EQ(LoadDopMarks(photo, marks, time), dlLoaded);
  EXPECT_EQ(marks.Rating, SomeMarks().Rating);
  EXPECT_EQ(marks.Tags, SomeMarks().Tags);
}

// The zone is one hour east of UTC in winter and two in summer, changing on the last Sundays of
// March and October. Pinning it keeps the expected offsets independent of the machine.
TEST(DopFileTest, FileTimeTakesTheUtcTimeAsLocalTime) {
  TPinnedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  TTempFolder folder;
  EXPECT_EQ(FileTimeMs(folder.File(QStringLiteral("missing"))), 0);
  const QString photo = MakePhoto(folder);
  const std::int64_t unixMs =
      QDateTime::fromString(QStringLiteral("2024-05-01T10:20:30.123Z"), Qt::ISODateWithMs)
          .toMSecsSinceEpoch();
  // 10:20:30.123 UTC is read as if a local clock showed it; with summer time that moment is
  // 08:20:30.123 UTC.
  EXPECT_EQ(FileTimeMs(photo), unixMs - 2 * 3600 * 1000);  // summer time: two hours east
  EXPECT_EQ(FileTimeMs(photo), FileTimeMs(photo));

  QFile file(photo);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  const QDateTime winter =
      QDateTime::fromString(QStringLiteral("2024-01-15T23:30:00.007Z"), Qt::ISODateWithMs);
  ASSERT_TRUE(file.setFileTime(winter, QFileDevice::FileModificationTime));
  // The offset follows the date of the file, not today's: 23:30 in January read as local time is
  // 22:30 UTC.
  EXPECT_EQ(FileTimeMs(photo), winter.toMSecsSinceEpoch() - 3600 * 1000);
}
