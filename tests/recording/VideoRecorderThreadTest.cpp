#include <gif_lib.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <mutex>

#include "media/UMFEncoderH264.h"
#include "platform/audio/AudioMessage.h"
#include "recording/UCircleBuffer.h"
#include "recording/UCursorRecorder.h"
#include "recording/UKEncoderThread.h"
#include "recording/UKVideoRecorderThread.h"
#include "tests/recording/ClickRingOptions.h"
#include "tests/platform/media/MediaReadBack.h"
#include "tests/support/DrivenClock.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kW = 160, kH = 120;
constexpr int64_t kStart = 50000;  // the clock when the recording starts

// What the thread handed its encoder, as it happened.
struct TEncoderLog {
  struct TFrame {
    int64_t Time = 0;   // the sample's time
    int64_t Clock = 0;  // the recording time when it was added
    bool Written = false;
    bool Red = false;  // a click ring shows in it
  };
  mutable std::mutex M;
  std::vector<TFrame> Frames;
  int Repeats = 0;  // frames that repeat the last picture without a new one
  std::vector<int16_t> ChunkFirstSamples;
  std::vector<int64_t> ChunkClocks;

  size_t FrameCount() const {
    std::lock_guard<std::mutex> lock(M);
    return Frames.size();
  }
  bool HasFrameAt(int64_t AClock) const {
    std::lock_guard<std::mutex> lock(M);
    for (const TFrame& f : Frames)
      if (f.Clock == AClock) return true;
    return false;
  }
  size_t ChunkCount() const {
    std::lock_guard<std::mutex> lock(M);
    return ChunkFirstSamples.size();
  }
};

class TLoggingEncoder final : public TMFEncoderH264Ex {
public:
  // 4:2:0 input, as the recorder's own encoder takes it.
  explicit TLoggingEncoder(TEncoderLog& ALog) : FLog(ALog) { PlanarInput = true; }
  HRESULT AddVideoFrame(const uint8_t* P) override {
    TEncoderLog::TFrame f;
    f.Time = SampleVideoStartMS();
    f.Clock = MonotonicMs() - kStart;
    f.Written = P != nullptr;
    if (P)
      for (int i = 0; i < kW * kH && !f.Red; ++i) f.Red = P[i * 4 + 2] > 60;
    {
      std::lock_guard<std::mutex> lock(FLog.M);
      FLog.Frames.push_back(f);
    }
    return TMFEncoderH264Ex::AddVideoFrame(P);
  }
  // The screen with a part of the output drawn over it: red where either shows red.
  HRESULT AddVideoFrameParts(const uint8_t* ABase, const uint8_t* APart, int AX, int AY, int AW, int AH) override {
    TEncoderLog::TFrame f;
    f.Time = SampleVideoStartMS();
    f.Clock = MonotonicMs() - kStart;
    f.Written = true;
    for (int y = 0; y < kH && !f.Red; ++y)
      for (int x = 0; x < kW && !f.Red; ++x) {
        const bool inPart = x >= AX && x < AX + AW && y >= AY && y < AY + AH;
        f.Red = (inPart ? APart : ABase)[(y * kW + x) * 4 + 2] > 60;
      }
    {
      std::lock_guard<std::mutex> lock(FLog.M);
      FLog.Frames.push_back(f);
    }
    return TMFEncoderH264Ex::AddVideoFrameParts(ABase, APart, AX, AY, AW, AH);
  }
  // The picture of the last frame written, again.
  HRESULT RepeatVideoFrame() override {
    TEncoderLog::TFrame f;
    f.Time = SampleVideoStartMS();
    f.Clock = MonotonicMs() - kStart;
    f.Written = true;
    {
      std::lock_guard<std::mutex> lock(FLog.M);
      for (auto i = FLog.Frames.rbegin(); i != FLog.Frames.rend(); ++i)
        if (i->Written) {
          f.Red = i->Red;
          break;
        }
      ++FLog.Repeats;
      FLog.Frames.push_back(f);
    }
    return TMFEncoderH264Ex::RepeatVideoFrame();
  }
  HRESULT AddAudioFrame(const uint8_t* P) override {
    {
      std::lock_guard<std::mutex> lock(FLog.M);
      FLog.ChunkFirstSamples.push_back(P ? *reinterpret_cast<const int16_t*>(P) : 0);
      FLog.ChunkClocks.push_back(MonotonicMs() - kStart);
    }
    return TMFEncoderH264Ex::AddAudioFrame(P);
  }

private:
  TEncoderLog& FLog;
};

