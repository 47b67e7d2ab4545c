/*
 * Draws and runs the movable frame that marks the part of the screen to record, and fills the list
 * of other programs' windows it can be fitted to. Size changes come from dragging, the two number
 * edits, full-screen switching or a fit to another window, and they meet in FormResize, which
 * redraws, reshapes the window, refreshes the edits and lets the companion windows follow. The
 * mouse handlers ask the drawing-mode handlers first and use an event only when those decline it.
 * Window bounds include a one-pixel border round the capture rectangle, hence the many additions
 * and subtractions of 1 and 2.
 */
#include "recorder/UKRecordWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "foundation/UKDesktop.h"
#include "foundation/UKScreen.h"
#include "foundation/UKSettings.h"
#include "platform/screen/XClientWindows.h"
#include "recorder/UKPreviewCamera.h"
#include "recorder/UKRecordEffect.h"
#include "recorder/UKRecorder.h"
#include "recorder/UKRecorderLayout.h"
#include "uikit/UKIconSet.h"

TrecordWindow* recordWindow = nullptr;
// Made by the first RefreshAppWindowList call and freed by the destructor of the window that
// recordWindow points to.
std::vector<TAppWindow>* AppWindowList = nullptr;

namespace {

// Goes by width and height because QRect::right() is left + width - 1, one less than an exclusive
// right edge.
QRect QRectOf(const TRect& ARect) { return QRect(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()); }

// Read anew at each call, so monitors added or removed in the meantime are taken into account.
std::vector<TRect> MonitorBounds() {
  std::vector<TRect> list;
  for (const QScreen* s : QGuiApplication::screens()) list.push_back(RectOf(s->geometry()));
  return list;
}

// Runs AStep, ignoring its failure: the frame's own change stands.
template <class F>
void Quietly(F AStep) {
  // Catches every exception type, so a failing companion window cannot break off a resize or a
  // move halfway.
  try {
    AStep();
  } catch (...) {
  }
}

// Treats the outline as drawn in a unit square: moving to the rectangle's corner and scaling by
// its width and height makes it fill ARect. A name that gives no outline draws nothing, and save
// and restore keep the painter's transform unchanged for the caller.
void PaintIcon(QPainter& APainter, const QString& AName, const QRectF& ARect, const QColor& AColor) {
  const QPainterPath path = IconOutline(AName);
  if (path.isEmpty()) return;
  APainter.save();
  APainter.setRenderHint(QPainter::Antialiasing);
  APainter.translate(ARect.topLeft());
  APainter.scale(ARect.width(), ARect.height());
  APainter.fillPath(path, AColor);
  APainter.restore();
}

// The frame's panel: the button face at alpha 150 with a frame of the button text at alpha 150.
class TRecordPanel final : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    // the program's colours, not the frame's red
    const QPalette colours = QApplication::palette();
    QPainter p(this);
    QColor face = colours.color(QPalette::Button);
    QColor text = colours.color(QPalette::ButtonText);
    // The window colour goes down first as a base; the face at alpha 150 alone would let the
    // desktop through, as the frame is an ARGB window.
    p.fillRect(rect(), colours.color(QPalette::Window));
    face.setAlpha(150);
    text.setAlpha(150);
    p.fillRect(rect(), face);
    p.setPen(text);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so without the
    // -1 the right and bottom lines would fall outside the panel.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

// The move glyph; drawn faint while it cannot move the frame.
class TMoveGlyph final : public QLabel {
public:
  using QLabel::QLabel;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QColor c = QApplication::palette().color(QPalette::ButtonText);
    c.setAlpha(isEnabled() ? 255 : 150);
    PaintIcon(p, QStringLiteral("cursor-move"), QRectF(rect()).adjusted(2, 2, -2, -2), c);
  }
};

// Corners give two edges, so a drag applies both. Any other code, a plain move included, gives no
// edge.
Qt::Edges EdgesOf(int AHit) {
  switch (AHit) {
    case HTLEFT: return Qt::LeftEdge;
    case HTRIGHT: return Qt::RightEdge;
    case HTTOP: return Qt::TopEdge;
    case HTBOTTOM: return Qt::BottomEdge;
    case HTTOPLEFT: return Qt::TopEdge | Qt::LeftEdge;
    case HTTOPRIGHT: return Qt::TopEdge | Qt::RightEdge;
    case HTBOTTOMLEFT: return Qt::BottomEdge | Qt::LeftEdge;
    case HTBOTTOMRIGHT: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
  }
}

