#pragma once
// What the screen recorder tests share: a window on the test display that shows a frame counter as a
// grey level, the recorder driven on a driven clock, and the pictures of the files it made.

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "codec/UVideoReaderQVC.h"
#include "media/UVideoReaderMP4.h"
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

}  // namespace screen