// The recorder with its H.264 encoder watched.
class TWatchedRecorder final : public TKVideoRecorderThread {
public:
  using TKVideoRecorderThread::TKVideoRecorderThread;
  ~TWatchedRecorder() override { TerminateAndWait(); }
  TEncoderLog Log;
  std::atomic<TKEncoderThread*> Gif{nullptr};

protected:
  std::unique_ptr<TMFEncoder> CreateEncoder(int32_t AFormat) override {
    if (AFormat == 1) return std::make_unique<TLoggingEncoder>(Log);
    return TKVideoRecorderThread::CreateEncoder(AFormat);
  }
  std::unique_ptr<TKEncoderThread> CreateGifThread() override {
    std::unique_ptr<TKEncoderThread> gif = TKVideoRecorderThread::CreateGifThread();
    Gif = gif.get();
    return gif;
  }
};

// A pointer that stands still at (80, 60) and never waits for input.
class TStillPointer final : public IPointerSource {
public:
  bool Open() override { return true; }
  void Close() override {}
  bool QueryPointer(int& AX, int& AY) override {
    AX = 80;
    AY = 60;
    return true;
  }
  uint64_t CursorSerial() override { return 0; }
  bool CursorImage(TPointerImage&) override { return false; }
  bool WaitInput(int, std::vector<uint32_t>&) override { return true; }
  void Wake() override {}
  bool HasButtons() const override { return true; }
  bool HasShapes() const override { return false; }
  bool Lost() const override { return false; }
};

TKVideoRecorderOptions Options(const QString& AFile, int AFormat, int AMode) {
  TKVideoRecorderOptions o;
  o.RecordScreen = true;
  o.ScreenWidth = kW;
  o.ScreenHeight = kH;
  o.OutputFileName = AFile;
  o.OutputFormat = AFormat;
  o.OutputFramePS = 30;
  o.OutputFrameMode = AMode;
  o.OutputVideoQuality = 70;
  o.OutputFrameGIF = 10;
  SetClickRing(o);
  return o;
}

std::vector<uint8_t> Grey(int w = kW, int h = kH) { return std::vector<uint8_t>(size_t(w) * h * 4, 40); }

// AChunks chunks (one frame of audio at 30 frames per second each) of one constant sample.
void FeedRing(TCircleBufferThread& ARing, int16_t AValue, int AChunks = 1) {
  const int chunk = AudioChunkBytes(30);
  std::vector<int16_t> data(size_t(chunk) / 2, AValue);
  for (int i = 0; i < AChunks; ++i) ASSERT_EQ(ARing.Write(data.data(), chunk), chunk);
}

// The first clock reading after AMs at which the next frame of 30 per second is due: the frames lie
// at k × 33.33 ms, and the loop adds one only once its time has come.
int64_t NextFrameClock(int64_t AMs) {
  const int64_t k = AMs * 3 / 100 + 1;
  return (k * 100 + 2) / 3;
}

// Moves the clock to kStart + AMs and waits until the pass of the loop that this causes has ended:
// its frame is written and the loop waits for the next one (status 12).
void StepTo(TDrivenClock& AClock, TWatchedRecorder& AThread, int64_t AMs) {
  AClock.Set(kStart + AMs);
  ASSERT_TRUE(WaitUntil([&] { return AThread.Log.HasFrameAt(AMs) && AThread.Status() == 12; })) << AMs;
}

}  // namespace

TEST(VideoRecorderThreadTest, AudioMixClampsAndChunks) {
  EXPECT_EQ(AudioChunkBytes(30), 5880);
  EXPECT_EQ(AudioChunkBytes(0), 44100 * 4);
  const int16_t mic[] = {30000, -20000, 100, -32768, 0};
  const int16_t sc[] = {10000, -20000, 200, 0, 0};
  const int16_t want[] = {32700, -32700, 300, -32700, 0};
  int16_t out[5];
  MixAudioChunk(mic, sc, out, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], want[i]) << i;
}