Qt::CursorShape CursorOf(int AHit) {
  switch (AHit) {
    case HTLEFT:
    case HTRIGHT: return Qt::SizeHorCursor;
    case HTTOP:
    case HTBOTTOM: return Qt::SizeVerCursor;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return Qt::SizeFDiagCursor;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
  }
}

// Shares FDragHit with the codes of RecordWindowHitTest, so it must differ from 0, which means no
// drag, and from each edge and corner code.
constexpr int kMoving = 1;

}  // namespace

// ---- the list of application windows ----

void RefreshAppWindowList() {
  if (!AppWindowList) AppWindowList = new std::vector<TAppWindow>;
  AppWindowList->clear();
  // Only widgets that already have a native window are asked, because winId() would create one for
  // the others.
  std::vector<unsigned long> own;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->testAttribute(Qt::WA_WState_Created)) own.push_back(w->winId());
  for (const TXClientWindow& w : XClientWindows()) {
    if (!w.Resizable || w.Title.isEmpty()) continue;
    // Whole titles are compared, case included, so a window whose title merely contains one of
    // these words is still listed.
    if (w.Title == QLatin1String("Program Manager") || w.Title == QLatin1String("Start") ||
        w.Title == QLatin1String("Orlendra"))
      continue;
    if (std::find(own.begin(), own.end(), w.Id) != own.end()) continue;
    AppWindowList->push_back({w.Title, w.Id});
  }
  // Windows with equal titles keep the order XClientWindows gave them. An index taken from this
  // list holds only until the next refill.
  std::stable_sort(AppWindowList->begin(), AppWindowList->end(), [](const TAppWindow& A, const TAppWindow& B) {
    return QString::compare(A.Title, B.Title, Qt::CaseInsensitive) < 0;
  });
}

// ---- the window ----

