// The screen's recorded-video file when the system refuses to let it grow (as a full disk does): the
// batch that did not fit is cut back, nothing more is stored, and the file is finished with the index
// of the frames it kept. Batches are written on a thread of their own, so the failure is seen at the
// latest when the batch after the refused one ends.

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <random>
#include <sys/resource.h>

#include "codec/UVideoReaderQVC.h"
#include "codec/UVideoWriterQVC.h"
#include "tests/support/DrivenClock.h"
#include "tests/support/TestSupport.h"

namespace {

// A writer of ten noise frames a batch, and the size limit put back after the test.
class ScreenFileLimitTest : public ::testing::Test {
protected:
  static constexpr int kW = 64, kH = 48;

  void SetUp() override {
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &FSaved), 0);
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    Writer.MaxNrFrames = 10;
    ASSERT_TRUE(Writer.StartWrite(kW, kH, 0, 0, Base, true));
  }
  void TearDown() override {
    RestoreLimit();
    std::signal(SIGXFSZ, FOldHandler);
  }

  // Files may grow to ABytes from now on.
  void Limit(int64_t ABytes) {
    struct rlimit limited = FSaved;
    limited.rlim_cur = rlim_t(ABytes);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  }
  void RestoreLimit() { setrlimit(RLIMIT_FSIZE, &FSaved); }

  // Frame AIndex, fresh noise: what AddFrame answers.
  int AddNoise(int AIndex) {
    for (uint8_t& p : Picture) p = uint8_t(FRandom());
    return Writer.AddFrame(Picture.data(), kW * 4, AIndex * 33);
  }

  QTemporaryDir Dir;
  const QString Base = Dir.filePath(QStringLiteral("screen"));
  const QString File = Base + QStringLiteral(".qvf");
  std::vector<uint8_t> Picture = std::vector<uint8_t>(size_t(kW) * kH * 4);
  TVideoWriterQVC Writer;

private:
  std::minstd_rand FRandom{3};
  struct rlimit FSaved {};
  void (*FOldHandler)(int) = nullptr;
};

}  // namespace

TEST_F(ScreenFileLimitTest, ARefusedBatchIsCutBackAndTheFileKeepsItsIndex) {
  int stored = 0, failedAt = -1;
  int64_t keptSize = 0;
  for (int i = 0; i < 60 && failedAt < 0; ++i) {
    const int size = AddNoise(i);
    if (size < 0) failedAt = i;
    if (size > 0) ++stored;
    if (i == 24) {
      // Two batches have ended; the third will not fit. The second goes to the disk on the writer's
      // thread: limited before it got there, it would fail itself, a batch early.
      const TFrameHeader& second = Writer.Frames()[19];
      ASSERT_TRUE(WaitUntil([&] { return QFileInfo(File).size() >= second.Offset + second.Size + 4; }));
      const TFrameHeader& last = Writer.Frames()[20];
      keptSize = last.Offset + last.Size + 4;
      ASSERT_NO_FATAL_FAILURE(Limit(keptSize + 2000));
    }
  }
  // The index of twenty frames fits the room the cut gave back.
  const bool finished = Writer.StopWrite(2000);
  RestoreLimit();

  EXPECT_GE(failedAt, 30);
  EXPECT_LE(failedAt, 39);
  EXPECT_EQ(stored, failedAt);
  EXPECT_TRUE(Writer.Failed());
  EXPECT_EQ(Writer.ErrorNumber, EFBIG);
  EXPECT_EQ(Writer.AddFrame(Picture.data(), kW * 4, 5000), -1);
  EXPECT_FALSE(finished);
  TVideoReaderQVC reader;
  reader.OpenFile(File, 0, 0);
  ASSERT_TRUE(reader.IsValid()) << reader.ErrorText.toStdString();
  EXPECT_FALSE(reader.Recovered());
  EXPECT_EQ(reader.NrFrames(), 20);
  EXPECT_EQ(reader.DurationMs(), 2000);
  EXPECT_EQ(QFileInfo(File).size(), keptSize + 25 + 20 * 21);
}

// The very first batch refused: the file keeps its header and an empty index, as a recording of
// nothing does.
TEST_F(ScreenFileLimitTest, ARefusedFirstBatchLeavesAnEmptyWholeFile) {
  ASSERT_NO_FATAL_FAILURE(Limit(6000));  // less than one noise frame and its block
  int failedAt = -1;
  for (int i = 0; i < 30 && failedAt < 0; ++i)
    if (AddNoise(i) < 0) failedAt = i;
  const bool finished = Writer.StopWrite(1000);
  RestoreLimit();

  EXPECT_GE(failedAt, 10);
  EXPECT_LE(failedAt, 19);
  EXPECT_EQ(Writer.ErrorNumber, EFBIG);
  EXPECT_FALSE(finished);
  QFile file(File);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  ASSERT_EQ(bytes.size(), 16 + 25);
  EXPECT_EQ(bytes[0], 16);  // the index right after the header
  EXPECT_EQ(bytes.mid(16, 6), QByteArray("varnho"));
}
