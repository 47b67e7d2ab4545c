// The cursor track on disk while it is recorded: a whole track after every step, the same bytes as a
// track written at once, and a write refused by the system leaves the track as it was.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

#include "platform/media/MediaTypes.h"
#include "properties/UCursorReader.h"
#include "recording/UCursorTrackFile.h"
#include "tests/support/TestSupport.h"

namespace {

TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX Shape(uint32_t ASide, char AFill) {
  TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX s;
  s._Type = 82;
  s.Width = s.Height = ASide;
  s.Pitch = ASide * 4;
  s.HotSpot = {1, 2};
  s.PointerShapeBufferSize = ASide * ASide * 4;
  s.PointerShapeBuffer = QByteArray(qsizetype(s.PointerShapeBufferSize), AFill);
  return s;
}

std::vector<TCursorRecord> Records(int ACount) {
  std::vector<TCursorRecord> r(static_cast<size_t>(ACount));
  for (int i = 0; i < ACount; ++i) r[size_t(i)] = {i * 28, {i, -i}, i % 7 == 3 ? LeftClickButtons : 0u, i / 10};
  return r;
}

}  // namespace

TEST(CursorTrackFileTest, WholeAfterEveryStepAndTheSameAsATrackWrittenAtOnce) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("track.qcf"));
  const std::vector<TCursorRecord> all = Records(40);
  TCursorTrackFile file;
  ASSERT_TRUE(file.Open(name));
  EXPECT_EQ(QFileInfo(name).size(), 8);

  struct TStep {
    int Shapes;   // shapes known at this step (a new one rewrites the file)
    int Records;  // records recorded so far
  };
  const TStep steps[] = {{0, 5}, {0, 12}, {1, 13}, {1, 30}, {2, 30}, {2, 40}};
  TPointersArray shapes;
  for (const TStep& step : steps) {
    SCOPED_TRACE(testing::Message() << step.Shapes << " shapes, " << step.Records << " records");
    while (int(shapes.size()) < step.Shapes) shapes.push_back(Shape(8 + 8 * uint32_t(shapes.size()), char('a' + shapes.size())));
    const bool ok = int(file.Shapes()) != step.Shapes
                        ? file.Rewrite(shapes, all.data(), step.Records)
                        : file.Append(all.data() + file.Records(), step.Records - file.Records());
    ASSERT_TRUE(ok) << file.ErrorText().toStdString();
    TCursorReader reader;
    ASSERT_TRUE(reader.OpenFile(name, 0)) << reader.ErrorText.toStdString();
    EXPECT_EQ(int(reader.Pointers().size()), step.Shapes);
    ASSERT_EQ(reader.NrCursors(), step.Records);
    EXPECT_EQ(reader.Cursors().back().Time, all[size_t(step.Records) - 1].Time);
  }
  const QByteArray incremental = ReadBytes(name);
  const QString whole = dir.filePath(QStringLiteral("whole.qcf"));
  TCursorTrackFile once;
  ASSERT_TRUE(once.Open(whole));
  ASSERT_TRUE(once.Rewrite(shapes, all.data(), int32_t(all.size())));
  EXPECT_EQ(incremental, ReadBytes(whole));
  EXPECT_EQ(incremental.size(), 4 + (28 + 256) + (28 + 1024) + 4 + 40 * 20);
}

// The system refuses to let the file grow (as a full disk does): the records that did not fit are not
// counted, the track reads as before, and no later write is tried until the whole track is written
// afresh where there is room again.
TEST(CursorTrackFileTest, ARefusedWriteLeavesTheTrackAsItWas) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("track.qcf"));
  const std::vector<TCursorRecord> all = Records(20);
  TCursorTrackFile file;
  ASSERT_TRUE(file.Open(name));
  ASSERT_TRUE(file.Rewrite({Shape(8, 'x')}, all.data(), 10));
  const int64_t before = QFileInfo(name).size();

  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = rlim_t(before + 30);  // one more record and a half
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const bool appended = file.Append(all.data() + 10, 5);
  const bool again = file.Append(all.data() + 15, 1);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(appended);
  EXPECT_FALSE(again);
  EXPECT_TRUE(file.Failed());
  EXPECT_EQ(file.Error(), E_FILE_TOO_LARGE);
  TCursorReader reader;
  ASSERT_TRUE(reader.OpenFile(name, 0)) << reader.ErrorText.toStdString();
  EXPECT_EQ(reader.NrCursors(), 10);

  ASSERT_TRUE(file.Rewrite({Shape(8, 'x')}, all.data(), 20));
  EXPECT_FALSE(file.Failed());
  ASSERT_TRUE(reader.OpenFile(name, 0));
  EXPECT_EQ(reader.NrCursors(), 20);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("track.qcf")});
}