TrecordWindow::TrecordWindow(QWidget* AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("recordWindow"));
  setWindowTitle(QStringLiteral("Orlendra"));
  // Out of the window manager's hands: a manager places a window it maps as it sees fit and
  // reports the place late, while the frame must stand exactly where it is put. So the frame
  // moves and sizes itself when dragged.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
  // Showing the frame leaves the keyboard with the application the user is working in.
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  // An ARGB window from the start: drawing mode shows a translucent layer, and the visual of a
  // window is chosen when it is made. The shape keeps normal mode to the painted frame.
  setAttribute(Qt::WA_TranslucentBackground, true);
  QPalette red = palette();
  red.setColor(QPalette::Window, Qt::red);
  setPalette(red);
  setAutoFillBackground(false);
  // Without tracking, moves arrive only while a button is down, and the cursor could not change
  // over the handles.
  setMouseTracking(true);

  panel = new TRecordPanel(this);
  panel->setObjectName(QStringLiteral("panel"));
  // the panel's controls take the program's colours, not the frame's red
  QPalette colours = QApplication::palette();
  // Setting a role, even to its own value, marks it as explicit in the palette, so the panel does
  // not inherit the red from its parent.
  colours.setColor(QPalette::Window, colours.color(QPalette::Window));
  panel->setPalette(colours);
  // At a scale of 1 the panel covers x 10 to 339 and y 10 to 50, so the minimum size set further
  // down comes to 356 × 67.
  panel->setGeometry(ScalePPI(10), ScalePPI(10), ScalePPI(330), ScalePPI(41));
  gpChar = new TMoveGlyph(panel);
  gpChar->setObjectName(QStringLiteral("gpChar"));
  gpChar->setGeometry(ScalePPI(5), ScalePPI(5), ScalePPI(31), ScalePPI(31));
  gpChar->setCursor(Qt::PointingHandCursor);
  // A press on the glyph is caught in eventFilter, which starts the move.
  gpChar->installEventFilter(this);
  btnScreen = new QPushButton(panel);
  btnScreen->setObjectName(QStringLiteral("btnScreen"));
  btnScreen->setGeometry(ScalePPI(41), ScalePPI(10), ScalePPI(60), ScalePPI(21));
  btnScreen->setFocusPolicy(Qt::NoFocus);
  btnScreen->setText(QStringLiteral("Screen"));
  Label1 = new QLabel(QStringLiteral("Width"), panel);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(ScalePPI(114), ScalePPI(13));
  edWith = new QSpinBox(panel);
  edWith->setObjectName(QStringLiteral("edWith"));
  edWith->setGeometry(ScalePPI(150), ScalePPI(10), ScalePPI(60), ScalePPI(21));
  edWith->setRange(100, 3840);
  edWith->setButtonSymbols(QAbstractSpinBox::NoButtons);
  Label2 = new QLabel(QStringLiteral("Height"), panel);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->move(ScalePPI(220), ScalePPI(13));
  edHeight = new QSpinBox(panel);
  edHeight->setObjectName(QStringLiteral("edHeight"));
  edHeight->setGeometry(ScalePPI(260), ScalePPI(10), ScalePPI(60), ScalePPI(21));
  edHeight->setRange(100, 2160);
  edHeight->setButtonSymbols(QAbstractSpinBox::NoButtons);
  for (QLabel* l : {Label1, Label2}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
  // a press lands on the edit's own line, which asks for the keyboard
  for (QSpinBox* e : {edWith, edHeight})
    if (QLineEdit* line = e->findChild<QLineEdit*>()) line->installEventFilter(this);

  // A change the program makes runs under a signal blocker, so only the user's edits act.
  connect(edWith, &QSpinBox::valueChanged, this, [this] { edWithChange(); });
  // Acts a second time on a value already applied, which does nothing more to the size since
  // edWithChange compares it with the window first.
  connect(edWith, &QSpinBox::editingFinished, this, [this] { edWithChange(); });
  connect(edHeight, &QSpinBox::valueChanged, this, [this] { edHeightChange(); });
  connect(edHeight, &QSpinBox::editingFinished, this, [this] { edHeightChange(); });

  // no smaller than the panel with a margin
  setMinimumSize(std::max(50, panel->geometry().right() + 1 + 16), std::max(50, panel->geometry().bottom() + 1 + 16));

  TimerFSEffect = new QTimer(this);
  TimerFSEffect->setInterval(30);
  connect(TimerFSEffect, &QTimer::timeout, this, [this] { TimerFSEffectTimer(); });

  // a monitor that goes away during a session may take the panel with it
  auto keepReachable = [this] {
    if (isVisible()) ForceVisibleOnScreen();
  };
  // Queued, so the check runs from the event loop after Qt has dealt with the lost monitor itself.
  connect(qApp, &QGuiApplication::screenRemoved, this, keepReachable, Qt::QueuedConnection);
  for (QScreen* screen : QGuiApplication::screens())
    connect(screen, &QScreen::geometryChanged, this, keepReachable, Qt::QueuedConnection);
  // Monitors plugged in later need the same watch as those present at the start.
  connect(qApp, &QGuiApplication::screenAdded, this, [this, keepReachable](QScreen* AScreen) {
    connect(AScreen, &QScreen::geometryChanged, this, keepReachable, Qt::QueuedConnection);
  });

  // edMemo and TimerText exist only from here on; eventFilter and changeEvent can run earlier and
  // test them for null.
  BuildDrawMode();
  UpdateRegion();
  UpdateSize();
}

TrecordWindow::~TrecordWindow() {
  // Only the window the global pointer names owns the list; destroying another instance leaves it
  // alone.
  if (recordWindow == this) {
    delete AppWindowList;
    AppWindowList = nullptr;
  }
}

TRect TrecordWindow::Bounds() const { return RectOf(geometry()); }

// A window from 100, 100 to 956, 582 gives a capture rectangle from 101, 101 to 955, 581, which is
// 854 × 480.
TRect TrecordWindow::GetCaptureRect() const {
  const TRect b = Bounds();
  return {b.Left + 1, b.Top + 1, b.Right - 1, b.Bottom - 1};
}

