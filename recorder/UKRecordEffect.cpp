#include "recorder/UKRecordEffect.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include "platform/screen/XClientWindows.h"
#include "uikit/IKAnimation.h"

TrecordEffect* recordEffect = nullptr;

TrecordEffect::TrecordEffect(QWidget* AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("recordEffect"));
  // Past the window manager: a manager's frame round it would not let the clicks through.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
                 Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  setEnabled(false);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);
  setWindowOpacity(0);
  resize(651, 338);
}

void TrecordEffect::showEvent(QShowEvent*) {
  // a fade still running from an earlier showing gives way to this one
  if (FAnimationShow) FAnimationShow->Stop();
  setWindowOpacity(0);
  try {
    auto* a = new TIKAnimation();
    a->Duration = 0.3;
    a->TimingFunction = TimingFunctionEaseIn;
    // The clock owns the run and may outlive the window.
    const QPointer<TrecordEffect> self(this);
    a->OnProcess = [self](TIKAnimation*, double t) {
      if (self) self->setWindowOpacity(Dimmed * t);
    };
    a->OnFinish = [self](TIKAnimation*) {
      if (!self) return;
      self->setWindowOpacity(Dimmed);
      self->FAnimationShow = nullptr;
    };
    FAnimationShow = a;
    a->Start();
  } catch (...) {
    FAnimationShow = nullptr;
    setWindowOpacity(Dimmed);
  }
}

bool TrecordEffect::CanShow() { return QGuiApplication::screens().size() == 1 && XCompositorRunning(); }

void TrecordEffect::ShowEffect() {
  if (CanShow())
    show();
  else
    hide();
}

void TrecordEffect::UpdateRegion(const TRect& R) {
  const QScreen* screen = QGuiApplication::screenAt(geometry().topLeft());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect monitor = screen->geometry();
  setGeometry(monitor);
  // client coordinates: the hole is the frame's rectangle relative to the monitor
  QRegion region(0, 0, monitor.width(), monitor.height());
  region -= QRect(R.Left - monitor.left(), R.Top - monitor.top(), R.Width(), R.Height());
  // an empty mask would mean the whole window: a pixel outside shows nothing
  if (region.isEmpty()) region = QRegion(-1, -1, 1, 1);
  setMask(region);
}
