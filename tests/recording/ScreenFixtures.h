#pragma once
// What the screen recorder tests share: a window on the test display that shows a frame counter as a
// grey level, the recorder driven on a driven clock, and the pictures of the files it made.

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <vector>

#include "codec/UVideoReaderQVC.h"
#include "media/UVideoReaderMP4.h"
#include "recording/UCursorRecorder.h"
#include "recording/UMFScreenRecorder.h"
#include "tests/recording/RecordingFixtures.h"
#include "tests/support/DrivenClock.h"

// Xlib's short macros come last.
// clang-format off
#include "tests/platform/screen/XTestSupport.h"
#undef Status
// clang-format on

namespace screen {

// The grey level that shows counter AN.
inline int CounterLevel(int AN) { return 30 + (AN * 40) % 200; }

// A window without decoration filled with the grey level of a counter. Every Draw returns once the
// server has drawn it.
class TCounterWindow {
public:
  TCounterWindow(Display* ADisplay, int AX, int AY, int AW, int AH) : FDisplay(ADisplay), FW(AW), FH(AH) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0;
    FWindow = XCreateWindow(FDisplay, DefaultRootWindow(FDisplay), AX, AY, unsigned(AW), unsigned(AH), 0,
                            CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    FGC = XCreateGC(FDisplay, FWindow, 0, nullptr);
    XMapRaised(FDisplay, FWindow);
    XSync(FDisplay, False);
  }
  ~TCounterWindow() {
    XFreeGC(FDisplay, FGC);
    XDestroyWindow(FDisplay, FWindow);
    XSync(FDisplay, False);
  }
  void Draw(int AN) {
    const unsigned long v = unsigned(CounterLevel(AN));
    XSetForeground(FDisplay, FGC, (v << 16) | (v << 8) | v);
    XFillRectangle(FDisplay, FWindow, FGC, 0, 0, unsigned(FW), unsigned(FH));
    XSync(FDisplay, False);
  }

private:
  Display* FDisplay;
  Window FWindow = 0;
  GC FGC = nullptr;
  int FW, FH;
};

// The blue byte of pixel (AX, AY) of a BGRA picture of AWidth columns.
inline int PixelAt(const std::vector<uint8_t>& APicture, int AWidth, int AX, int AY) {
  return APicture[(size_t(AY) * AWidth + AX) * 4];
}

// The counter a grey level shows, -1 for none within the tolerance.
inline int CounterOf(int ALevel, int ATolerance = 6) {
  for (int n = 0; n < 5; ++n)
    if (std::abs(ALevel - CounterLevel(n)) <= ATolerance) return n;
  return -1;
}

// The recorder's markers and reports for as long as it lives.
struct TStepsInstalled {
  rec::TStepLog Log;
  TStepsInstalled() { SetRecordingSteps(&Log); }
  ~TStepsInstalled() { SetRecordingSteps(nullptr); }
};

// The stop protocol of the screen owner, for a status text of each thread (regular expressions).
inline QStringList StopMarkers(const QString& AScreenStatus, const QString& ACursorStatus) {
  QStringList list;
  auto thread = [&list](const QString& AName, const QString& AStatus) {
    list << QStringLiteral("B:%1Thread").arg(AName) << QStringLiteral("B:%1Thread_wf_%2").arg(AName, AStatus)
         << QStringLiteral("~B:%1Thread_wf_.+_\\d+").arg(AName) << QStringLiteral("B:%1Thread_waitfor").arg(AName)
         << QStringLiteral("B:%1Thread_free").arg(AName);
  };
  thread(QStringLiteral("ScreenRecorder"), AScreenStatus);
  thread(QStringLiteral("CursorRecorder"), ACursorStatus);
  list << QStringLiteral("B:DeallocateHWnd") << QStringLiteral("B:EndStopRecord");
  return list;
}

// Matches AMarkers against APatterns in order; a pattern that begins with "~" matches any number of
// markers (also none).
inline bool MarkersMatch(const QStringList& AMarkers, const QStringList& APatterns, QString& AWhy) {
  int i = 0;
  for (QString p : APatterns) {
    const bool many = p.startsWith(QLatin1Char('~'));
    if (many) p.remove(0, 1);
    const QRegularExpression re(QRegularExpression::anchoredPattern(p));
    if (many) {
      while (i < AMarkers.size() && re.match(AMarkers[i]).hasMatch()) ++i;
      continue;
    }
    if (i >= AMarkers.size() || !re.match(AMarkers[i]).hasMatch()) {
      AWhy = QStringLiteral("marker %1 (%2) does not match %3")
                 .arg(i)
                 .arg(i < AMarkers.size() ? AMarkers[i] : QString(), p);
      return false;
    }
    ++i;
  }
  if (i != AMarkers.size()) {
    AWhy = QStringLiteral("extra marker %1").arg(AMarkers[i]);
    return false;
  }
  return true;
}

// Runs the main thread's events until APredicate holds.
template <class TPredicate>
bool ProcessUntil(TPredicate APredicate) {
  return WaitUntil([&] {
    QCoreApplication::processEvents();
    return APredicate();
  });
}

inline bool HaveDisplay() { return !qEnvironmentVariableIsEmpty("DISPLAY"); }

constexpr int64_t kStart = 100000;

// One recording: the owner on a driven clock, its markers, its size events and its files.
struct TSession {
  QTemporaryDir Dir;
  QString Name = Dir.path() + QStringLiteral("/screen");
  TDrivenClock Clock{kStart};
  TStepsInstalled Steps;
  TMFScreenRecorder Recorder;
  std::vector<int> Sizes;
  int64_t Paused = 0;  // sum of the pauses

