#include "photodata/MetadataLoader.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/LoaderTestKit.h"
#include "tests/photodata/MetaFixture.h"
#include "tests/support/QtPrint.h"
#include "tests/support/TempFolder.h"

namespace {

// Metadata whose one row names the path it was read for.
std::unique_ptr<TPhotoMetadata> MetadataFor(const QString& path) {
  auto metadata = std::make_unique<TPhotoMetadata>();
  metadata->Add(std::make_unique<TMetaSection>(mkExif, QStringLiteral("EXIF")))
      ->Add(QStringLiteral("File"), path);
  return metadata;
}

TMetadataReader GatedReader(TReadGate& gate) {
  return [&gate](const QString& path) {
    gate.Pass(path);
    if (path == "fails") throw std::runtime_error("cannot read");
    return MetadataFor(path);
  };
}

// The main window as the loader sees it: it asks for the current photo's metadata and shows a
// result only while its path is still the current photo's; the panel copies the rows it shows.
class TMainWindowDouble {
 public:
  explicit TMainWindowDouble(TMetadataLoader& loader) : fLoader(loader) {
    loader.OnResult = [this](const QString& path, const TPhotoMetadata& metadata) {
      MetadataResult(path, metadata);
    };
  }
  void ShowPhoto(const QString& path) {
    fCurrent = path;
    fLoader.Request(path);
  }
  void MetadataResult(const QString& path, const TPhotoMetadata& metadata) {
    Reported.append(path);
    Objects.push_back(&metadata);
    if (path != fCurrent) return;
    Shown.clear();
    for (const auto& section : metadata.Sections())
      for (const TMetaItem& item : section->Items())
        Shown.append(item.Name + '=' + item.Value);
  }

  QStringList Reported;                        // every path the loader reported, in order
  std::vector<const TPhotoMetadata*> Objects;  // the metadata objects reported, by identity
  QStringList Shown;                           // the information panel's rows

 private:
  TMetadataLoader& fLoader;
  QString fCurrent;
};

// A loader of 300 photos whose reads wait at the gate, and the main window asking it.
class GatedMetadataLoader : public testing::Test {
 protected:
  // Shows the photo; true once its read has begun and waits at the gate.
  bool ShowHeld(const QString& path) {
    fGate.Close(path);
    fWindow.ShowPhoto(path);
    return fGate.WaitEntered(path);
  }

  TReadGate fGate;
  TMetadataLoader fLoader{300, GatedReader(fGate)};
  TMainWindowDouble fWindow{fLoader};
};

}  // namespace

// A file read for real: metadata of a NEF-like file, and empty metadata for a file that is no
// photo, reported like any other result.
TEST(MetadataLoader, ReadsFilesThroughTheMetadataReader) {
  TTempFolder folder;
  folder.Write("a.NEF", NefLikeFile(false));
  folder.Write("b.NEF", "not a photo");
  TMetadataLoader fLoader(300);
  TMainWindowDouble fWindow(fLoader);
  fWindow.ShowPhoto(folder.File("a.NEF"));
  ASSERT_TRUE(ProcessEventsUntil([&] { return fWindow.Reported.size() == 1; }));
  EXPECT_TRUE(fWindow.Shown.contains("Model=NIKON Z 6_2"));
  fWindow.ShowPhoto(folder.File("b.NEF"));
  ASSERT_TRUE(ProcessEventsUntil([&] { return fWindow.Reported.size() == 2; }));
  EXPECT_TRUE(fWindow.Shown.isEmpty());
}

// A read finishing for a photo no longer current is cached but not reported, and asking for it
// later answers from the cache inside the call, without reading.
TEST_F(GatedMetadataLoader, ResultForAnEarlierPhotoIsCachedNotReported) {
  ASSERT_TRUE(ShowHeld("A"));
  fWindow.ShowPhoto("B");
  fGate.Open("A");
  ASSERT_TRUE(ProcessEventsUntil([&] { return fWindow.Reported.contains("B"); }));
  EXPECT_EQ(fWindow.Reported, QStringList{"B"});
  EXPECT_EQ(fWindow.Shown, QStringList{"File=B"});

  fWindow.ShowPhoto("A");
  EXPECT_EQ(fWindow.Reported, QStringList({"B", "A"}));
  EXPECT_EQ(fWindow.Shown, QStringList{"File=A"});
  EXPECT_EQ(fGate.Reads("A"), 1);
}

