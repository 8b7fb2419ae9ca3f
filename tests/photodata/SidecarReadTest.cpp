/*
 * Writes files at, below and just above a size bound and checks that a read gives the whole
 * content or fails with an empty buffer.
 */
#include "photodata/SidecarRead.h"

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

// The bound holds on either side; files larger than one read step come whole.
TEST(SidecarRead, ReadsWholeFilesUpToTheBound) {
  struct TCase {
    qint64 size, bound;
    bool read;
  };
  const TCase cases[] = {{0, 10, true},          {10, 10, true},          {11, 10, false},
                         {300000, 300000, true}, {300001, 300000, false}, {5, 0, false}};
  TTempFolder folder;
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, bound " << c.bound);
    QByteArray content(c.size, '\0');
    // Varied bytes reveal a chunk put in the wrong place, which identical bytes would hide.
    for (qint64 i = 0; i < c.size; ++i)
      content[i] = char('a' + i % 26);
    folder.Write("a.dop", content);
    // Old content must be gone even when the read is refused.
    QByteArray bytes = "stale";
    EXPECT_EQ(ReadSidecarBytes(folder.File("a.dop"), c.bound, bytes), c.read);
    EXPECT_EQ(bytes, c.read ? content : QByteArray());
  }
  QByteArray bytes;
  EXPECT_FALSE(ReadSidecarBytes(folder.File("missing.dop"), 10, bytes));
}