// A steady run with a stall the loop can catch up with, a long stall and a later short one, and a
// click at 1,020 ms: every composed frame shows the ring exactly when its own time says so. A frame is
// added once its time has come, never ahead of the clock (which would stretch the picture against the
// sound), so a stall misses frames once it is longer than one frame period.
TEST(VideoRecorderThreadTest, FrameRateRuleWithADrivenClock) {
  for (const int mode : {1, 0}) {
    SCOPED_TRACE(mode == 1 ? "constant" : "variable");
    QTemporaryDir dir;
    TDrivenClock clock(kStart);
    TCursorRecorderThread cursor({0, 0}, QString(), 30, 0, std::make_unique<TStillPointer>());
    cursor.StartRecording();
    cursor.ReceiveCursorInput(1);  // left down, the first sample: time 0
    cursor.SetStartTime(kStart - 1020);
    cursor.ReceiveCursorInput(2);  // left up: the click, at 1,020
    TWatchedRecorder thread(Options(dir.filePath(QStringLiteral("out")), 1, mode), nullptr);
    thread.SetCursorRecorderThread(&cursor);
    thread.SetStartTime(kStart);
    const std::vector<uint8_t> grey = Grey();
    thread.SetScreenData(grey.data());
    thread.StartRecording();
    thread.Start();
    ASSERT_TRUE(WaitUntil([&] { return thread.Log.HasFrameAt(0) && thread.Status() == 12; }));
    int64_t t = 0;
    std::vector<int64_t> stalls;  // the times the stalls end
    auto steady = [&](int64_t AUntil) {
      while (NextFrameClock(t) <= AUntil) StepTo(clock, thread, t = NextFrameClock(t));
    };
    auto stall = [&](int64_t ALength) {
      StepTo(clock, thread, t += 33 + ALength);
      stalls.push_back(t);
    };
    steady(930);
    stall(100);  // missed frames around the click, less than 100 ms behind
    steady(1400);
    stall(250);  // behind from now on
    steady(1700);
    stall(100);
    steady(1800);
    thread.SetCursorRecorderThread(nullptr);
    thread.TerminateAndWait();

    const std::vector<TEncoderLog::TFrame> frames = thread.Log.Frames;
    ASSERT_GT(frames.size(), 50u);
    int composedMissed = 0, skippedBeforeBehind = 0, skippedAfterBehind = 0, skippedLast = 0, shown = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      const TEncoderLog::TFrame& f = frames[i];
      SCOPED_TRACE(testing::Message() << "frame at " << f.Time << " added at " << f.Clock);
      if (i > 0) {
        EXPECT_NEAR(double(f.Time - frames[i - 1].Time), 33.3, 1);
      }
      const bool missed = f.Time + 33 < f.Clock;
      if (f.Written) {
        const int64_t d = f.Time - 1020;
        if (d < 0 || d > 300) {
          EXPECT_FALSE(f.Red);
        } else if (d >= 10 && d <= 280) {
          EXPECT_TRUE(f.Red);
        }
        shown += f.Red;
        composedMissed += missed;
      } else {
        EXPECT_TRUE(missed);
        (f.Clock < stalls[1] ? skippedBeforeBehind : skippedAfterBehind)++;
        skippedLast += f.Clock == stalls[2];
      }
    }
    EXPECT_GT(shown, 5);
    if (mode == 1) {
      // Constant: the first stall composes its frames; from the long stall on, missed frames are skipped.
      EXPECT_GE(composedMissed, 1);
      EXPECT_EQ(skippedBeforeBehind, 0);
      EXPECT_GE(skippedAfterBehind, 7);
    } else {
      EXPECT_EQ(composedMissed, 0);
      EXPECT_GE(skippedBeforeBehind, 1);
    }
    EXPECT_GE(skippedLast, 1);  // also when it has kept up since
    // The still screen and pointer are encoded again from the last picture, not composed anew.
    EXPECT_GT(thread.Log.Repeats, 20);
    // terminated while recording, finished, all cleaned up, no failure
    EXPECT_EQ(thread.GetStatus(), QStringLiteral("111117"));
    // The ring's frames over the unchanged screen convert only its parts again: once it has gone,
    // nothing of it is left in the pictures, and it showed while it lived.
    int redPictures = 0;
    for (const TDecodedFrame& f : DecodeVideo(dir.filePath(QStringLiteral("out.mp4")))) {
      int red = 0;
      for (size_t i = 0; i + 3 < f.BGRA.size(); i += 4) red += f.BGRA[i + 2] > 100;
      redPictures += red > 0;
      if (f.PtsMs > 1020 + 340) {
        EXPECT_EQ(red, 0) << "picture at " << f.PtsMs;
      }
    }
    EXPECT_GT(redPictures, 5);
  }
}

