// The screen's recorded-video file when the system refuses to let it grow (as a full disk does): the
// batch that did not fit is cut back, nothing more is stored, and the file is finished with the index
// of the frames it kept.

#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <random>
#include <sys/resource.h>

#include "codec/UVideoReaderQVC.h"
#include "codec/UVideoWriterQVC.h"
#include "tests/support/TestSupport.h"

TEST(ScreenFileLimitTest, ARefusedBatchIsCutBackAndTheFileKeepsItsIndex) {
  QTemporaryDir dir;
  const QString base = dir.filePath(QStringLiteral("screen"));
  constexpr int kW = 64, kH = 48;
  std::minstd_rand random(3);
  std::vector<uint8_t> picture(size_t(kW) * kH * 4);
  TVideoWriterQVC writer;
  writer.MaxNrFrames = 10;  // a batch of ten noise frames
  ASSERT_TRUE(writer.StartWrite(kW, kH, 0, 0, base, true));

  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  int stored = 0, failedAt = -1;
  int64_t keptSize = 0;
  for (int i = 0; i < 60 && failedAt < 0; ++i) {
    for (uint8_t& p : picture) p = uint8_t(random());
    const int size = writer.AddFrame(picture.data(), kW * 4, i * 33);
    if (size < 0) failedAt = i;
    if (size > 0) ++stored;
    if (i == 24) {
      // Two batches are in the file; the third will not fit.
      keptSize = QFileInfo(base + QStringLiteral(".qvf")).size();
      struct rlimit limited = saved;
      limited.rlim_cur = rlim_t(keptSize + 2000);
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
  }
  // The index of twenty frames fits the room the cut gave back.
  const bool finished = writer.StopWrite(2000);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(failedAt, 29);
  EXPECT_EQ(stored, 29);
  EXPECT_TRUE(writer.Failed());
  EXPECT_EQ(writer.ErrorNumber, EFBIG);
  EXPECT_EQ(writer.AddFrame(picture.data(), kW * 4, 5000), -1);
  EXPECT_FALSE(finished);
  TVideoReaderQVC reader;
  reader.OpenFile(base + QStringLiteral(".qvf"), 0, 0);
  ASSERT_TRUE(reader.IsValid()) << reader.ErrorText.toStdString();
  EXPECT_FALSE(reader.Recovered());
  EXPECT_EQ(reader.NrFrames(), 20);
  EXPECT_EQ(reader.DurationMs(), 2000);
  EXPECT_EQ(QFileInfo(base + QStringLiteral(".qvf")).size(), keptSize + 25 + 20 * 21);
}