TRect TrecordWindow::GetFullScreenRect() const {
  const std::vector<TRect> monitors = MonitorBounds();
  // With no monitor the result is a default rectangle, and NearestMonitor is not called on an
  // empty list.
  if (monitors.empty()) return {};
  return NearestMonitor(monitors, geometry().left(), geometry().top());
}

void TrecordWindow::SetBounds(const TRect& ARect) { setGeometry(QRectOf(ARect)); }

// The reverse of GetCaptureRect: the window is put one pixel outside ARect on every side, so its
// red line is not recorded.
void TrecordWindow::SetCaptureBoundsRect(const TRect& ARect) {
  SetBounds({ARect.Left - 1, ARect.Top - 1, ARect.Right + 1, ARect.Bottom + 1});
  // Despite its name this holds the window's bounds, border included; RestoreFullScreen sets them
  // back as they are.
  captureRect = Bounds();
  // Called directly because setGeometry sends no resize event when only the position changes, and
  // a hidden window gets its event only once it is shown.
  FormResize();
}

void TrecordWindow::SetInitialBoundsRect(const TRect& AScreenRect) {
  SetCaptureBoundsRect(InitialBoundsRect(AScreenRect));
  captureRect = Bounds();
}

void TrecordWindow::SetNewSize(int AWidth, int AHeight) {
  const TRect b = Bounds();
  // The 2 is the border on both sides: 854 × 480 gives a window of 856 × 482. setGeometry raises a
  // size below the window's minimum to that minimum, which is why captureRect is read back
  // afterwards.
  SetBounds({b.Left, b.Top, b.Left + AWidth + 2, b.Top + AHeight + 2});
  captureRect = Bounds();
}

// Nothing changes while the whole panel lies in the available area of a single monitor; a panel
// split between two monitors counts as out of reach.
void TrecordWindow::ForceVisibleOnScreen() {
  const TRect b = Bounds();
  const QRect p = panel->geometry().translated(b.Left, b.Top);
  for (const QScreen* s : QGuiApplication::screens())
    if (s->availableGeometry().contains(p)) return;
  // A frame larger than the whole desktop (a stored rectangle from another set of monitors) is
  // brought down to it, so that the capture stays on the screen.
  QRect desktop;
  // The union of all monitors. Without any monitor it stays empty, and the window keeps its size
  // and goes to 0, 0.
  for (const QScreen* s : QGuiApplication::screens()) desktop |= s->geometry();
  const int w = desktop.isEmpty() ? b.Width() : std::min(b.Width(), desktop.width());
  const int h = desktop.isEmpty() ? b.Height() : std::min(b.Height(), desktop.height());
  const int x = desktop.isEmpty() ? 0 : desktop.left(), y = desktop.isEmpty() ? 0 : desktop.top();
  // The inset of 1 cancels the growth in SetCaptureBoundsRect. On a 1920 × 1080 desktop at 0, 0 a
  // window of 5000 × 3000 passes 1, 1, 1919, 1079 and ends up exactly 1920 × 1080.
  SetCaptureBoundsRect({x + 1, y + 1, x + w - 1, y + h - 1});
}

void TrecordWindow::SetFullScreen(bool AAnimate) {
  // Saved before the window grows, since the animation starts from these bounds and
  // RestoreFullScreen returns to them. The call therefore expects the window at its normal bounds.
  captureRect = Bounds();
  fullRect = GetFullScreenRect();
  update();
  // The animated way only starts the timer and returns; the window reaches fullRect in later
  // ticks. Drawing mode goes there in one step.
  if (!FDrawMode && AAnimate) {
    TimerFSEffectTag = 1;
    TimerFSEffect->start();
    return;
  }
  // Stops an animation still running, whose next tick would set an in-between size again.
  TimerFSEffect->stop();
  SetBounds(fullRect);
  UpdateSize();
  panel->show();
  UpdateRegion();
  show();
  SetBounds(fullRect);
  UpdateRegion();
  // Comes after UpdateRegion, which has already given the overlay its place and hole.
  if (recordEffect) recordEffect->ShowEffect();
}