// Half a second, a pause of ten seconds, half a second more, with microphone and system sound: the
// file has the picture's size, every frame, and sound as long as the picture, mixed with the clamp.
TEST(VideoRecorderThreadTest, WritesAnMp4WithMixedSound) {
  QTemporaryDir dir;
  TDrivenClock clock(kStart);
  TKVideoRecorderOptions o = Options(dir.filePath(QStringLiteral("direct")), 1, 1);
  o.RecordMic = o.RecordSC = true;
  o.OutputAudioBitrate = 3;
  std::vector<intptr_t> sizes;
  TAudioMessageWindow window([&](const TAudioMessage& AMessage) {
    if (AMessage.Msg == WM_VIDEO_SIZE) sizes.push_back(AMessage.WParam);
  });
  TWatchedRecorder thread(o, &window);
  ASSERT_NE(thread.MicBuffer(), nullptr);
  ASSERT_NE(thread.SCBuffer(), nullptr);
  thread.SetStartTime(kStart);
  const std::vector<uint8_t> grey = Grey();
  thread.SetScreenData(grey.data());
  auto feed = [&] {
    FeedRing(*thread.MicBuffer(), 30000);
    FeedRing(*thread.SCBuffer(), 10000);
  };
  feed();
  thread.StartRecording();
  thread.Start();
  ASSERT_TRUE(WaitUntil([&] { return thread.Log.HasFrameAt(0) && thread.Status() == 12; }));
  int64_t t = 0;
  while (NextFrameClock(t) <= 500) {
    feed();
    StepTo(clock, thread, t = NextFrameClock(t));
  }
  thread.StopRecording();
  clock.Advance(10000);
  thread.SetTotalPause(10000);
  thread.StartRecording();
  while (NextFrameClock(t) <= 1000) {
    feed();
    t = NextFrameClock(t);
    StepTo(clock, thread, t + 10000);
  }
  thread.TerminateAndWait();

  // The size reached the owner every half second of recording, in kilobytes.
  ASSERT_TRUE(WaitUntil([&] {
    QCoreApplication::processEvents();
    return sizes.size() >= 1;
  }));
  EXPECT_LE(sizes.size(), 3u);
  EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
  // The pause left no gap: every frame was composed in its turn.
  for (const TEncoderLog::TFrame& f : thread.Log.Frames) EXPECT_TRUE(f.Written) << f.Time;
  const std::vector<int16_t> firsts = thread.Log.ChunkFirstSamples;
  // Mixed with the clamp, then at most the silence that makes the sound as long as the picture.
  const auto silence = std::find(firsts.begin(), firsts.end(), int16_t(0));
  EXPECT_GE(silence - firsts.begin(), 28);
  EXPECT_EQ(std::count(firsts.begin(), silence, int16_t(32700)), silence - firsts.begin());
  EXPECT_EQ(std::count(silence, firsts.end(), int16_t(0)), firsts.end() - silence);
  const QString file = dir.filePath(QStringLiteral("direct.mp4"));
  const TProbe probe = ProbeMedia(file);
  ASSERT_TRUE(probe.Ok);
  const TProbedStream* video = probe.Video();
  const TProbedStream* audio = probe.Audio();
  ASSERT_NE(video, nullptr);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(video->Width, kW);
  EXPECT_EQ(video->Height, kH);
  // The still picture is encoded again only every 100 ms or so; each packet is a frame of the log,
  // and the stream lasts as long as all of them.
  EXPECT_LT(video->Packets, int64_t(thread.Log.Frames.size()) / 2);
  for (size_t i = 0; i < video->PtsMs.size(); ++i) {
    const int64_t pts = video->PtsMs[i];
    EXPECT_TRUE(std::any_of(thread.Log.Frames.begin(), thread.Log.Frames.end(), [&](const TEncoderLog::TFrame& f) {
      return std::abs(f.Time - pts) <= 1;
    })) << pts;
    if (i > 0) {
      EXPECT_LE(pts - video->PtsMs[i - 1], 101) << pts;
    }
  }
  EXPECT_NEAR(video->DurationS, thread.Log.Frames.size() / 30.0, 0.034);
  EXPECT_NEAR(audio->DurationS, video->DurationS, 1.0 / 30);
  EXPECT_EQ(audio->SampleRate, 44100);
}

