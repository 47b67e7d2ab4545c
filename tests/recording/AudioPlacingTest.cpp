// Where the capture thread puts each packet of a source in time, fed packets directly: the recording
// holds exactly the switched-on time, every frame at the moment it was captured, and silence where the
// source gave nothing, whenever the packets reach the thread and whatever times they tell.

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
};

// When packet k was really captured.
double Truth(const TCase& c, int k) { return kT0 + 10.0 * k + (c.GapAt >= 0 && k >= c.GapAt ? c.GapMs : 0); }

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
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCircleBufferThread ring(4 << 20);
    TMFAudioRecorderThread thread(1, int(kRate), &ring, nullptr, QString(), false);
    thread.OpenForTests(kRate, 2, kT0);
    thread.SwitchAtForTests(true, kOn);
    if (c.EndedWhileOn)
      thread.EndAtForTests(kOff);
    else
      thread.SwitchAtForTests(false, kOff);
    std::vector<int16_t> packet(size_t(kPacket) * 2);
    int k = 0, readPastAt = -1;
    for (; Truth(c, k) < kOff + 700; ++k) {
      if (readPastAt < 0 && thread.ReadPastForTests(kOff)) readPastAt = k;
      std::fill(packet.begin(), packet.end(), int16_t(k + 1));
      double told = Truth(c, k);
      if (k >= c.LateFrom && k < c.LateTo) told += c.LateMs * double(c.LateTo - k) / double(c.LateTo - c.LateFrom);
      thread.TakePacketForTests(packet.data(), kPacket, told);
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
  }
}