void TrecordWindow::TimerFSEffectTimer() {
  // Nine steps at 30 ms each: the tag runs from 1 to 9, and the tenth tick stops the timer and
  // sets the exact target, about 300 ms after the start.
  if (TimerFSEffectTag <= 9) {
    SetBounds(FullScreenStep(captureRect, fullRect, TimerFSEffectTag));
    ++TimerFSEffectTag;
    return;
  }
  TimerFSEffect->stop();
  SetBounds(fullRect);
}

void TrecordWindow::RestoreFullScreen() {
  // The timer has to stop first, or a pending step would enlarge the window again after the bounds
  // are restored.
  TimerFSEffect->stop();
  SetBounds(captureRect);
}

// Turns a list index into a window and brings that window forward. AWindow comes back as 0 for a
// missing list, an index out of range or a failed activation, and the callers then do nothing.
void TrecordWindow::Activate(int AIndex, unsigned long& AWindow) {
  AWindow = 0;
  if (!AppWindowList || AIndex < 0 || AIndex >= int(AppWindowList->size())) return;
  AWindow = (*AppWindowList)[size_t(AIndex)].Window;
  // a window closed since the list was made simply fails below
  if (!XActivateClient(AWindow)) AWindow = 0;
}

void TrecordWindow::FitToApp(int AIndex) {
  unsigned long window = 0;
  Activate(AIndex, window);
  QRect frame;
  // Without a window or a readable frame rectangle the capture frame stays where it is.
  if (!window || !XClientFrameRect(window, frame)) return;
  SetCaptureBoundsRect(RectOf(frame));
}

void TrecordWindow::FitAppTo(int AIndex) {
  unsigned long window = 0;
  Activate(AIndex, window);
  if (!window) return;
  const TRect c = GetCaptureRect();
  // The other window gets the capture rectangle and not the outer bounds, so the red line stays
  // visible around it.
  XSetClientFrameRect(window, QRectOf(c));
}

void TrecordWindow::StartRecording() {
  // Hidden before UpdateRegion, which reads the panel's visibility to decide whether the panel
  // belongs to the window's shape.
  panel->hide();
  if (recordEffect) recordEffect->hide();
  UpdateRegion();
  update();
  // In drawing mode the window has to stay even in full screen, because it carries the
  // annotations.
  if (Settings.FullScreen && !FDrawMode) hide();
}

// Brings the panel back but does not show the window itself, which StartRecording may have hidden
// in full screen.
void TrecordWindow::StopRecording() {
  panel->show();
  if (recordEffect) recordEffect->hide();
  UpdateRegion();
  update();
}

void TrecordWindow::UpdateRegion() {
  if (FDrawMode) {
    // a screenshot shows the annotations without the frame's panel
    if (screenshotmode && panel->isVisibleTo(this)) {
      panel->hide();
      // Remembers that the panel was hidden here, so that a panel hidden for another reason, such
      // as a running recording, is not shown again after the screenshot.
      FPanelHiddenForShot = true;
    } else if (!screenshotmode && FPanelHiddenForShot) {
      panel->show();
      FPanelHiddenForShot = false;
    }
    // the layer's alpha decides what shows; without a compositor the shape follows its pixels
    Paint();
    if (recordEffect) recordEffect->UpdateRegion(Bounds());
    return;
  }
  // isVisibleTo answers whether the panel would show along with its window, so the shape comes out
  // right even while the window is still hidden.
  QRegion region = RecordWindowShape(width(), height(), panel->geometry(), panel->isVisibleTo(this),
                                     Settings.FullScreen, screenshotmode);
  // An empty mask would mean no shape at all (the whole window): a pixel outside shows nothing.
  if (region.isEmpty()) region = QRegion(-1, -1, 1, 1);
  setMask(region);
  if (recordEffect) recordEffect->UpdateRegion(Bounds());
}

void TrecordWindow::ForceRepaint() {
  UpdateRegion();
  // Paints at once instead of waiting for the event loop, so the new state is drawn when the call
  // returns.
  repaint();
}

