/*
 * Lists and deletes raw photos among real files in a temporary folder, then checks the names left
 * on disk. Deleting a photo also takes its .dop and .xmp, but the .xmp stays while another raw
 * file with the same base name needs it. If the photo itself cannot be deleted, both sidecars must
 * survive; a photo that is already gone counts as deleted.
 */
#include "photodata/PhotoFolder.h"

#include <gtest/gtest.h>

#include <QDir>

#include "tests/support/TempFolder.h"

namespace {

QStringList FilesIn(const QString& folder) {
  // Hidden files are included so that a leftover dot file would show up; folders are not listed.
  return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

TEST(PhotoFolder, IsRawFileTakesTheLastExtensionInAnyCase) {
  for (const char* name : {"DSC_1.NEF", "x.Raf", "x.nef", "/a.b/.nef", "dir.jpg/x.rAF"})
    EXPECT_TRUE(IsRawFile(name)) << name;
  for (const char* name : {"x.nef.jpg", "x.cr2", "nef", "x.nef ", "x.nef/y", "x.NEF.dop"})
    EXPECT_FALSE(IsRawFile(name)) << name;
}

TEST(PhotoFolder, ListRawFilesInOrdinalOrderWithoutSubfolders) {
  TTempFolder dir;
  for (const char* name :
       {"a.nef", "B.NEF", "c.raf", ".hidden.nef", "a.nef.dop", "a.xmp", "sub/d.nef", "e.jpg"})
    dir.Write(name, "x");
  QDir(dir.Path()).mkdir("folder.nef");
  const QString p = dir.Path() + "/";
  // Ordinal order compares character codes: '.' is 46, 'B' is 66 and 'a' is 97, so B.NEF comes
  // before a.nef.
  EXPECT_EQ(ListRawFiles(dir.Path()),
            QStringList({p + ".hidden.nef", p + "B.NEF", p + "a.nef", p + "c.raf"}));
  EXPECT_TRUE(ListRawFiles(dir.File("missing")).isEmpty());
  EXPECT_TRUE(ListRawFiles("").isEmpty());
}

TEST(PhotoFolder, DeletePhotoFilesTakesItsSidecars) {
  TTempFolder dir;
  // The ab files share only a prefix with a.nef and must survive.
  for (const char* name : {"a.nef", "a.nef.dop", "a.xmp", "ab.nef", "ab.xmp"})
    dir.Write(name, "x");
  // Success must clear a message left from an earlier call.
  QString error = "stale";
  EXPECT_TRUE(DeletePhotoFiles(dir.File("a.nef"), error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(FilesIn(dir.Path()), QStringList({"ab.nef", "ab.xmp"}));
}

TEST(PhotoFolder, DeletePhotoFilesKeepsAnXmpTheOtherRawFileStillUses) {
  TTempFolder dir;
  for (const char* name : {"a.nef", "a.nef.dop", "a.RAF", "a.RAF.dop", "a.xmp"})
    dir.Write(name, "x");
  QString error;
  EXPECT_TRUE(DeletePhotoFiles(dir.File("a.nef"), error));
  EXPECT_EQ(FilesIn(dir.Path()), QStringList({"a.RAF", "a.RAF.dop", "a.xmp"}));
  EXPECT_TRUE(DeletePhotoFiles(dir.File("a.RAF"), error));
  EXPECT_TRUE(FilesIn(dir.Path()).isEmpty());
}

TEST(PhotoFolder, MissingPhotoStillLosesItsSidecars) {
  TTempFolder dir;
  dir.Write("gone.nef.dop", "x");
  dir.Write("gone.xmp", "x");
  QString error;
  EXPECT_TRUE(DeletePhotoFiles(dir.File("gone.nef"), error));
  EXPECT_TRUE(FilesIn(dir.Path()).isEmpty());
}

TEST(PhotoFolder, PhotoThatCannotBeDeletedKeepsEverything) {
  TTempFolder dir;
  // A folder in the photo's place cannot be deleted as a file, whoever runs the test.
  QDir(dir.Path()).mkdir("a.nef");
  dir.Write("a.nef.dop", "x");
  dir.Write("a.xmp", "x");
  QString error;
  EXPECT_FALSE(DeletePhotoFiles(dir.File("a.nef"), error));
  EXPECT_TRUE(error.contains("a.nef")) << error.toStdString();
  // The folder a.nef is still there but missing from this list, as FilesIn gives files only.
  EXPECT_EQ(FilesIn(dir.Path()), QStringList({"a.nef.dop", "a.xmp"}));
}

}  // namespace
