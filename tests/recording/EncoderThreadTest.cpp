#include <gif_lib.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "recording/UKEncoderThread.h"
#include "tests/support/DrivenClock.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kW = 8, kH = 6;

std::vector<uint8_t> Frame(uint8_t AValue) {
  std::vector<uint8_t> f(size_t(kW) * kH * 4, AValue);
  for (size_t i = 3; i < f.size(); i += 4) f[i] = 255;
  return f;
}

// The delays (hundredths of a second) of the images of a GIF file; empty when it cannot be read.
std::vector<int> GifDelays(const QString& AFile) {
  std::vector<int> delays;
  int error = 0;
  GifFileType* g = DGifOpenFileName(AFile.toUtf8().constData(), &error);
  if (!g) return delays;
  if (DGifSlurp(g) == GIF_OK)
    for (int i = 0; i < g->ImageCount; ++i) {
      GraphicsControlBlock gcb{};
      DGifSavedExtensionToGCB(g, i, &gcb);
      delays.push_back(gcb.DelayTime);
    }
  DGifCloseFile(g, &error);
  return delays;
}

}  // namespace

// Frames at 0, 40 and 200 ms at 25 frames per second: the 200 ms frame lengthens the image before it,
// whether the frames were taken while the thread ran or were still queued when it was terminated.
TEST(EncoderThreadTest, FramesKeepTheirTimesRunningAndAtTheStop) {
  for (const bool whileRunning : {true, false}) {
    SCOPED_TRACE(whileRunning);
    QTemporaryDir dir;
    const QString name = dir.path() + QStringLiteral("/direct");
    TKEncoderThread thread(kW, kH, 25, 80, 0, 0x00FF00, name);
    const int times[] = {0, 40, 200};
    uint8_t value = 10;
    if (whileRunning) thread.Start();
    for (const int t : times) {
      const std::vector<uint8_t> f = Frame(value += 60);
      ASSERT_TRUE(thread.AddVideoFrame(t, f.data()));
      if (whileRunning) {
        ASSERT_TRUE(WaitUntil([&] { return thread.Processed() == thread.Received(); }));
      }
    }
    if (!whileRunning) {
      // Terminated before it could take any: all three are written after the loop.
      thread.Terminate();
      thread.Start();
    }
    thread.TerminateAndWait();
    EXPECT_EQ(thread.Processed(), 3);
    // 4 (one period), 12 (40 → 160 ms on the time line), 4 (the last image, one period).
    EXPECT_EQ(GifDelays(name + QStringLiteral(".gif")), (std::vector<int>{4, 12, 4}));
  }
}

TEST(EncoderThreadTest, QueueRules) {
  QTemporaryDir dir;
  TKEncoderThread thread(kW, kH, 5, 80, 0, 0, dir.path() + QStringLiteral("/q"));
  std::vector<uint8_t> out(size_t(kW) * kH * 4);
  int time = 1234;
  // Nothing queued: nothing taken and the time left alone; a nil frame is not queued.
  EXPECT_FALSE(thread.GetDataToProcess(out.data(), time));
  EXPECT_EQ(time, 1234);
  EXPECT_FALSE(thread.AddVideoFrame(5, nullptr));
  EXPECT_EQ(thread.Received(), 0);

  // Two seconds of frames wait at most; the newest is dropped beyond that.
  const std::vector<uint8_t> f = Frame(7);
  ASSERT_EQ(thread.QueueLimit(), 10);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(thread.AddVideoFrame(i, f.data()));
  EXPECT_FALSE(thread.AddVideoFrame(10, f.data()));
  EXPECT_EQ(thread.Received(), 10);
  EXPECT_EQ(thread.Dropped(), 1);
  ASSERT_TRUE(thread.GetDataToProcess(out.data(), time));
  EXPECT_EQ(time, 0);
  EXPECT_EQ(out, f);
  EXPECT_TRUE(thread.AddVideoFrame(11, f.data()));

  // The element array holds 1,000 and grows by 100 when the 1,000th frame comes.
  while (thread.Processed() < thread.Received()) thread.GetDataToProcess(out.data(), time);
  EXPECT_EQ(time, 11);
  while (thread.Received() < 999) {
    ASSERT_TRUE(thread.AddVideoFrame(thread.Received(), f.data()));
    thread.GetDataToProcess(out.data(), time);
  }
  EXPECT_EQ(thread.FramesLength(), 1000);
  ASSERT_TRUE(thread.AddVideoFrame(999, f.data()));
  EXPECT_EQ(thread.Received(), 1000);
  EXPECT_EQ(thread.FramesLength(), 1100);
  ASSERT_TRUE(thread.GetDataToProcess(out.data(), time));
  EXPECT_EQ(time, 999);
}

TEST(EncoderThreadTest, CompressedSizeAfterEveryFramesPerSecondFrames) {
  QTemporaryDir dir;
  const QString name = dir.path() + QStringLiteral("/size");
  TKEncoderThread thread(kW, kH, 5, 80, 3, 0xFF00FF, name);
  thread.Start();
  for (int i = 0; i < 4; ++i) {
    const std::vector<uint8_t> f = Frame(uint8_t(i * 40));
    ASSERT_TRUE(thread.AddVideoFrame(i * 200, f.data()));
    ASSERT_TRUE(WaitUntil([&] { return thread.Processed() == i + 1; }));
    EXPECT_EQ(thread.CompressedSize.load(), 0u);
  }
  const std::vector<uint8_t> f = Frame(200);
  ASSERT_TRUE(thread.AddVideoFrame(800, f.data()));
  EXPECT_TRUE(WaitUntil([&] { return thread.CompressedSize.load() > 0; }));
  thread.TerminateAndWait();
  // Complete after the wait: every frame an image of its own.
  EXPECT_EQ(GifDelays(name + QStringLiteral(".gif")).size(), 5u);
  EXPECT_GE(QFileInfo(name + QStringLiteral(".gif")).size(), qint64(thread.CompressedSize.load()));
}