void TrecordWindow::UpdateSize() {
  {
    // The blockers end with this block. Without them setValue would run edWithChange and
    // edHeightChange, which resize the window in turn.
    const QSignalBlocker w(edWith), h(edHeight);
    // Full screen records the whole window, so a 1920 pixel monitor reads 1920; a normal frame of
    // that width would read 1918.
    if (Settings.FullScreen) {
      edWith->setValue(width());
      edHeight->setValue(height());
    } else {
      edWith->setValue(width() - 2);
      edHeight->setValue(height() - 2);
    }
  }
  if (KRecorder) Quietly([] { KRecorder->UpdateCaption(); });
  // In full screen the size is the monitor's, so the edits are off and the glyph can no longer
  // start a move.
  const bool free = !Settings.FullScreen;
  for (QWidget* w : {static_cast<QWidget*>(edWith), static_cast<QWidget*>(edHeight),
                     static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2), static_cast<QWidget*>(gpChar)})
    w->setEnabled(free);
}

void TrecordWindow::edWithChange() {
  if (KRecorder) Quietly([] { KRecorder->UpdateCaption(); });
  // Typing 800 makes the window 802 wide. The resize event leads to UpdateSize, which writes the
  // edit under a blocker, so the two do not call each other in circles.
  if (edWith->value() + 2 != width()) resize(edWith->value() + 2, height());
}

void TrecordWindow::edHeightChange() {
  if (KRecorder) Quietly([] { KRecorder->UpdateCaption(); });
  if (edHeight->value() + 2 != height()) resize(width(), edHeight->value() + 2);
}

// Reached from resizeEvent and directly from SetCaptureBoundsRect, sometimes both for one change,
// so each step must bear being repeated.
void TrecordWindow::FormResize() {
  update();
  UpdateRegion();
  UpdateSize();
  FollowFrame();
}

void TrecordWindow::FollowFrame() {
  // the camera preview keeps its place on the capture area (first: the panel may follow it)
  if (previewCamera) Quietly([] { previewCamera->TryReposition(); });
  // The recorder's panel follows a normal frame only; in full screen it keeps its place.
  if (KRecorder && !Settings.FullScreen) Quietly([] { KRecorder->TryRePosition(); });
}

void TrecordWindow::resizeEvent(QResizeEvent*) { FormResize(); }

// A move leaves the shape as it is; only the overlay's hole and the companion windows have to
// follow.
void TrecordWindow::moveEvent(QMoveEvent*) {
  if (recordEffect) recordEffect->UpdateRegion(Bounds());
  FollowFrame();
}