// A microphone that gives nothing does not silence the system sound: after a while it counts as
// silence, and neither ring fills up. When it comes back, its recorder first puts in the silence of
// the time it gave nothing for: what the loop already went on with is dropped, and the microphone's
// sound is mixed in its own time, not as late as the loop waited.
TEST(VideoRecorderThreadTest, AStalledSourceCountsAsSilence) {
  QTemporaryDir dir;
  TDrivenClock clock(kStart);
  TKVideoRecorderOptions o = Options(dir.filePath(QStringLiteral("stall")), 1, 0);
  o.RecordMic = o.RecordSC = true;
  TWatchedRecorder thread(o, nullptr);
  thread.SetStartTime(kStart);
  const std::vector<uint8_t> grey = Grey();
  thread.SetScreenData(grey.data());
  thread.StartRecording();
  thread.Start();
  ASSERT_TRUE(WaitUntil([&] { return thread.Log.HasFrameAt(0) && thread.Status() == 12; }));
  int64_t t = 0;
  bool back = false;
  while (NextFrameClock(t) <= 1000) {
    FeedRing(*thread.SCBuffer(), 10000);
    // the microphone gives nothing for 600 ms (18 chunks), then comes back: mixed again
    if (t >= 600 && !back) {
      FeedRing(*thread.MicBuffer(), 0, 18);
      back = true;
    }
    if (back) FeedRing(*thread.MicBuffer(), 20000);
    StepTo(clock, thread, t = NextFrameClock(t));
  }
  thread.TerminateAndWait();

  const std::vector<int16_t> firsts = thread.Log.ChunkFirstSamples;
  const std::vector<int64_t> clocks = thread.Log.ChunkClocks;
  ASSERT_GE(firsts.size(), 25u);
  for (size_t i = 0; i < clocks.size(); ++i) {
    SCOPED_TRACE(clocks[i]);
    // nothing while the microphone may still come, then the system sound alone or both mixed
    EXPECT_GT(clocks[i], kStalledAudioMs);
    EXPECT_TRUE(firsts[i] == 10000 || firsts[i] == 30000 || firsts[i] == 0) << firsts[i];
  }
  EXPECT_EQ(firsts.front(), 10000);
  const auto mixed = std::find(firsts.begin(), firsts.end(), 30000);
  ASSERT_NE(mixed, firsts.end());
  // The first chunk of the microphone's comeback is the one of its moment (within a chunk).
  EXPECT_NEAR(double(mixed - firsts.begin()), 18.0, 1.0);
  EXPECT_LT(thread.SCBuffer()->CanReadCount(), AudioChunkBytes(30) * 10);
  const TProbe probe = ProbeMedia(dir.filePath(QStringLiteral("stall.mp4")));
  ASSERT_TRUE(probe.Ok);
  ASSERT_NE(probe.Audio(), nullptr);
  EXPECT_NEAR(probe.Audio()->DurationS, probe.Video()->DurationS, 1.0 / 30);
}

