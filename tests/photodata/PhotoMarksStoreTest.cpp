/*
 * Loads and saves a photo's marks across its two sidecars, the .dop and the .xmp, using real
 * files. A save stores the .xmp's file time in the .dop; a later load compares that with the time
 * on disk and lets the .xmp override the .dop only when they differ. Several tests therefore set
 * file times by hand, and load.FromXmp tells whether the .xmp took part. Tests that call
 * SavePhotoMarks first fix the writeXmp preference through TWriteXmp, because it decides whether
 * the .xmp is written.
 */
#include "photodata/PhotoMarksStore.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include "core/Settings.h"
#include "photodata/DopFile.h"
#include "photodata/PhotoFilter.h"
#include "photodata/XmlTree.h"
#include "photodata/XmpFile.h"
#include "tests/photodata/MarksFixture.h"
#include "tests/support/QtPrint.h"
#include "tests/support/TempFolder.h"

namespace {

const QString Photo = QStringLiteral("DSC_1.NEF");
const QString Xmp = QStringLiteral("DSC_1.xmp");

// An .xmp as another program writes it: one description with the given attributes and children.
QByteArray XmpPacket(const QByteArray& attributes, const QByteArray& children = {}) {
  // The attributes land inside the opening Description tag and the children between its tags. The
  // xmp, dc and rdf prefixes are declared here, so callers can use them in either part.
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
         "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" " +
         attributes + ">" + children + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// Gives the file a last-write time of the base time plus the seconds.
void SetFileTime(const QString& path, int seconds) {
  // ASSERT leaves only this helper, not the calling test, which runs on and is reported as failed.
  // Opening for reading and writing keeps the content; write-only would empty the file.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  const QDateTime base = QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00Z"), Qt::ISODate);
  ASSERT_TRUE(file.setFileTime(base.addSecs(seconds), QFileDevice::FileModificationTime));
}

// Comparing field by field makes a failure name the field that differs.
void ExpectMarks(const TPhotoMarks& actual, const TPhotoMarks& expected) {
  EXPECT_EQ(actual.Rating, expected.Rating);
  EXPECT_EQ(actual.Color, expected.Color);
  EXPECT_EQ(actual.Status, expected.Status);
  EXPECT_EQ(actual.Notes, expected.Notes);
  EXPECT_EQ(actual.Tags, expected.Tags);
}

// Gives the .xmp time recorded in the photo's .dop. The marks read along with it are dropped, and
// the result is 0 if the load sets no time.
std::int64_t StoredXmpTime(const QString& photo) {
  TPhotoMarks marks;
  std::int64_t time = 0;
  LoadDopMarks(photo, marks, time);
  return time;
}

// Sets library.writeXmp for one test and restores it after.
class TWriteXmp {
 public:
  // The old value is read in the initialiser list, before the body overwrites the setting; the
  // other order would save the new value.
  explicit TWriteXmp(bool on) : fOld(AppSettings().Prefs().Bool(PrefLibraryWriteXmp)) {
    AppSettings().Prefs().SetBool(PrefLibraryWriteXmp, on);
  }
  // Runs also when an ASSERT leaves the test early, so the next test does not inherit the changed
  // preference.
  ~TWriteXmp() { AppSettings().Prefs().SetBool(PrefLibraryWriteXmp, fOld); }

 private:
  bool fOld;
};

}  // namespace

// Real file times decide: an .xmp counts only while its time differs from the one the last marks
// save recorded. The .xmp here cannot be read without an XML failure, which shows that an .xmp of
// the recorded time is not read at all.
TEST(PhotoMarksStore, XmpCountsOnlyWhileItsFileTimeDiffersFromTheRecordedOne) {
  TTempFolder folder;
  const QString photo = folder.File(Photo);
  const TPhotoMarks dopMarks = Marks(4, mcRed, rsApproved, {"a", "b"});
  TMarksLoad load;

  // No .xmp exists yet, so the recorded time is 0 and the .dop stands alone.
  SaveDopMarks(photo, dopMarks, 0);
  ExpectMarks(LoadPhotoMarks(photo, load), dopMarks);
  EXPECT_FALSE(load.FromXmp);

  folder.Write(Xmp, XmpPacket("xmp:Label=\"Blue\"", "<xmp:Rating><b>2</b></xmp:Rating>"));
  // The time must be set before the save below, which reads it from disk and records it.
  SetFileTime(folder.File(Xmp), 0);
  SaveDopMarks(photo, dopMarks, FileTimeMs(folder.File(Xmp)));
  ExpectMarks(LoadPhotoMarks(photo, load), dopMarks);
  EXPECT_FALSE(load.FromXmp);

  // Seven seconds off the recorded time, so the .xmp is now read and its nested rating raises.
  SetFileTime(folder.File(Xmp), 7);
  EXPECT_THROW(LoadPhotoMarks(photo, load), EXmlError);

  folder.Write(Xmp, XmpPacket("xmp:Label=\"Blue\" xmp:Rating=\"2\""));
  // Writing the file gave it the current time, so the chosen one has to be set again.
  SetFileTime(folder.File(Xmp), 7);
  // Rating and colour come from the .xmp, where the label Blue means azure; status and tags are
  // not in it and stay as the .dop has them.
  ExpectMarks(LoadPhotoMarks(photo, load), Marks(2, mcAzure, rsApproved, {"a", "b"}));
  EXPECT_TRUE(load.FromXmp);

  // Back at the recorded time the .xmp is ignored although its content still differs: only the
  // time is compared, not the values.
  SetFileTime(folder.File(Xmp), 0);
  ExpectMarks(LoadPhotoMarks(photo, load), dopMarks);
  EXPECT_FALSE(load.FromXmp);
}

TEST(PhotoMarksStore, XmpValuesOverDopValues) {
  struct TCase {
    const char* name;
    TPhotoMarks dop;
    QByteArray xmp;
    TPhotoMarks expected;
  };
  // A property that is absent keeps the .dop's value, while one that is present but empty clears
  // it: an empty bag removes the tags, an empty packet changes nothing. Rating -1 sets the
  // rejected status and leaves the 4 stars alone. Of the keywords "Sky" and "sky" the first
  // spelling stays, and " sea " is trimmed.
  const TCase cases[] = {
      {"rejection keeps the stars", Marks(4, mcNone, rsApproved), XmpPacket("xmp:Rating=\"-1\""),
       Marks(4, mcNone, rsRejected)},
      {"rating lifts a rejection", Marks(1, mcNone, rsRejected), XmpPacket("xmp:Rating=\"2\""),
       Marks(2, mcNone, rsUnset)},
      {"unknown label word", Marks(0, mcRed, rsUnset), XmpPacket("xmp:Label=\"Second\""),
       Marks(0, mcNone, rsUnset)},
      {"empty keyword bag clears the tags", Marks(0, mcNone, rsUnset, {"a"}),
       XmpPacket("", "<dc:subject><rdf:Bag/></dc:subject>"), Marks(0, mcNone, rsUnset)},
      {"keywords replace the tags, repeats dropped", Marks(0, mcNone, rsUnset, {"a"}),
       XmpPacket("",
                 "<dc:subject><rdf:Bag><rdf:li>Sky</rdf:li><rdf:li>sky</rdf:li>"
                 "<rdf:li> sea </rdf:li></rdf:Bag></dc:subject>"),
       Marks(0, mcNone, rsUnset, {"Sky", "sea"})},
      {"nothing held keeps everything", Marks(3, mcGreen, rsInProgress, {"a"}), XmpPacket(""),
       Marks(3, mcGreen, rsInProgress, {"a"})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFolder folder;
    const QString photo = folder.File(Photo);
    // The recorded time 0 differs from that of the .xmp written next, so the .xmp counts in every
    // case.
    SaveDopMarks(photo, c.dop, 0);
    folder.Write(Xmp, c.xmp);
    TMarksLoad load;
    ExpectMarks(LoadPhotoMarks(photo, load), c.expected);
    // True even for the packet that holds nothing: the flag says the .xmp was used, not that it
    // changed a mark.
    EXPECT_TRUE(load.FromXmp);
  }
}

TEST(PhotoMarksStore, XmpWithoutDopAndUnusableXmp) {
  TTempFolder folder;
  const QString photo = folder.File(Photo);
  TMarksLoad load;
  folder.Write(Xmp, XmpPacket("xmp:Rating=\"5\" xmp:Label=\"Green\"",
                              "<dc:subject><rdf:Seq><rdf:li>sea</rdf:li></rdf:Seq></dc:subject>"));
  // Keywords are accepted from an rdf:Seq as well as from an rdf:Bag.
  ExpectMarks(LoadPhotoMarks(photo, load), Marks(5, mcGreen, rsUnset, {"sea"}));
  EXPECT_TRUE(load.FromXmp);
  // Loading alone must not create a .dop.
  EXPECT_FALSE(QFile::exists(DopFileFor(photo)));

  SaveDopMarks(photo, Marks(1, mcRed, rsUnset), 0);
  // XML that is not well-formed is passed over and the .dop's marks stand, unlike the well-formed
  // packet with a nested rating, which raises EXmlError.
  folder.Write(Xmp, "<x:xmpmeta><unclosed>");
  ExpectMarks(LoadPhotoMarks(photo, load), Marks(1, mcRed, rsUnset));
  EXPECT_FALSE(load.FromXmp);
}

TEST(PhotoMarksStore, DopOutcomesSetTheFlags) {
  struct TCase {
    QByteArray dop;
    bool readOnly, damaged;
    int rating;
  };
  // A .dop of format 2 still gives its rating but is marked read-only. An array where an object is
  // expected counts as damaged and gives empty marks.
  const TCase cases[] = {
      {"{\"format\": 2, \"meta\": {\"rating\": 3}}", true, false, 3},
      {"[1, 2]", false, true, 0},
      {"{\"format\": 1, \"meta\": {\"rating\": 2}}", false, false, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.dop.constData());
    TTempFolder folder;
    folder.Write(Photo + ".dop", c.dop);
    TMarksLoad load;
    EXPECT_EQ(LoadPhotoMarks(folder.File(Photo), load).Rating, c.rating);
    EXPECT_EQ(load.ReadOnly, c.readOnly);
    EXPECT_EQ(load.Damaged, c.damaged);
    EXPECT_FALSE(load.FromXmp);
  }
}

// A reader's failure reaches LoadPhotoMarks' caller; reading a list takes empty marks for it.
TEST(PhotoMarksStore, ReadFailuresPassedOnOrTakenAsEmptyMarks) {
  TTempFolder folder;
  // This parses as JSON, but its values make the reader raise EConvertError.
  folder.Write("bad.NEF.dop", "{\"meta\": {\"rating\": 2.5, \"color\": \"red\"}}");
  SaveDopMarks(folder.File("good.NEF"), Marks(3, mcRed, rsUnset), 0);
  TMarksLoad load;
  EXPECT_THROW(LoadPhotoMarks(folder.File("bad.NEF"), load), EConvertError);

  // The result has one entry for each path, in the same order, so a failed read must leave empty
  // marks in its place and not shift the later ones.
  const QList<TPhotoMarks> marks =
      LoadMarksOf({folder.File("good.NEF"), folder.File("bad.NEF"), folder.File("none.NEF")});
  ASSERT_EQ(marks.size(), 3);
  ExpectMarks(marks[0], Marks(3, mcRed, rsUnset));
  EXPECT_TRUE(marks[1].IsEmpty());
  EXPECT_TRUE(marks[2].IsEmpty());
}

TEST(PhotoMarksStore, SaveWritesTheXmpThenTheDopWithTheXmpTime) {
  TWriteXmp writeXmp(true);
  TTempFolder folder;
  const QString photo = folder.File(Photo);
  bool xmpWritten = false;
  SavePhotoMarks(photo, Marks(3, mcAzure, rsUnset, {"sea"}), xmpWritten);
  EXPECT_TRUE(xmpWritten);
  TXmpMarks xmp;
  ASSERT_TRUE(ReadXmpMarks(folder.File(Xmp), xmp));
  EXPECT_EQ(xmp.Rating, 3);
  EXPECT_EQ(xmp.Tags, QStringList{"sea"});
  // This is why the .xmp is written first: a .dop saved before it would hold the older time, and
  // the next load would take our own .xmp for a change made elsewhere.
  EXPECT_EQ(StoredXmpTime(photo), FileTimeMs(folder.File(Xmp)));

  TMarksLoad load;
  ExpectMarks(LoadPhotoMarks(photo, load), Marks(3, mcAzure, rsUnset, {"sea"}));
  EXPECT_FALSE(load.FromXmp);
}

// Another program's .xmp is left alone while the preference is off; recording its time means it
// stops counting until it changes again.
TEST(PhotoMarksStore, SaveWithXmpWritingOffRecordsTheUntouchedXmp) {
  TWriteXmp writeXmp(false);
  TTempFolder folder;
  const QString photo = folder.File(Photo);
  const QByteArray theirs = XmpPacket("xmp:Rating=\"5\"");
  folder.Write(Xmp, theirs);
  SetFileTime(folder.File(Xmp), 0);

  bool xmpWritten = false;
  SavePhotoMarks(photo, Marks(1, mcNone, rsUnset), xmpWritten);
  // The flag comes back true although nothing was written, so true must not be read as proof of a
  // write.
  EXPECT_TRUE(xmpWritten);
  EXPECT_EQ(folder.Read(Xmp), theirs);
  EXPECT_EQ(StoredXmpTime(photo), FileTimeMs(folder.File(Xmp)));
  TMarksLoad load;
  EXPECT_EQ(LoadPhotoMarks(photo, load).Rating, 1);
  EXPECT_FALSE(load.FromXmp);

  // Sixty seconds from the recorded time, so the 5 stars in the .xmp win over the saved 1.
  SetFileTime(folder.File(Xmp), 60);
  EXPECT_EQ(LoadPhotoMarks(photo, load).Rating, 5);
  EXPECT_TRUE(load.FromXmp);
}

// Clearing the marks another program's .xmp gave a photo without .dop: the .dop that records the
// .xmp's time is made all the same, or the cleared marks would come back from the .xmp.
TEST(PhotoMarksStore, ClearingMarksTakenFromAnUntouchedXmpSticks) {
  TWriteXmp writeXmp(false);
  TTempFolder folder;
  const QString photo = folder.File(Photo);
  folder.Write(Xmp, XmpPacket("xmp:Rating=\"5\""));
  TMarksLoad load;
  // Without this starting point, clearing the marks would prove nothing.
  ASSERT_EQ(LoadPhotoMarks(photo, load).Rating, 5);

  bool xmpWritten = false;
  SavePhotoMarks(photo, TPhotoMarks::None(), xmpWritten);
  EXPECT_EQ(StoredXmpTime(photo), FileTimeMs(folder.File(Xmp)));
  EXPECT_TRUE(LoadPhotoMarks(photo, load).IsEmpty());
  EXPECT_FALSE(load.FromXmp);
}

TEST(PhotoMarksStore, SaveOverAnUnusableXmpStillWritesTheDop) {
  TWriteXmp writeXmp(true);
  TTempFolder folder;
  const QString photo = folder.File(Photo);
  folder.Write(Xmp, "not xml");
  // Starts as true so that the false checked below can only come from the call.
  bool xmpWritten = true;
  SavePhotoMarks(photo, Marks(2, mcNone, rsUnset), xmpWritten);
  EXPECT_FALSE(xmpWritten);
  EXPECT_EQ(folder.Read(Xmp), "not xml");
  // The time of the unusable .xmp is recorded too, so a later load has no reason to read it until
  // it changes.
  EXPECT_EQ(StoredXmpTime(photo), FileTimeMs(folder.File(Xmp)));
}

TEST(PhotoMarksStore, SaveFailuresReachTheCaller) {
  TWriteXmp writeXmp(true);
  TTempFolder folder;
  bool xmpWritten = false;
  // The .xmp step raises: no .dop is written.
  folder.Write(Xmp, XmpPacket("", "<xmp:Rating><b>2</b></xmp:Rating>"));
  EXPECT_THROW(SavePhotoMarks(folder.File(Photo), Marks(1, mcNone, rsUnset), xmpWritten),
               EXmlError);
  EXPECT_FALSE(folder.Exists(Photo + ".dop"));

  // The .dop step raises: the .xmp written before stays written.
  folder.Write(Xmp, XmpPacket(""));
  // Format 2 can be loaded but not saved over; the save raises EDopTooNew.
  folder.Write(Photo + ".dop", "{\"format\": 2}");
  EXPECT_THROW(SavePhotoMarks(folder.File(Photo), Marks(4, mcNone, rsUnset), xmpWritten),
               EDopTooNew);
  TXmpMarks xmp;
  ASSERT_TRUE(ReadXmpMarks(folder.File(Xmp), xmp));
  // The new rating is already in the .xmp although the save failed: the two writes are not undone
  // together.
  EXPECT_EQ(xmp.Rating, 4);
  EXPECT_EQ(folder.Read(Photo + ".dop"), "{\"format\": 2}");
}

TEST(PhotoMarksStore, FilterPhotoPaths) {
  TTempFolder folder;
  const QStringList paths = {folder.File("a.NEF"), folder.File("b.NEF"), folder.File("c.NEF")};
  SaveDopMarks(paths[1], Marks(4, mcNone, rsUnset), 0);
  // The open filter lets everything through, so the minimum rating is the only condition here.
  TPhotoFilter fourStars = OpenPhotoFilter();
  fourStars.MinRating = 4;

  EXPECT_EQ(FilterPhotoPaths(paths, OpenPhotoFilter(), {}), paths);
  // Marks of another count are read from the sidecars; a full array is taken as given.
  EXPECT_EQ(FilterPhotoPaths(paths, fourStars, {}), QStringList{paths[1]});
  // One entry for three paths does not match, so its 5 stars are ignored and the sidecars decide:
  // only b has 4.
  EXPECT_EQ(FilterPhotoPaths(paths, fourStars, {Marks(5, mcNone, rsUnset)}), QStringList{paths[1]});
  // Three entries for three paths are used as given: b fails with 0 although its .dop says 4, and
  // c passes although it is rejected, since the status mask is open.
  EXPECT_EQ(FilterPhotoPaths(paths, fourStars,
                             {Marks(5, mcNone, rsUnset), Marks(0, mcNone, rsUnset),
                              Marks(4, mcRed, rsRejected)}),
            QStringList({paths[0], paths[2]}));
}