void TrecordWindow::paintEvent(QPaintEvent*) {
  if (FDrawMode) {
    // A layer built for another size is rebuilt before it is drawn.
    if (FLayer.size() != size()) BuildLayer();
    QPainter p(this);
    // Replaces the pixels, alpha included; blending would lay the translucent layer over what the
    // window showed before.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, FLayer);
    return;
  }
  const bool recordPage = KRecorder && KRecorder->ActivePage() == 1;
  if (Settings.FullScreen && recordPage) return;
  QPainter p(this);
  const int W = width(), H = height();
  p.setPen(Qt::red);
  p.drawRect(0, 0, W - 1, H - 1);
  // In full screen and on the record page the frame stays a plain red line, without dashes or
  // handles.
  if (Settings.FullScreen || recordPage) return;
  p.setPen(Qt::white);
  // White dashes of 8 pixels go over the red line, 8 pixels apart: x 0 to 7 stays red, 8 to 15
  // turns white. The last dash is cut at the edge; at a width of 30 it runs from 24 to 29.
  for (int x = 8; x < W; x += 16) {
    const int end = std::min(x + 7, W - 1);
    p.drawLine(x, 0, end, 0);
    p.drawLine(x, H - 1, end, H - 1);
  }
  for (int y = 8; y < H; y += 16) {
    const int end = std::min(y + 7, H - 1);
    p.drawLine(0, y, 0, end);
    p.drawLine(W - 1, y, W - 1, end);
  }
  // The hit test and the shape get the same panel visibility, so handles are drawn only along with
  // the panel.
  if (!panel->isVisibleTo(this)) return;
  for (const QRect& r : RecordWindowHandles(W, H)) {
    p.fillRect(r, Qt::white);
    p.setPen(Qt::red);
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
}

void TrecordWindow::StartOwnDrag(int AHit, const QPoint& AGlobal) {
  FDragHit = AHit;
  FDragStart = AGlobal;
  FDragGeometry = geometry();
  // The grab brings all further moves here, even when the pointer leaves the shaped window or the
  // press began on the glyph.
  grabMouse();
}

void TrecordWindow::mousePressEvent(QMouseEvent* AEvent) {
  // DrawPress declines a left press on the frame or a handle, so the window can be resized in
  // drawing mode too.
  if (FDrawMode && DrawPress(AEvent)) return;
  if (KRecorder) Quietly([] { KRecorder->KeepWindowsTopMost(); });
  if (AEvent->button() != Qt::LeftButton) return;
  const QPoint at = AEvent->position().toPoint();
  const int hit = RecordWindowHitTest(at.x(), at.y(), width(), height(), panel->isVisibleTo(this), Settings.FullScreen);
  if (hit == HTCLIENT) return;
  StartOwnDrag(hit, AEvent->globalPosition().toPoint());
}

void TrecordWindow::mouseMoveEvent(QMouseEvent* AEvent) {
  // While the frame is being dragged the drawer is not asked, so a resize cannot turn into a
  // stroke.
  if (FDrawMode && FDragHit == 0 && DrawMove(AEvent)) return;
  if (FDragHit == 0) {
    const QPoint at = AEvent->position().toPoint();
    setCursor(CursorOf(
        RecordWindowHitTest(at.x(), at.y(), width(), height(), panel->isVisibleTo(this), Settings.FullScreen)));
    return;
  }
  // Measured in global coordinates, since the window moves under the pointer, and always from the
  // start of the drag, so limits met on the way add no drift.
  const QPoint d = AEvent->globalPosition().toPoint() - FDragStart;
  QRect g = FDragGeometry;
  if (FDragHit == kMoving) {
    g.translate(d);
  } else {
    const Qt::Edges e = EdgesOf(FDragHit);
    // Stops the left edge where the minimum width is reached: with right() at 499 and a minimum of
    // 356 it goes no further than 144. Left to setGeometry, the minimum would push the right edge
    // away instead.
    if (e & Qt::LeftEdge) g.setLeft(std::min(g.left() + d.x(), g.right() + 1 - minimumWidth()));
    // Needs no limit, because setGeometry widens a window that is too narrow while its left edge
    // stays.
    if (e & Qt::RightEdge) g.setRight(g.right() + d.x());
    if (e & Qt::TopEdge) g.setTop(std::min(g.top() + d.y(), g.bottom() + 1 - minimumHeight()));
    if (e & Qt::BottomEdge) g.setBottom(g.bottom() + d.y());
  }
  setGeometry(g);
}

void TrecordWindow::mouseReleaseEvent(QMouseEvent* AEvent) {
  if (FDrawMode && FDragHit == 0) DrawRelease(AEvent);
  if (FDragHit == 0) return;
  FDragHit = 0;
  // Pairs with the grab in StartOwnDrag; a release without a drag has returned above.
  releaseMouse();
}

bool TrecordWindow::eventFilter(QObject* AObject, QEvent* AEvent) {
  // The text box comes first; true means its event is used up.
  if (edMemo && (AObject == edMemo || AObject == edMemo->viewport()) && TextBoxEvent(AEvent)) return true;
  // The filter sits on the line inside each spin box, hence the test on the parent. The press is
  // not used up, so the line still places its caret.
  if (AEvent->type() == QEvent::MouseButtonPress && AObject->parent() && (AObject->parent() == edWith || AObject->parent() == edHeight)) {
    // a window the manager does not manage takes the keyboard itself
    activateWindow();
    if (windowHandle()) windowHandle()->requestActivate();
  }
  if (AObject == gpChar && AEvent->type() == QEvent::MouseButtonPress && gpChar->isEnabled()) {
    auto* e = static_cast<QMouseEvent*>(AEvent);
    if (e->button() == Qt::LeftButton) {
      StartOwnDrag(kMoving, e->globalPosition().toPoint());
      // Using up the press keeps it from travelling on to the window as an ordinary click.
      return true;
    }
  }
  return QWidget::eventFilter(AObject, AEvent);
}

// The frame is only shown and hidden, never closed by the user.
void TrecordWindow::closeEvent(QCloseEvent* AEvent) { AEvent->ignore(); }