// What a recording writes when little happens, by output format.
TEST(VideoRecorderThreadTest, OutputsAndTheirEdges) {
  QTemporaryDir dir;
  TDrivenClock clock(kStart);
  {
    SCOPED_TRACE("stopped before any frame: one black frame");
    const QString name = dir.filePath(QStringLiteral("early"));
    TWatchedRecorder thread(Options(name, 1, 1), nullptr);
    thread.Start();
    ASSERT_TRUE(WaitUntil([&] { return thread.Status() == 3; }));
    thread.TerminateAndWait();
    int w = 0, h = 0;
    const std::vector<TDecodedFrame> frames = DecodeVideo(name + QStringLiteral(".mp4"), &w, &h);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_LT(frames[0].BGRA[size_t(kW * 60 + 80) * 4 + 1], 20);
  }
  {
    SCOPED_TRACE("no first frame within a second");
    const QString name = dir.filePath(QStringLiteral("late"));
    TWatchedRecorder thread(Options(name, 1, 1), nullptr);
    thread.SetStartTime(kStart);
    thread.StartRecording();
    thread.Start();
    ASSERT_TRUE(WaitUntil([&] { return thread.Status() == 4; }));
    // The clock runs on until the wait gives up on the screen.
    ASSERT_TRUE(WaitUntil([&] {
      clock.Advance(20);
      return thread.Log.FrameCount() >= 1;
    }));
    EXPECT_GE(clock.NowMs(), kStart + 1000);
    thread.TerminateAndWait();
    clock.Set(kStart);
  }
  struct Case {
    const char* Name;
    int Format;
    bool Screen, Mic;
    const char* Ext;  // nullptr: no file
    const char* Status;
  };
  const Case cases[] = {
      {"hardware H.264 where there is none", 2, true, false, ".mp4", nullptr},
      {"hardware HEVC where there is none", 4, true, false, ".mp4", nullptr},
      {"a format that writes nothing", 7, true, false, nullptr, "80070057_1"},
      {"no format", 0, true, true, nullptr, "80070057_1"},
      {"GIF without a picture: the sound alone", 6, false, true, ".m4a", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir out;
    const QString name = out.filePath(QStringLiteral("rec"));
    TKVideoRecorderOptions o = Options(name, c.Format, 1);
    o.RecordScreen = c.Screen;
    o.RecordMic = c.Mic;
    TKVideoRecorderThread thread(o, nullptr);
    thread.SetStartTime(kStart);
    const std::vector<uint8_t> grey = Grey();
    thread.SetScreenData(grey.data());
    if (thread.MicBuffer()) FeedRing(*thread.MicBuffer(), 1000, 15);
    thread.StartRecording();
    thread.Start();
    ASSERT_TRUE(WaitUntil([&] { return thread.Status() >= 12 || (thread.Status() == 3 && !c.Ext); }));
    thread.TerminateAndWait();
    clock.Set(kStart);
    const QDir folder(out.path());
    if (c.Ext) {
      const QFileInfo file(name + QString::fromLatin1(c.Ext));
      EXPECT_TRUE(file.exists());
      const TProbe probe = ProbeMedia(file.filePath());
      EXPECT_TRUE(probe.Ok);
      EXPECT_EQ(probe.Video() != nullptr, c.Screen);
      EXPECT_EQ(probe.Audio() != nullptr, c.Mic);
    } else {
      EXPECT_TRUE(folder.entryList(QDir::Files).isEmpty());
    }
    if (c.Status) {
      EXPECT_TRUE(thread.GetStatus().endsWith(QString::fromLatin1(c.Status))) << thread.GetStatus().toStdString();
    }
  }
}

// Ten frames a second through the GIF encoding thread: one frame for each 100 ms of the clock.
TEST(VideoRecorderThreadTest, GifAtTenFramesASecond) {
  QTemporaryDir dir;
  TDrivenClock clock(kStart);
  const QString name = dir.filePath(QStringLiteral("anim"));
  TWatchedRecorder thread(Options(name, 6, 1), nullptr);
  thread.SetStartTime(kStart);
  std::vector<uint8_t> frame = Grey();
  thread.SetScreenData(frame.data());
  thread.StartRecording();
  thread.Start();
  ASSERT_TRUE(WaitUntil([&] { return thread.Gif.load() && thread.Gif.load()->Received() == 1; }));
  for (int i = 1; i <= 9; ++i) {
    std::fill(frame.begin(), frame.end(), uint8_t(40 + 20 * i));
    thread.SetScreenData(frame.data());
    clock.Set(kStart + 100 * i);
    ASSERT_TRUE(WaitUntil([&] { return thread.Gif.load()->Received() == i + 1; })) << i;
  }
  thread.TerminateAndWait();
  int error = 0;
  GifFileType* g = DGifOpenFileName((name + QStringLiteral(".gif")).toUtf8().constData(), &error);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(DGifSlurp(g), GIF_OK);
  EXPECT_EQ(g->SWidth, kW);
  EXPECT_EQ(g->SHeight, kH);
  // Every frame differs from the one before: none is merged away.
  EXPECT_EQ(g->ImageCount, 10);
  for (int i = 0; i + 1 < g->ImageCount; ++i) {
    GraphicsControlBlock gcb{};
    DGifSavedExtensionToGCB(g, i, &gcb);
    EXPECT_EQ(gcb.DelayTime, 10) << i;
  }
  DGifCloseFile(g, &error);
}
