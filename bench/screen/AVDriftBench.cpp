// A/V drift of a recording: a click (10 ms of 1 kHz) plays once a second into the default sink of the
// sound server and a window flashes white at the moment the server says that click is heard (so a
// starved sound stream moves the flash with it). The recorder takes the window and the system sound
// as a project recording does (".qvf" and "sound.m4a") and, at the same time, as a direct recording
// does (one MP4 from the live compositing thread); FFmpeg records the same window and the sink's
// monitor into an MP4 in the same run as reference. For each recording the offset click − flash is
// measured at every second; the drift is the slope of the least-squares line through those offsets
// (fitted again without the few far from it), scaled to one hour, shown with its standard error. Each click comes at another point of a frame
// period (a step of 97 samples, modulo 1470), so that the flashes do not all fall the same way
// between two captured frames and the frames' rounding averages out along the line.
//
// Usage: bench_avdrift [seconds (default 600)]   (needs $DISPLAY and a sound server, as in
// scripts/test-services)

#include <pulse/simple.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "codec/UVideoReaderQVC.h"
#include "media/UAudioReader.h"
#include "media/UVideoReaderMP4.h"
#include "platform/SystemInfo.h"
#include "recording/UKVideoRecorder.h"
#include "recording/UKVideoRecorderOptions.h"
#include "recording/UMFAudioRecorder.h"
#include "recording/UMFScreenRecorder.h"

// Xlib comes last: it defines short macros.
#include <X11/Xlib.h>

