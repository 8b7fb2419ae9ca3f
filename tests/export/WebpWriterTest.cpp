/*
 * Tests how a WebP encoder is found, how pictures are handed to it, and how metadata is wrapped
 * around its output. Each search runs in a throwaway program tree filled with fake libraries and
 * shell scripts, so the results do not depend on real encoder behaviour. Search(true) makes its
 * result the one that later EncodeWebp calls use, so a test must do that before encoding, and
 * again after changing the tree. That choice and the environment variables are shared by the whole
 * process. The WrapWebp test needs no encoder and works on fixed bytes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "core/KelvoError.h"
#include "export/WebpWriter.h"
#include "tests/export/WriterKit.h"
#include "tests/support/TempFolder.h"

namespace {

// The folder macro is a string literal joined at compile time; the name picks a subfolder, so
// "complete" gives complete/libwebp.so.
QString FakeWebp(const char* name) {
  return QStringLiteral(KELVO_FAKE_WEBP_DIR "/%1/libwebp.so").arg(QLatin1String(name));
}

// A program folder three levels down in a fresh folder, so the search has parents to walk.
struct TProgramTree {
  // Has to stay ahead of Program, whose initialiser calls Root.File: members are initialised in
  // the order of declaration.
  TTempFolder Root;
  QString Program = Root.File("a/b/kelvo");
  TProgramTree() { QDir().mkpath(Program); }
  QString Place(const QString& source, const QString& relative) const {
    const QString target = Root.File(relative);
    QDir().mkpath(QFileInfo(target).path());
    // QFile::copy refuses to overwrite, so an earlier file of that name has to go first.
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(source, target)) << target.toStdString();
    return target;
  }
  QString Script(const QString& relative, const QByteArray& body) const {
    const QString target = Root.File(relative);
    QDir().mkpath(QFileInfo(target).path());
    Root.Write(relative, "#!/bin/sh\n" + body);
    // Mode 0755: everyone may run the script, only the owner may change it.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::ExeOther);
    return target;
  }
  // Without install the result is only returned, and EncodeWebp keeps using what was installed
  // before.
  TWebpFound Search(bool install = false, int timeoutMs = CwebpTimeoutMs) const {
    return SearchWebpFor(Program, false, timeoutMs, install);
  }
};

// Points the system's temporary folder at a folder of the test while it lives.
class TTempOverride {
 public:
  // Saves the old value before the body replaces it, and the destructor puts it back. The variable
  // belongs to the whole process, so the object must outlive every encode that should use the
  // folder.
  explicit TTempOverride(const QString& path) : fOld(qgetenv("TMPDIR")) {
    qputenv("TMPDIR", QFile::encodeName(path));
  }
  ~TTempOverride() { qputenv("TMPDIR", fOld); }

 private:
  QByteArray fOld;
};

// Returns the message of an EKelvoError. A call that does not throw yields a text that no expected
// message equals, so the comparison fails; other exceptions pass through to the test framework.
QString Failure(const std::function<void()>& call) {
  try {
    call();
  } catch (const EKelvoError& e) {
    return e.Message();
  }
  return QStringLiteral("(no failure)");
}

// The RIFF size 16 counts what follows it: 4 bytes of "WEBP", an 8-byte chunk header and 4 bytes
// of data. The explicit length 24 keeps the zero bytes from ending the array early.
const QByteArray SmallWebp("RIFF\x10\0\0\0WEBPVP8L\x04\0\0\0\x01\x02\x03\x04", 24);

}  // namespace

TEST(WebpSearch, NothingFoundGivesTheReason) {
  TProgramTree tree;
  // Installing an empty result matters here: the reason must come back both from WebpAvailable and
  // as the error of an encode.
  tree.Search(true);
  QString reason;
  EXPECT_FALSE(WebpAvailable(reason));
  EXPECT_EQ(reason, "libwebp.so / cwebp: not found (" + tree.Program + "/)");
  EXPECT_EQ(
      Failure([] {
        Encoded([](QIODevice& out) { EncodeWebp(PatternBitmap(2, 2, 8), {}, 80, false, out); });
      }),
      reason);
}

TEST(WebpSearch, TakesTheFirstCompleteLibraryBeforeAnyProgram) {
  TProgramTree tree;
  // The incomplete library lies nearest but must be passed over for the complete one in libs,
  // which in turn wins over a cwebp in the nearer folder.
  tree.Place(FakeWebp("lacking"), "a/b/kelvo/libwebp.so");
  const QString complete = tree.Place(FakeWebp("complete"), "a/b/kelvo/libs/libwebp.so.7");
  tree.Script("a/b/kelvo/cwebp", "exit 0\n");
  const TWebpFound found = tree.Search();
  EXPECT_EQ(found.Library, complete);
  EXPECT_TRUE(found.Tool.isEmpty());
  EXPECT_TRUE(found.Reason.isEmpty());
}

TEST(WebpSearch, PlantedFilesAreUsedOnlyFromSafeFolders) {
  TProgramTree tree;
  const QString library = tree.Place(FakeWebp("complete"), "a/libs/linux64/libwebp.so");
  const QString tool = tree.Script("libs/linux64/cwebp", "exit 0\n");
  const QString libs = tree.Root.File("a/libs");
  // setPermissions replaces the whole set, so calling this with no extra bits returns a folder to
  // 0755.
  const auto mode = [](const QString& path, QFile::Permissions extra) {
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::ExeOther | extra);
  };
  EXPECT_EQ(tree.Search().Library, library);
  // Only the parent of the library's folder becomes group-writable, and that is enough to rule the
  // library out.
  mode(libs, QFile::WriteGroup);
  // Passed over, so the program in the next safe folder is taken instead.
  EXPECT_EQ(tree.Search().Tool, tool);
  mode(libs, {});
  // With the library deleted and the program's folder writable by others, no candidate remains.
  mode(tree.Root.File("libs/linux64"), QFile::WriteOther);
  QFile::remove(library);
  EXPECT_EQ(tree.Search().Reason, "libwebp.so / cwebp: not found (" + tree.Program + "/)");
  // Changing a file's owner takes root. The folder's mode is restored first, so the foreign owner
  // alone must rule the program out.
  if (getuid() == 0) {
    mode(tree.Root.File("libs/linux64"), {});
    ASSERT_EQ(chown(QFile::encodeName(tool).constData(), 4242, 4242), 0);
    EXPECT_TRUE(tree.Search().Tool.isEmpty());
  }
}

TEST(WebpWriter, LibraryGetsTheClampedQuality) {
  TProgramTree tree;
  tree.Place(FakeWebp("complete"), "a/b/kelvo/libwebp.so");
  // The script would leave a file named after itself plus ".ran", which shows at the end whether
  // the program was started although a library was there.
  tree.Script("a/b/kelvo/cwebp", "touch \"$0.ran\"\nexit 2\n");
  ASSERT_FALSE(tree.Search(true).Library.isEmpty());
  const QString log = tree.Root.File("calls.txt");
  qputenv("KELVO_FAKE_WEBP_LOG", QFile::encodeName(log));
  const TExportBitmap bitmap = PatternBitmap(5, 3, 8);
  for (int quality : {120, -5, 42})
    EXPECT_EQ(Encoded([&](QIODevice& out) { EncodeWebp(bitmap, {}, quality, false, out); }),
              SmallWebp);
  Encoded([&](QIODevice& out) { EncodeWebp(bitmap, {}, 50, true, out); });
  qunsetenv("KELVO_FAKE_WEBP_LOG");
  // 120 is clamped to 100 and -5 to 0. The 15 is the row size, 5 pixels of 3 bytes; the lossless
  // call logs -1 in place of a quality.
  EXPECT_EQ(tree.Root.Read("calls.txt"),
            "lossy 5 3 15 100\nlossy 5 3 15 0\nlossy 5 3 15 42\nlossless 5 3 15 -1\n");
  EXPECT_FALSE(tree.Root.Exists("a/b/kelvo/cwebp.ran"));
}

TEST(WebpWriter, RefusesPicturesBeforeEncoding) {
  TProgramTree tree;
  tree.Place(FakeWebp("complete"), "a/b/kelvo/libwebp.so");
  tree.Search(true);
  qputenv("KELVO_FAKE_WEBP_LOG", QFile::encodeName(tree.Root.File("calls.txt")));
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  EXPECT_EQ(Failure([&] { EncodeWebp(PatternBitmap(2, 2, 16), {}, 80, false, out); }),
            "WebP: needs an 8 bit picture");
  EXPECT_EQ(Failure([&] { EncodeWebp(NewExportBitmap(0, 2, 8), {}, 80, false, out); }),
            "WebP: needs an 8 bit picture");
  // One pixel above the limit of 16383, which is the largest 14-bit number.
  EXPECT_EQ(Failure([&] { EncodeWebp(NewExportBitmap(16384, 1, 8), {}, 80, false, out); }),
            "WebP: the picture is too large for the format (16383 pixels a side)");
  qunsetenv("KELVO_FAKE_WEBP_LOG");
  // The fake library logs its calls, so a missing log shows that it was not called for these
  // pictures.
  EXPECT_FALSE(tree.Root.Exists("calls.txt"));
  EXPECT_TRUE(out.data().isEmpty());
}

TEST(WebpWriter, ProgramGetsEachPathAsOneArgument) {
  TProgramTree tree;
  tree.Root.Write("answer.webp", SmallWebp);
  // The script writes each argument on its own line, then loops over them so that the variable
  // last ends up holding the output path, and copies the prepared answer there.
  const QString tool =
      tree.Script("a/b/kelvo/libs/cwebp",
                  "printf '%s\\n' \"$@\" > \"" + QFile::encodeName(tree.Root.File("argv.txt")) +
                      "\"\nfor last; do :; done\ncp \"" +
                      QFile::encodeName(tree.Root.File("answer.webp")) + "\" \"$last\"\n");
  EXPECT_EQ(tree.Search(true).Tool, tool);
  // A path split at its blanks or stripped of its quotes would change the recorded lines.
  const QString temp = tree.Root.File("with blanks 'and' \"quotes\"");
  QDir().mkpath(temp);
  TTempOverride override(temp);
  for (const bool lossless : {false, true}) {
    EXPECT_EQ(Encoded([&](QIODevice& out) {
                EncodeWebp(PatternBitmap(4, 4, 8), {}, 120, lossless, out);
              }),
              SmallWebp);
    const QStringList argv =
        QString::fromUtf8(tree.Root.Read("argv.txt")).split('\n', Qt::SkipEmptyParts);
    const QStringList options = lossless ? QStringList{"-lossless", "-z", "6"}
                                         : QStringList{"-q", "100", "-m", "4", "-sharp_yuv"};
    // Two common options, the mode's own, then input, -o and output: 10 arguments when lossy, 8
    // when lossless. The indexing from the end below relies on this count.
    ASSERT_EQ(argv.size(), 2 + options.size() + 3);
    EXPECT_EQ(argv.mid(0, 2 + options.size()), QStringList({"-quiet", "-mt"}) + options);
    const QString input = argv[argv.size() - 3];
    EXPECT_EQ(QFileInfo(input).path(), temp);
    EXPECT_TRUE(input.endsWith(".png"));
    EXPECT_EQ(argv[argv.size() - 2], "-o");
    EXPECT_EQ(argv.last(), input.chopped(4) + ".webp");
    EXPECT_TRUE(QDir(temp).isEmpty());
  }
}

TEST(WebpWriter, FailedOrStoppedProgramLeavesNoTemporaryFile) {
  TProgramTree tree;
  const QString pidFile = tree.Root.File("pid");
  tree.Script("a/b/kelvo/cwebp", "exit 2\n");
  // exec keeps the shell's process number for sleep, so the number written to the file is that of
  // the process to be stopped.
  tree.Script("a/b/kelvo/libs/cwebp",
              "echo $$ > \"" + QFile::encodeName(pidFile) + "\"\nexec sleep 30\n");
  const QString temp = tree.Root.File("temp");
  QDir().mkpath(temp);
  TTempOverride override(temp);
  tree.Search(true, 300);
  EXPECT_EQ(
      Failure([] {
        Encoded([](QIODevice& out) { EncodeWebp(PatternBitmap(3, 3, 8), {}, 80, false, out); });
      }),
      "WebP: cwebp failed (code 2)");
  EXPECT_TRUE(QDir(temp).isEmpty());

  // With the failing script gone, the next search reaches the sleeping one in libs. It runs for 30
  // seconds against a limit of 300 ms, and being stopped is reported as code -1.
  QFile::remove(tree.Root.File("a/b/kelvo/cwebp"));
  tree.Search(true, 300);
  EXPECT_EQ(
      Failure([] {
        Encoded([](QIODevice& out) { EncodeWebp(PatternBitmap(3, 3, 8), {}, 80, false, out); });
      }),
      "WebP: cwebp failed (code -1)");
  EXPECT_TRUE(QDir(temp).isEmpty());
  // Killed and reaped: no process, not even a zombie, is left under that number.
  const QByteArray pid = tree.Root.Read("pid").trimmed();
  ASSERT_FALSE(pid.isEmpty());
  EXPECT_FALSE(QFileInfo::exists("/proc/" + QString::fromLatin1(pid)));
}

TEST(WrapWebp, AddsTheExtendedHeaderOnlyWhenThereIsSomethingToEmbed) {
  // With nothing to embed the input comes back unchanged and is not even checked for being WebP.
  EXPECT_EQ(WrapWebp("anything at all", 3, 3, {}, {}), "anything at all");
  const QByteArray exif("II*\0odd", 7);
  const QByteArray icc(4, 'c');
  const struct {
    QByteArray Icc, Exif;
    char Flags;
    QByteArray Chunks;
  } cases[] = {
      {{}, exif, 0x08, "VP8X VP8L EXIF"},
      {icc, {}, 0x20, "VP8X ICCP VP8L"},
      {icc, exif, 0x28, "VP8X ICCP VP8L EXIF"},
  };
  for (const auto& c : cases) {
    const QByteArray file = WrapWebp(SmallWebp, 300, 2, c.Icc, c.Exif);
    EXPECT_EQ(file.left(4), "RIFF");
    EXPECT_EQ(file.mid(8, 4), "WEBP");
    const auto le = [&](qsizetype at, int count) {
      std::uint32_t v = 0;
      for (int i = count - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(file[at + i]);
      return v;
    };
    // The RIFF size leaves out the 8 bytes of the tag and the size itself.
    EXPECT_EQ(le(4, 4), std::uint32_t(file.size() - 8));
    // The flags follow the 12-byte file header and the 8-byte chunk header: 0x20 for a profile,
    // 0x08 for Exif, 0x28 for both.
    EXPECT_EQ(file[20], c.Flags);
    // Width and height are stored less one in 3 bytes each, so 300 x 2 reads as 299 and 1.
    EXPECT_EQ(le(24, 3), 299u);
    EXPECT_EQ(le(27, 3), 1u);
    QList<QByteArray> chunks;
    for (qsizetype at = 12; at + 8 <= file.size();) {
      chunks << file.mid(at, 4);
      const qsizetype size = le(at + 4, 4);
      if (chunks.last() == "EXIF") {
        EXPECT_EQ(file.mid(at + 8, size), exif);
        EXPECT_EQ(file.mid(at + 8 + size), QByteArray(1, '\0'));  // the odd block's pad byte
      }
      if (chunks.last() == "VP8L") {
        EXPECT_EQ(file.mid(at, size + 8), SmallWebp.mid(12));
      }
      // A chunk's size leaves out its pad byte, so the 7-byte Exif block moves the position by 8 +
      // 7 + 1 = 16.
      at += 8 + size + (size & 1);
    }
    EXPECT_EQ(chunks.join(' '), c.Chunks);
  }
  // Too short, long enough but without the signature, and wrong in its first letter only. The
  // profile is passed because without metadata the input would be returned unchecked.
  for (const QByteArray& bad :
       {QByteArray("RIFF"), QByteArray(20, 'R'), QByteArray("XIFF\0\0\0\0WEBPVP8L\0\0\0\0", 20)})
    EXPECT_EQ(Failure([&] { WrapWebp(bad, 1, 1, icc, {}); }),
              "WebP: unexpected output of the encoder");
}
