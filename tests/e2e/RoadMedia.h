#pragma once
// What the whole road records and inserts: a window of scrolling text, the pointer moved and clicked
// through XTest, a picture, a sound to play under the project, and a SubRip file.

#include <QFile>
#include <QImage>
#include <QString>
#include <cmath>

#include "tests/media/AudioFixtures.h"

// Xlib's short macros come last.
// clang-format off
#include "tests/platform/screen/XTestSupport.h"
#undef Status
// clang-format on

namespace road {

// A window without decoration that shows lines of text moving up one step at each Scroll.
class TScrollingText {
public:
  TScrollingText(Display* ADisplay, int AX, int AY, int AW, int AH) : FDisplay(ADisplay), FW(AW), FH(AH) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(FDisplay, DefaultScreen(FDisplay));
    FWindow = XCreateWindow(FDisplay, DefaultRootWindow(FDisplay), AX, AY, unsigned(AW), unsigned(AH), 0,
                            CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    FGC = XCreateGC(FDisplay, FWindow, 0, nullptr);
    XSetForeground(FDisplay, FGC, BlackPixel(FDisplay, DefaultScreen(FDisplay)));
    XMapRaised(FDisplay, FWindow);
    Scroll();
  }
  ~TScrollingText() {
    XFreeGC(FDisplay, FGC);
    XDestroyWindow(FDisplay, FWindow);
    XSync(FDisplay, False);
  }
  void Scroll() {
    ++FStep;
    XClearWindow(FDisplay, FWindow);
    for (int line = 0; line * 16 < FH + 16; ++line) {
      const QByteArray text = QStringLiteral("line %1 of the scrolling text").arg(FStep / 4 + line).toLatin1();
      XDrawString(FDisplay, FWindow, FGC, 6, 14 + line * 16 - (FStep % 4) * 4, text.constData(), text.size());
    }
    XSync(FDisplay, False);
  }

private:
  Display* FDisplay;
  Window FWindow = 0;
  GC FGC = nullptr;
  int FW, FH;
  int FStep = 0;
};

// The pointer moved to a point of the screen, and the left button clicked there, as XTest does.
inline void MovePointer(Display* ADisplay, int AX, int AY) {
  XTestFakeMotionEvent(ADisplay, -1, AX, AY, CurrentTime);
  XSync(ADisplay, False);
}
inline void ClickPointer(Display* ADisplay) {
  XTestFakeButtonEvent(ADisplay, 1, True, CurrentTime);
  XTestFakeButtonEvent(ADisplay, 1, False, CurrentTime);
  XSync(ADisplay, False);
}

// Four coloured quarters, the first red.
inline QString MakePicture(const QString& AFile) {
  QImage p(120, 80, QImage::Format_RGB32);
  const QRgb colours[4] = {qRgb(230, 30, 30), qRgb(30, 200, 60), qRgb(30, 60, 230), qRgb(230, 220, 30)};
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x) p.setPixel(x, y, colours[(y >= 40) * 2 + (x >= 60)]);
  return p.save(AFile) ? AFile : QString();
}

// A low hum far from the flash tone's pitch, so that the tone still stands out above it.
constexpr double kMusicLevel = 6000;
inline QString MakeMusic(const QString& AFile, int AMs) {
  return audio::WriteWav(AFile, 44100, 2, false, int64_t(44100) * AMs / 1000, audio::Tone(220, 44100, kMusicLevel))
             ? AFile
             : QString();
}

inline QString MakeSubRip(const QString& AFile, const QString& AText, int AFromMs, int AToMs) {
  auto time = [](int AMs) {
    return QStringLiteral("%1:%2:%3,%4")
        .arg(AMs / 3600000, 2, 10, QLatin1Char('0'))
        .arg(AMs / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(AMs / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(AMs % 1000, 3, 10, QLatin1Char('0'));
  };
  QFile f(AFile);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(QStringLiteral("1\n%1 --> %2\n%3\n\n").arg(time(AFromMs), time(AToMs), AText).toUtf8());
  return AFile;
}

}  // namespace road