// A, B, then A again while A's first read runs: A is reported when that read ends, read once more
// and reported again with the same cached object (the second result is dropped as a duplicate).
TEST_F(GatedMetadataLoader, SamePathAskedAgainDuringItsRead) {
  ASSERT_TRUE(ShowHeld("A"));
  fWindow.ShowPhoto("B");
  fWindow.ShowPhoto("A");
  fGate.Open("A");
  ASSERT_TRUE(ProcessEventsUntil([&] { return fWindow.Reported.size() == 2; }));
  DrainQueuedCalls();
  EXPECT_EQ(fWindow.Reported, QStringList({"A", "A"}));
  EXPECT_EQ(fWindow.Objects[0], fWindow.Objects[1]);
  EXPECT_EQ(fGate.Reads("A"), 2);
  EXPECT_EQ(fGate.Reads("B"), 0);
}

// An empty path cancels the request still waiting: nothing is read or reported for it.
TEST_F(GatedMetadataLoader, EmptyPathCancelsThePendingRequest) {
  ASSERT_TRUE(ShowHeld("busy"));
  fWindow.ShowPhoto("pending");
  fWindow.ShowPhoto("");
  fGate.Open("busy");
  fWindow.ShowPhoto("after");
  ASSERT_TRUE(ProcessEventsUntil([&] { return fWindow.Reported.contains("after"); }));
  EXPECT_EQ(fWindow.Reported, QStringList{"after"});
  EXPECT_EQ(fGate.Reads("pending"), 0);
}

// The 301st path evicts the first one added although it was asked for again in between (a hit
// does not refresh it); asking for it once more reads it again. Letter case makes another path.
TEST_F(GatedMetadataLoader, CacheEvictsTheOldestAddedFirst) {
  for (int i = 0; i < 300; ++i) {
    fWindow.ShowPhoto(QString::number(i));
    ASSERT_TRUE(ProcessEventsUntil([&] { return fWindow.Reported.size() == i + 1; }));
  }
  fWindow.ShowPhoto("0");
  EXPECT_EQ(fWindow.Reported.size(), 301);
  fWindow.ShowPhoto("new");
  ASSERT_TRUE(ProcessEventsUntil([&] { return fWindow.Reported.size() == 302; }));

  fWindow.ShowPhoto("1");
  EXPECT_EQ(fWindow.Reported.size(), 303);
  fWindow.ShowPhoto("0");
  ASSERT_TRUE(ProcessEventsUntil([&] { return fWindow.Reported.size() == 304; }));
  EXPECT_EQ(fGate.Reads("0"), 2);
  EXPECT_EQ(fGate.Reads("1"), 1);

  fWindow.ShowPhoto("NEW");
  ASSERT_TRUE(ProcessEventsUntil([&] { return fWindow.Reported.size() == 305; }));
  EXPECT_EQ(fGate.Reads("NEW"), 1);
}

// A reader's failure is delivered as empty metadata; with no room in the cache nothing is ever
// reported.
TEST(MetadataLoader, FailureGivesEmptyMetadataAndCapacityZeroReportsNothing) {
  TReadGate gate;
  {
    TMetadataLoader loader(1, GatedReader(gate));
    TMainWindowDouble window(loader);
    window.ShowPhoto("fails");
    ASSERT_TRUE(ProcessEventsUntil([&] { return window.Reported.size() == 1; }));
    EXPECT_TRUE(window.Shown.isEmpty());
  }
  TMetadataLoader loader(0, GatedReader(gate));
  TMainWindowDouble window(loader);
  window.ShowPhoto("x");
  ASSERT_TRUE(gate.WaitEntered("x"));
  DrainQueuedCalls();
  window.ShowPhoto("x");
  ASSERT_TRUE(gate.WaitEntered("x", 2));
  DrainQueuedCalls();
  EXPECT_TRUE(window.Reported.isEmpty());
}

// Freeing the loader while a file is read waits for that read, many times over, and calls no
// handler afterwards; the watchdog ends the program should a shut-down hang.
TEST(MetadataLoader, ShutDownWhileReadingNeverHangs) {
  TWatchdog watchdog("200 metadata loader shut-downs", 60000);
  QStringList reported;
  for (int round = 0; round < 200; ++round) {
    TReadGate gate;
    auto loader = std::make_unique<TMetadataLoader>(300, GatedReader(gate));
    loader->OnResult = [&reported](const QString& path, const TPhotoMetadata&) {
      reported.append(path);
    };
    gate.Close("A");
    loader->Request("A");
    ASSERT_TRUE(gate.WaitEntered("A"));
    loader->Request("B");
    std::thread opener([&gate] { gate.Open("A"); });
    loader.reset();
    opener.join();
  }
  DrainQueuedCalls();
  EXPECT_TRUE(reported.isEmpty());
}