namespace {

constexpr int kRate = 44100;
constexpr int kX = 100, kY = 100, kSize = 64;

int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void SleepUntilNs(int64_t ANs) {
  timespec t{time_t(ANs / 1000000000), long(ANs % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
  }
}

// The moments (monotonic ns) at which the clicks are heard, from the click thread to the flasher.
struct TClickTimes {
  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<int64_t> Times;
  bool Ended = false;

  void Push(int64_t ANs) {
    {
      std::lock_guard<std::mutex> l(Lock);
      Times.push_back(ANs);
    }
    Changed.notify_one();
  }
  void End() {
    {
      std::lock_guard<std::mutex> l(Lock);
      Ended = true;
    }
    Changed.notify_one();
  }
  // The next moment; false once ended.
  bool Pop(int64_t& ANs) {
    std::unique_lock<std::mutex> l(Lock);
    Changed.wait(l, [this] { return Ended || !Times.empty(); });
    if (Times.empty()) return false;
    ANs = Times.front();
    Times.pop_front();
    return true;
  }
};

// Flashes the window for 200 ms at every moment the click thread gives. The late flashes (the
// flasher woke after the moment) are counted.
void Flash(TClickTimes& AClicks, int& ALate) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = BlackPixel(d, DefaultScreen(d));
  const Window w = XCreateWindow(d, DefaultRootWindow(d), kX, kY, kSize, kSize, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  const GC gc = XCreateGC(d, w, 0, nullptr);
  XMapRaised(d, w);
  XSync(d, False);
  for (int64_t at = 0; AClicks.Pop(at);) {
    if (NowNs() > at + 5000000) ++ALate;
    SleepUntilNs(at);
    XSetForeground(d, gc, WhitePixel(d, DefaultScreen(d)));
    XFillRectangle(d, w, gc, 0, 0, kSize, kSize);
    XSync(d, False);
    SleepUntilNs(at + 200000000);
    XSetForeground(d, gc, BlackPixel(d, DefaultScreen(d)));
    XFillRectangle(d, w, gc, 0, 0, kSize, kSize);
    XSync(d, False);
  }
  XFreeGC(d, gc);
  XDestroyWindow(d, w);
  XCloseDisplay(d);
}

// Plays one click at the start of every second of a continuous stream from AStartNs on, and tells
// the flasher when the server will play each click: the latency after the write of the tenth that
// starts with the click, less that tenth.
void Click(int64_t AStartNs, const std::atomic<bool>& AStop, TClickTimes& AClicks) {
  pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
  pa_buffer_attr attr{};
  attr.maxlength = uint32_t(-1);
  // Half a second ahead: the flasher needs the moment before it comes.
  attr.tlength = kRate / 2 * 4;
  attr.prebuf = uint32_t(-1);
  attr.minreq = uint32_t(-1);
  attr.fragsize = uint32_t(-1);
  int error = 0;
  pa_simple* s =
      pa_simple_new(nullptr, "bench_avdrift", PA_STREAM_PLAYBACK, nullptr, "click", &spec, nullptr, &attr, &error);
  if (!s) {
    AClicks.End();
    return;
  }
  std::vector<int16_t> second(size_t(kRate) * 2, 0);
  SleepUntilNs(AStartNs);
  for (int64_t k = 0; !AStop.load(); ++k) {
    // This second's click starts that many samples into it (at most 1470, a frame at 30 fps).
    const int shift = int(k * 97 % 1470);
    std::fill(second.begin(), second.end(), int16_t(0));
    for (int i = 0; i < kRate / 100; ++i)
      second[size_t(shift + i) * 2] = second[size_t(shift + i) * 2 + 1] =
          int16_t(20000 * std::sin(2 * M_PI * 1000.0 * i / kRate));
    for (int part = 0; part < 10 && !AStop.load(); ++part) {
      pa_simple_write(s, second.data() + size_t(part) * (kRate / 10) * 2, size_t(kRate / 10) * 4, &error);
      if (part == 0) {
        const pa_usec_t latency = pa_simple_get_latency(s, &error);
        AClicks.Push(NowNs() + int64_t(latency) * 1000 - 100000000 + int64_t(shift) * 1000000000 / kRate);
      }
    }
  }
  AClicks.End();
  pa_simple_drain(s, &error);
  pa_simple_free(s);
}

// The ms at which the white flashes begin, from the pictures at their times.
template <class TPicture>
std::vector<double> FlashOnsets(const std::vector<int>& ATimes, TPicture APicture) {
  std::vector<double> onsets;
  bool lit = false;
  for (const int t : ATimes) {
    const bool now = APicture(t) > 128;
    if (now && !lit) onsets.push_back(t);
    lit = now;
  }
  return onsets;
}

// The ms at which the clicks begin; ALengthMs gets the length of the sound.
std::vector<double> ClickOnsets(const QString& AFile, double* ALengthMs = nullptr) {
  std::vector<double> onsets;
  TAudioReader reader;
  if (!reader.OpenFile(AFile, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM) || !reader.SetFormat(kRate, 2, 16))
    return onsets;
  std::vector<int16_t> block(size_t(kRate / 10) * 2);
  int64_t frame = 0, quietSince = 0;
  for (uint32_t flags = 0; flags == 0;) {
    reader.LoadData(uint32_t(block.size() / 2), reinterpret_cast<uint8_t*>(block.data()), flags);
    for (size_t i = 0; i < block.size() / 2; ++i, ++frame) {
      if (std::abs(block[i * 2]) > 6000) {
        if (frame - quietSince > kRate / 2) onsets.push_back(frame * 1000.0 / kRate);
        quietSince = frame;
      }
    }
  }
  if (ALengthMs) *ALengthMs = frame * 1000.0 / kRate;
  return onsets;
}

struct TDrift {
  double PictureMs = 0, SoundMs = 0;
  int Pairs = 0, Outliers = 0;
  double First = 0, Last = 0, PerHour = 0, ErrorPerHour = 0;
};

// Where the offsets of each recording are written for a look (ORL_BENCH_KEEP), or empty.
QString OffsetsFolder;

// Pairs each flash with the nearest click and fits a line through the offsets over time.
TDrift Drift(const std::vector<double>& AFlashes, const std::vector<double>& AClicks, const char* AName) {
  std::vector<double> at, offsets;
  for (const double f : AFlashes) {
    double best = 1e9;
    for (const double c : AClicks)
      if (std::abs(c - f) < std::abs(best)) best = c - f;
    if (std::abs(best) < 500) {
      at.push_back(f);
      offsets.push_back(best);
    }
  }
  if (!OffsetsFolder.isEmpty())
    if (FILE* f = std::fopen(qPrintable(OffsetsFolder + QStringLiteral("/offsets-%1.txt").arg(QLatin1String(AName))), "w")) {
      for (size_t i = 0; i < offsets.size(); ++i) std::fprintf(f, "%.1f %.2f\n", at[i], offsets[i]);
      std::fclose(f);
    }
  TDrift r;
  r.Pairs = int(offsets.size());
  if (offsets.size() < 20) return r;
  // A flash caught a frame late, or paired with the wrong click, is no part of the drift: the line is
  // fitted again without the offsets far from it (beyond three deviations, and at least 20 ms).
  std::vector<bool> used(offsets.size(), true);
  double slope = 0, mt = 0, mo = 0, stt = 0, deviation = 0;
  for (int round = 0; round < 3; ++round) {
    size_t n = 0;
    mt = mo = 0;
    for (size_t i = 0; i < offsets.size(); ++i)
      if (used[i]) {
        mt += at[i];
        mo += offsets[i];
        ++n;
      }
    mt /= double(n);
    mo /= double(n);
    stt = 0;
    double sto = 0;
    for (size_t i = 0; i < offsets.size(); ++i)
      if (used[i]) {
        stt += (at[i] - mt) * (at[i] - mt);
        sto += (at[i] - mt) * (offsets[i] - mo);
      }
    slope = sto / stt;  // ms per ms
    std::vector<double> residuals;
    double squares = 0;
    for (size_t i = 0; i < offsets.size(); ++i)
      if (used[i]) {
        const double e = offsets[i] - (mo + slope * (at[i] - mt));
        residuals.push_back(std::abs(e));
        squares += e * e;
      }
    deviation = std::sqrt(squares / double(n - 2));
    if (round == 2) break;
    std::nth_element(residuals.begin(), residuals.begin() + residuals.size() / 2, residuals.end());
    const double limit = std::max(20.0, 3 * 1.4826 * residuals[residuals.size() / 2]);
    for (size_t i = 0; i < offsets.size(); ++i)
      used[i] = std::abs(offsets[i] - (mo + slope * (at[i] - mt))) <= limit;
  }
  r.Outliers = int(std::count(used.begin(), used.end(), false));
  r.First = mo + slope * (at.front() - mt);
  r.Last = mo + slope * (at.back() - mt);
  r.PerHour = slope * 3600000.0;
  r.ErrorPerHour = deviation / std::sqrt(stt) * 3600000.0;
  return r;
}

void Print(const char* AName, const TDrift& ADrift) {
  std::printf("  %-28s picture %8.0f ms, sound %8.0f ms; %4d pairs, offset click-flash %+7.1f ms at the start, "
              "%+7.1f ms at the end (%d left out): drift %+7.1f ± %.1f ms/h\n",
              AName, ADrift.PictureMs, ADrift.SoundMs, ADrift.Pairs, ADrift.First, ADrift.Last, ADrift.Outliers,
              ADrift.PerHour, ADrift.ErrorPerHour);
}


// Flash onsets and drift of an MP4 whose picture and sound both come from the file.
TDrift Mp4Drift(const QString& AFile, const char* AName) {
  TVideoReaderMP4 video;
  video.OpenFile(AFile, 0, MF_SOURCE_READER_FIRST_VIDEO_STREAM);
  if (video.NrFrames() <= 0) return {};
  std::vector<int> times;
  for (int i = 1; i <= video.NrFrames(); ++i) times.push_back(video.Frames()[size_t(i)].BeginTimeMs);
  std::vector<uint8_t> picture(size_t(video.Width()) * video.Height() * 4);
  const auto flashes = FlashOnsets(times, [&](int t) {
    video.GetFrame(MF_SOURCE_READER_FIRST_VIDEO_STREAM, t, picture.data());
    return int(picture[(size_t(video.Height() / 2) * video.Width() + video.Width() / 2) * 4 + 1]);
  });
  double sound = 0;
  const std::vector<double> onsets = ClickOnsets(AFile, &sound);
  TDrift r = Drift(flashes, onsets, AName);
  r.PictureMs = video.DurationMs();
  r.SoundMs = sound;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(25, std::atoi(argv[1])) : 600;
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::fprintf(stderr, "bench_avdrift needs an X display and a sound server (scripts/test-services)\n");
    return 1;
  }
  QTemporaryDir dir;
  // ORL_BENCH_KEEP=1 keeps the recordings, and the offsets over time of each, for a look afterwards.
  if (qEnvironmentVariableIsSet("ORL_BENCH_KEEP")) {
    dir.setAutoRemove(false);
    OffsetsFolder = dir.path();
    std::printf("recordings in %s\n", qPrintable(dir.path()));
  }
  const QString folder = dir.path();
  std::atomic<bool> stop{false};
  TClickTimes clicks;
  int late = 0;
  const int64_t start = NowNs() + 1500000000;  // the first click, once everything runs
  std::thread flasher(Flash, std::ref(clicks), std::ref(late));
  std::thread clicker(Click, start, std::cref(stop), std::ref(clicks));

  // Project mode: the screen into ".qvf", the system sound into "sound.m4a".
  TMFScreenRecorder screen;
  screen.SetParams({kX, kY, kX + kSize, kY + kSize}, folder + QStringLiteral("/screen"), 0, false, 30, 80, 0, nullptr);
  TMFAudioRecorder sound;
  sound.SetParams(0, kRate, 24000, 1000, folder + QStringLiteral("/sound"), true, QString());
  screen.StartRecord();
  sound.Start(false);

  // Direct mode: the screen (mode 255) and the system sound (its ring) into the live thread's MP4.
  TKVideoRecorderOptions options;
  options.RecordScreen = true;
  options.ScreenWidth = kSize;
  options.ScreenHeight = kSize;
  options.RecordSC = true;
  options.OutputFormat = 1;
  options.OutputFramePS = 30;
  options.OutputFrameMode = 1;
  options.OutputVideoQuality = 80;
  options.OutputAudioBitrate = 3;
  options.OutputFileName = folder + QStringLiteral("/direct");
  TKVideoRecorder live;
  live.SetParams(options);
  live.Start(false);
  TMFScreenRecorder directScreen;
  directScreen.SetParams({kX, kY, kX + kSize, kY + kSize}, QString(), 255, false, 30, 80, 0,
                         live.VideoRecorderThread());
  TMFAudioRecorder directSound;
  directSound.SetParams(0, kRate, 24000, 1000, QString(), true, QString());
  directScreen.StartRecord();
  directSound.Start(false);
  directSound.SetVRBuffer(live.GetSCBuffer());

  QProcess ffmpeg;
  ffmpeg.setProgram(QStringLiteral("ffmpeg"));
  ffmpeg.setArguments({QStringLiteral("-hide_banner"),
                       QStringLiteral("-loglevel"),
                       QStringLiteral("error"),
                       QStringLiteral("-nostdin"),
                       QStringLiteral("-f"),
                       QStringLiteral("x11grab"),
                       QStringLiteral("-framerate"),
                       QStringLiteral("30"),
                       QStringLiteral("-video_size"),
                       QStringLiteral("%1x%1").arg(kSize),
                       QStringLiteral("-i"),
                       qEnvironmentVariable("DISPLAY") + QStringLiteral("+%1,%2").arg(kX).arg(kY),
                       QStringLiteral("-f"),
                       QStringLiteral("pulse"),
                       QStringLiteral("-i"),
                       QStringLiteral("@DEFAULT_MONITOR@"),
                       QStringLiteral("-t"),
                       QString::number(seconds + 1),
                       QStringLiteral("-c:v"),
                       QStringLiteral("libx264"),
                       QStringLiteral("-preset"),
                       QStringLiteral("ultrafast"),
                       QStringLiteral("-c:a"),
                       QStringLiteral("aac"),
                       folder + QStringLiteral("/ffmpeg.mp4")});
  ffmpeg.start();
  ffmpeg.waitForStarted();

  // As the recorder panel starts a recording: one start time, then recording on, screen first.
  const int64_t startMs = MonotonicMs();
  screen.SetStartTime(startMs);
  directScreen.SetStartTime(startMs);
  live.SetStartTime(startMs);
  screen.SetRecording(true);
  sound.SetRecording(true);
  directScreen.SetRecording(true);
  live.SetRecording(true);
  directSound.SetRecording(true);
  std::printf("recording %d s ...\n", seconds);
  std::fflush(stdout);
  SleepUntilNs(start + int64_t(seconds) * 1000000000);
  const int64_t endMs = MonotonicMs();
  screen.SetRecording(false);
  screen.SetPauseTime(endMs);
  sound.SetRecording(false);
  directScreen.SetRecording(false);
  directScreen.SetPauseTime(endMs);
  live.SetRecording(false);
  live.SetPauseTime(endMs);
  directSound.SetRecording(false);
  screen.Terminate();
  sound.Terminate();
  directScreen.Terminate();
  directSound.Terminate();
  live.Terminate();
  screen.StopRecord();
  sound.Stop();
  directScreen.StopRecord();
  directSound.SetVRBuffer(nullptr);
  directSound.Stop();
  live.Stop();
  ffmpeg.waitForFinished(-1);
  stop.store(true);
  clicker.join();
  flasher.join();

  std::printf("A/V drift over %d s (goal: below 40 ms per hour); %d of the flashes came late\n", seconds, late);
  {
    TVideoReaderQVC video;
    video.OpenFile(folder + QStringLiteral("/screen.qvf"), 0, 0);
    std::vector<int> times;
    for (const TFrame& f : video.Frames())
      if (f.Id != 0) times.push_back(f.BeginTimeMs);
    std::vector<uint8_t> picture(size_t(kSize) * kSize * 4);
    const auto flashes = FlashOnsets(times, [&](int t) {
      video.GetFrame(0, t, picture.data());
      return int(picture[(size_t(kSize / 2) * kSize + kSize / 2) * 4 + 1]);
    });
    double sound = 0;
    const std::vector<double> onsets = ClickOnsets(folder + QStringLiteral("/sound.m4a"), &sound);
    TDrift r = Drift(flashes, onsets, "project");
    r.PictureMs = video.DurationMs();
    r.SoundMs = sound;
    Print("ours, project (qvf + m4a)", r);
  }
  Print("ours, direct (one MP4)", Mp4Drift(folder + QStringLiteral("/direct.mp4"), "direct"));
  Print("ffmpeg (x11grab with pulse)", Mp4Drift(folder + QStringLiteral("/ffmpeg.mp4"), "ffmpeg"));
  return 0;
}
