#include "recorder/UKPreviewCamera.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include "foundation/UKDX12Base.h"
#include "foundation/UKSettings.h"
#include "platform/d2d/D2DGeometry.h"
#include "platform/screen/XCompositor.h"
#include "recorder/UKPreviewCameraGeometry.h"
#include "recorder/UKPreviewCameraPaint.h"
#include "recorder/UKRecordWindow.h"
#include "recorder/UKRecorder.h"
#include "recording/UKCameraOverlay.h"
#include "uikit/IKAnimation.h"

TpreviewCamera* previewCamera = nullptr;

namespace {

// The program's session: the recorder panel and the capture-region window.
class TKRecorderPreviewHost final : public IKPreviewHost {
public:
  bool HasRecorder() const override { return KRecorder != nullptr; }
  bool RecordToVideo() const override { return KRecorder && KRecorder->RecordToVideo; }
  bool ScreenOn() const override { return KRecorder && KRecorder->btnScreen->isChecked(); }
  QImage CameraBitmap() const override { return KRecorder ? KRecorder->CameraBitmap() : QImage(); }
  TRect CaptureBounds() const override {
    if (!recordWindow) return {};
    // The window's frame lies one pixel outside the captured rectangle on every side.
    const TRect r = recordWindow->GetCaptureRect();
    return TRect{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1};
  }
};

}  // namespace

TpreviewCamera::TpreviewCamera(QWidget* AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("previewCamera"));
  setWindowTitle(QStringLiteral("Camera Preview"));
  // A tool window has no taskbar button; the preview never takes the focus from what is recorded.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_TranslucentBackground, true);
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  setAttribute(Qt::WA_NoSystemBackground, true);
  resize(320, 240);
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Hide1 = PopupMenu1->addAction(QStringLiteral("Hide"));
  Hide1->setObjectName(QStringLiteral("Hide1"));
  connect(Hide1, &QAction::triggered, this, [this] { Hide1Click(); });

  FOwnHost = std::make_unique<TKRecorderPreviewHost>();
  FHost = FOwnHost.get();
  FPainter = std::make_unique<TKPreviewCameraPainter>(D2DContext);

  // At the top right of the screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect g = screen->geometry();
    move(g.x() + std::max(0, g.width() - width()), g.y());
  }
}

TpreviewCamera::~TpreviewCamera() = default;

void TpreviewCamera::SetHost(IKPreviewHost* AHost) { FHost = AHost ? AHost : FOwnHost.get(); }

const QImage& TpreviewCamera::Picture() const { return FPainter->Picture(); }

TKCameraOverlayValues TpreviewCamera::Values() const { return CameraOverlayValues(FHost->RecordToVideo()); }

TRect TpreviewCamera::CaptureRect() const { return FHost->CaptureBounds(); }

bool TpreviewCamera::CanMove() const {
  // Always the stored position: a preset being tried in the settings dialog does not free the window.
  return PreviewCanMove(FHost->RecordToVideo(), FHost->ScreenOn(), Settings.CameraOverlayPosition);
}

void TpreviewCamera::ShowAnimate(bool AForce) {
  UpdateState();
  if (!AForce && (!FHost->HasRecorder() || (!FHost->RecordToVideo() && !Settings.CameraPreview))) return;
  show();
  update();
}

void TpreviewCamera::HideAnimate() { hide(); }

void TpreviewCamera::Hide1Click() { hide(); }

void TpreviewCamera::UpdateState() {
  UpdateStyle();
  UpdateSize();
  UpdatePosition();
}

void TpreviewCamera::UpdateStyle() {
  // Clicks fall through to what lies beneath exactly while the window may not be dragged.
  const bool through = !CanMove();
  // Qt marks the widget itself when the window is made click-through, and keeps the window's flag
  // while the mark is there: the mark goes first.
  setAttribute(Qt::WA_TransparentForMouseEvents, through);
  if (testAttribute(Qt::WA_WState_Created) && windowHandle()) {
    // Told to the window system in place: a new native window would lose its place and stacking.
    overrideWindowFlags(through ? windowFlags() | Qt::WindowTransparentForInput
                                : windowFlags() & ~Qt::WindowTransparentForInput);
    windowHandle()->setFlag(Qt::WindowTransparentForInput, through);
  } else {
    setWindowFlag(Qt::WindowTransparentForInput, through);
  }
}

void TpreviewCamera::UpdateSize() {
  const QSize size = PreviewSizeOf(FHost->RecordToVideo(), Settings.CameraWidth, Settings.CameraHeight,
                                   Values().Scale, ScaleToFit, CaptureRect());
  if (size.width() > 0 && size.height() > 0) resize(size);
}

void TpreviewCamera::UpdatePosition() {
  if (!FHost->RecordToVideo() || !FHost->ScreenOn()) return;
  const TKCameraOverlayValues v = Values();
  move(PreviewPositionOf(pos(), size(), CaptureRect(), v.Position, v.MarginX, v.MarginY, v.Mask, ScaleToFit));
}

