// Where the capture thread puts each packet of a source in time, fed packets directly: the recording
// holds exactly the switched-on time, every frame at the moment it was captured, and silence where the
// source gave nothing, whenever the packets reach the thread and whatever times they tell, also from a
// source that hands on two seconds at once; and what a ring has no room for is counted.

#include <gtest/gtest.h>

#include <vector>

#include "recording/UCircleBuffer.h"
#include "recording/UMFAudioRecorder.h"

namespace {

constexpr double kT0 = 1'000'000;  // when the stream opened, ms
constexpr int64_t kOn = 1'001'000, kOff = 1'003'000;
constexpr uint32_t kRate = 44100, kPacket = 441;  // 10 ms packets of stereo frames
constexpr double kFrameMs = 1000.0 / kRate;

struct TCase {
  const char* Name;
  int GapAt = -1;  // the first packet after the source gave nothing for GapMs (-1: none)
  double GapMs = 0;
  int LateFrom = -1, LateTo = -1;  // packets told late (a backlog): LateMs for the first, less for each next
  double LateMs = 0;
  bool EndedWhileOn = false;  // no switch off: the capture ended at kOff with a backlog still to read
  // A source that hands on BlockMs at once when the last frame of it is captured, every packet of it
  // telling that it came in last (a gap starts with a block); LateBlocks from LateBlock come
  // LateBlockMs late.
  double BlockMs = 0;
  int LateBlock = -1, LateBlocks = 1;
  double LateBlockMs = 0;
  double ReadOnMs = 700;  // how long after kOff packets are still read
};

// When packet k was really captured.
double Truth(const TCase& c, int k) { return kT0 + 10.0 * k + (c.GapAt >= 0 && k >= c.GapAt ? c.GapMs : 0); }

// When packet k tells it was captured.
double Told(const TCase& c, int k) {
  if (c.BlockMs > 0) {
    const int per = int(c.BlockMs / 10), block = k / per;
    const double delivered = Truth(c, block * per + per - 1) + 10.0 + (block >= c.LateBlock && block < c.LateBlock + c.LateBlocks ? c.LateBlockMs : 0);
    return delivered - 10.0;
  }
  double told = Truth(c, k);
  if (k >= c.LateFrom && k < c.LateTo) told += c.LateMs * double(c.LateTo - k) / double(c.LateTo - c.LateFrom);
  return told;
}

}  // namespace

TEST(AudioPlacing, TheRecordingHoldsTheSwitchedOnTimeWithEveryFrameInItsPlace) {
  const TCase cases[] = {
      {"in time"},
      {"a backlog that tells late at first", -1, 0, 150, 170, 300},
      {"a gap in the middle", 150, 400},
      {"a gap that runs past the stop", 270, 400},
      {"a gap that runs past the start", 80, 400},
      {"a gap across the start with audio late after it", 95, 250, 95, 110, 120},
      {"ended while on, a backlog read after the end", -1, 0, 285, 310, 300, true},
      {"ended while on in a gap that runs past the end", 270, 400, -1, -1, 0, true},
      {.Name = "two seconds at once, the first before the start", .BlockMs = 2000, .ReadOnMs = 1000},
      {.Name = "two seconds at once, from the start", .GapAt = 0, .GapMs = 1000, .BlockMs = 2000, .ReadOnMs = 1000},
      {.Name = "two seconds at once, one delivery late",
       .BlockMs = 2000, .LateBlock = 1, .LateBlockMs = 150, .ReadOnMs = 2000},
      {.Name = "two seconds at once, four deliveries a little late",
       .BlockMs = 2000, .LateBlock = 1, .LateBlocks = 4, .LateBlockMs = 70, .ReadOnMs = 8000},
      {.Name = "a second at once, with a gap", .GapAt = 100, .GapMs = 600, .BlockMs = 1000, .ReadOnMs = 3000},
      {.Name = "two seconds at once, ended while on", .EndedWhileOn = true, .BlockMs = 2000, .ReadOnMs = 1000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCircleBufferThread ring(4 << 20);
    TMFAudioRecorderThread thread(1, int(kRate), &ring, nullptr, QString(), false);
    thread.OpenForTests(kRate, 2, kT0, c.BlockMs > 0 ? c.BlockMs : 10);
    thread.SwitchAtForTests(true, kOn);
    if (c.EndedWhileOn)
      thread.EndAtForTests(kOff);
    else
      thread.SwitchAtForTests(false, kOff);
    std::vector<int16_t> packet(size_t(kPacket) * 2);
    int k = 0, readPastAt = -1;
    // (Whole blocks from a source that hands on blocks.)
    const int per = c.BlockMs > 0 ? int(c.BlockMs / 10) : 1;
    for (; Truth(c, k) < kOff + c.ReadOnMs || k % per != 0; ++k) {
      if (readPastAt < 0 && thread.ReadPastForTests(kOff)) readPastAt = k;
      std::fill(packet.begin(), packet.end(), int16_t(k + 1));
      thread.TakePacketForTests(packet.data(), kPacket, Told(c, k));
    }
    thread.EndForTests(int64_t(Truth(c, k)));
    // The thread stops reading once what it read reaches the end (it reads on here to show that
    // nothing after the end is recorded).
    if (c.EndedWhileOn) {
      EXPECT_GE(readPastAt, 0) << "never read up to the end";
    }

    const int bytes = ring.CanReadCount();
    EXPECT_NEAR(bytes / 4, (kOff - kOn) * 44.1, 2);
    std::vector<int16_t> got(size_t(bytes) / 2);
    ASSERT_EQ(ring.Read(got.data(), bytes), bytes);
    // Each frame holds the packet captured at its time, or silence in a gap.
    int wrong = 0, firstWrong = -1;
    for (size_t i = 0; i < got.size() / 2; ++i) {
      const double at = double(kOn) + (double(i) + 0.5) * kFrameMs;
      int want = 0;
      for (int p = 0; p < k; ++p)
        if (at >= Truth(c, p) && at < Truth(c, p) + 10.0) want = p + 1;
      if (got[2 * i] != want && ++wrong == 1) firstWrong = int(i);
    }
    // (A frame or two at a boundary may round the other way.)
    EXPECT_LE(wrong, 4) << "first at frame " << firstWrong << " (" << double(firstWrong) * kFrameMs << " ms)";
    EXPECT_EQ(thread.LostMs(), 0);
  }
}

// A ring without room for a packet drops it whole: the loss is counted and shows in the status.
TEST(AudioPlacing, WhatARingHasNoRoomForIsCounted) {
  TCircleBufferThread ring(kRate * 4);  // one second
  TMFAudioRecorderThread thread(1, int(kRate), &ring, nullptr, QString(), false);
  thread.OpenForTests(kRate, 2, kT0);
  thread.SwitchAtForTests(true, int64_t(kT0));
  std::vector<int16_t> packet(size_t(kPacket) * 2, 1000);
  for (int k = 0; k < 250; ++k) thread.TakePacketForTests(packet.data(), kPacket, kT0 + 10.0 * k);
  thread.EndForTests(int64_t(kT0) + 2500);
  EXPECT_EQ(ring.CanReadCount(), int(kRate) * 4);
  EXPECT_EQ(thread.LostMs(), 1500);
  EXPECT_TRUE(thread.GetStatus().endsWith(QStringLiteral(" lost 1500 ms"))) << thread.GetStatus().toStdString();
}