  // AAfterRead: the screen thread's hook after each read (see AfterReadForTests).
  void Start(const TRect& ARect, uint8_t AMode, int AFramePS = 30, const QString& ADisplay = QString(),
             const QString& AName = QString(), std::function<void()> AAfterRead = {}) {
    Recorder.SetDisplayName(ADisplay);
    Recorder.SetParams(ARect, AName.isEmpty() ? Name : AName, AMode, false, AFramePS, 80, 0, nullptr);
    Recorder.OnReceiveSize = [this](TMFScreenRecorder*, int ASize) { Sizes.push_back(ASize); };
    Recorder.StartRecord();
    // before the recording is switched on, after which the thread reads the hook
    if (AAfterRead) Thread().AfterReadForTests(std::move(AAfterRead));
    Recorder.SetStartTime(kStart);
    Recorder.SetRecording(true);
  }
  TMFScreenRecorderThread& Thread() { return *Recorder.ScreenRecorderThread(); }
  // The media time the clock shows now, with AT the wanted one.
  void At(int64_t AT) { Clock.Set(kStart + Paused + AT); }
  bool WaitPictures(int ACount) {
    return WaitUntil([&] { return Thread().PictureCount() >= ACount; });
  }
  // The cursor thread has taken its first sample (it runs beside the screen thread, on its own time).
  bool WaitCursorSample() {
    return WaitUntil([&] {
      TCursorRecorderThread* cursor = Recorder.CursorRecorderThread();
      return cursor && cursor->NrCursors() > 0;
    });
  }
  void Pause() {
    Recorder.SetRecording(false);
    Recorder.SetPauseTime(Clock.NowMs());
  }
  void Resume(int64_t APauseMs) {
    Paused += APauseMs;
    Clock.Advance(APauseMs);
    Recorder.SetTotalPause(Paused);
    Recorder.SetRecording(true);
  }
  void Stop(int64_t AEnd) {
    At(AEnd);
    Pause();
    Recorder.Terminate();
    Recorder.StopRecord();
  }
};

struct TShot {
  int TimeMs;
  int Counter;
};

// The frames of a ".qvf" with the counter each shows at (AX, AY).
inline std::vector<TShot> QvfShots(TVideoReaderQVC& AReader, int AX, int AY) {
  std::vector<TShot> shots;
  std::vector<uint8_t> picture(size_t(AReader.Width()) * AReader.Height() * 4);
  for (const TFrame& f : AReader.Frames()) {
    if (f.Id == 0) continue;
    AReader.GetFrame(0, f.BeginTimeMs, picture.data());
    shots.push_back({f.BeginTimeMs, CounterOf(PixelAt(picture, AReader.Width(), AX, AY))});
  }
  return shots;
}

inline int Mp4CounterAt(TVideoReaderMP4& AReader, int ATimeMs) {
  std::vector<uint8_t> picture(size_t(AReader.Width()) * AReader.Height() * 4);
  AReader.GetFrame(MF_SOURCE_READER_FIRST_VIDEO_STREAM, ATimeMs, picture.data());
  return CounterOf(PixelAt(picture, AReader.Width(), AReader.Width() / 2, AReader.Height() / 2), 12);
}

}  // namespace screen