void TpreviewCamera::TryReposition() {
  if (!CanMove()) UpdatePosition();
}

void TpreviewCamera::MoveAnimate() {
  if (FMoveWorking) return;
  FMoveWorking = true;
  if (ScaleToFit) {
    const QRect current = geometry();
    const QRect target = ScaleFrom.width() == 0 || ScaleFrom.height() == 0 ? current : ScaleFrom;
    ScaleFrom = current;
    ScaleTo = target;
    Animate();
    ScaleToFit = false;
  } else {
    ScaleFrom = geometry();
    ScaleTo = PreviewFitBoundsOf(Settings.CameraWidth, Settings.CameraHeight, CaptureRect());
    Animate();
    ScaleToFit = true;
  }
}

void TpreviewCamera::Animate() {
  try {
    auto* a = new TIKAnimation();
    a->FreeOnFinished = true;
    a->Duration = 0.3;
    a->TimingFunction = TimingFunctionEaseIn;
    // The clock owns the run and may outlive the window: the calls check that it is still there.
    const QPointer<TpreviewCamera> self(this);
    a->OnProcess = [self](TIKAnimation*, double t) {
      if (self) self->OnMoveAnimate(t);
    };
    a->OnFinish = [self](TIKAnimation*) {
      if (self) self->OnMoveAnimateFinish();
    };
    FMoveAnimation = a;
    a->Start();
  } catch (...) {
    FMoveAnimation = nullptr;
    setGeometry(ScaleTo);
    FMoveWorking = false;
  }
}

void TpreviewCamera::OnMoveAnimate(double ANormalizedTime) {
  setGeometry(PreviewAnimatedBounds(ScaleFrom, ScaleTo, ANormalizedTime));
}

void TpreviewCamera::OnMoveAnimateFinish() {
  // The clock frees the run once this returns.
  FMoveAnimation = nullptr;
  FMoveWorking = false;
}

void TpreviewCamera::CreateBitmaps() {
  // A window made before the drawing objects draws once they exist.
  if (!FPainter->HasContext() && D2DContext) FPainter = std::make_unique<TKPreviewCameraPainter>(D2DContext);
  FPainter->CreateBitmaps(width(), height());
}

bool TpreviewCamera::PaintCamera() {
  const TKCameraOverlayValues v = Values();
  TKPreviewPaintState s;
  s.Direct = FHost->RecordToVideo();
  s.ScreenOn = FHost->ScreenOn();
  s.VideoBackColor = Settings.VideoBackColor;
  const bool painted = FPainter->PaintCamera(FHost->CameraBitmap(), v, s);
  if (painted) UpdateShape(v);
  return painted;
}

void TpreviewCamera::UpdateShape(const TKCameraOverlayValues& AValues) {
  // Without a compositor the transparent pixels would show black: the window takes the mask's shape.
  QRegion shape;
  if (FHost->RecordToVideo() && !CompositorRunning() && D2DFactory)
    if (const ID2D1Geometry g = CameraMaskGeometry(*D2DFactory, AValues.Mask, width(), height()))
      shape = QRegion(g->FillPath().toFillPolygon().toPolygon(), Qt::WindingFill);
  if (shape == FShape) return;
  FShape = shape;
  if (shape.isEmpty())
    clearMask();
  else
    setMask(shape);
}

void TpreviewCamera::CleanUpBackgroundMemory() { FPainter->CleanUpBackgroundMemory(); }

void TpreviewCamera::RestorePosition(const TRect& ABounds) {
  if (ABounds.IsEmpty()) return;
  // A window dragged off every screen, or kept from a screen that is gone, stays where it is.
  const QRect at(ABounds.Left, ABounds.Top, width(), height());
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen->geometry().intersects(at)) {
      move(ABounds.Left, ABounds.Top);
      return;
    }
}

void TpreviewCamera::paintEvent(QPaintEvent*) {
  CreateBitmaps();
  PaintCamera();
  QPainter p(this);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  const QImage& picture = FPainter->Picture();
  if (picture.isNull())
    p.fillRect(rect(), Qt::transparent);
  else
    p.drawImage(0, 0, picture);
}

void TpreviewCamera::mousePressEvent(QMouseEvent* AEvent) {
  if (AEvent->button() != Qt::LeftButton) return;
  FDown = true;
  FDownP = AEvent->globalPosition().toPoint();
}

void TpreviewCamera::mouseDoubleClickEvent(QMouseEvent*) {
  // The second press of a double click starts no drag.
}

void TpreviewCamera::mouseMoveEvent(QMouseEvent* AEvent) {
  if (!FDown || !CanMove()) return;
  const QPoint c = AEvent->globalPosition().toPoint();
  move(x() + c.x() - FDownP.x(), y() + c.y() - FDownP.y());
  FDownP = c;
}

void TpreviewCamera::mouseReleaseEvent(QMouseEvent* AEvent) {
  if (AEvent->button() == Qt::LeftButton) FDown = false;
}

void TpreviewCamera::contextMenuEvent(QContextMenuEvent* AEvent) { PopupMenu1->popup(AEvent->globalPos()); }
