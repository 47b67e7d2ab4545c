#include "media/UMFApi.h"

#include <gtest/gtest.h>

TEST(MFApi, LoadFindsTheLibrariesAndStartsThreads) {
  LoadMediaFoundation();
  EXPECT_TRUE(MFAvailable) << MediaFoundationMissing().join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(MediaFoundationMissing().isEmpty());
  // Another thread brackets its work.
  HRESULT started = E_FAIL;
  std::thread t([&] {
    started = StartMediaFoundation();
    StopMediaFoundation();
  });
  t.join();
  EXPECT_EQ(started, S_OK);
}

TEST(MFApi, PacksTwoIntegersIntoOneValue) {
  const uint64_t v = PackUInt64(1920, 1080);
  EXPECT_EQ(v, (uint64_t(1920) << 32) | 1080u);
  uint32_t high = 0, low = 0;
  UnpackUInt64(v, high, low);
  EXPECT_EQ(high, 1920u);
  EXPECT_EQ(low, 1080u);
  EXPECT_EQ(HighUInt32(v), 1920u);
  EXPECT_EQ(LowUInt32(v), 1080u);
  // A negative low part keeps only its lower 32 bits.
  EXPECT_EQ(PackUInt64(1, -1), 0x00000001FFFFFFFFull);
  TMFAttributes a;
  EXPECT_EQ(SetAttributeSize(a, MF_MT_FRAME_SIZE, 640, 480), S_OK);
  EXPECT_EQ(SetAttributeRatio(a, MF_MT_FRAME_RATE, 30, 1), S_OK);
  EXPECT_EQ(a.GetUINT64(MF_MT_FRAME_SIZE), PackUInt64(640, 480));
  EXPECT_EQ(a.GetUINT64(MF_MT_FRAME_RATE), PackUInt64(30, 1));
}

// libx265 keeps a few blocks of every encoder it opened to the end of the process; not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }
