// The recorder panel's look and place: its fixed geometry at the screen's scale, its own title
// strip, its placement beside the capture rectangle, the caption, the size label and the dots.

#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMoveEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "export/UKEncoderTest.h"
#include "foundation/UKScreen.h"
#include "foundation/UKSettings.h"
#include "platform/DiskSpace.h"
#include "recorder/UKPreviewCamera.h"
#include "recorder/UKRecordDrawer.h"
#include "recorder/UKRecordEffect.h"
#include "recorder/UKRecordWindow.h"
#include "recorder/UKRecorder.h"
#include "recorder/UKRecorderLayout.h"
#include "recorder/UKRecorderMeters.h"
#include "recorder/UKWindowDrag.h"
#include "uikit/UKIconSet.h"

namespace {


// A 10 × 10 red dot whose fill and frame share one alpha; Direction is its pulse's direction.
class TRecDot final : public QWidget {
public:
  using QWidget::QWidget;
  int Alpha = 0;
  int Direction = 0;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor red(224, 69, 61, Alpha);
    p.setPen(red);
    p.setBrush(red);
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
};

// An icon of the program's set, in the text colour, dimmed while disabled. Its name is also its
// "Glyph" property.
class TGlyph final : public QWidget {
public:
  TGlyph(const QString& AName, QWidget* AParent) : QWidget(AParent) { SetName(AName); }
  void SetName(const QString& AName) {
    if (AName == Name) return;
    Name = AName;
    setProperty("Glyph", AName);
    update();
  }
  QString Name;

protected:
  void paintEvent(QPaintEvent*) override {
    const QPainterPath path = IconOutline(Name);
    if (path.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    p.translate((width() - side) / 2, (height() - side) / 2);
    p.scale(side, side);
    p.fillPath(path, palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  }
};

constexpr int kTitleHeight = 32;  // the title strip at 96 DPI

void Place(QWidget* AWidget, int ALeft, int ATop, int AWidth, int AHeight) {
  AWidget->setGeometry(ScalePPI(ALeft), ScalePPI(ATop), ScalePPI(AWidth), ScalePPI(AHeight));
}

QFrame* Divider(QWidget* APage, const char* AName, int ALeft) {
  auto* d = new QFrame(APage);
  d->setObjectName(QLatin1String(AName));
  d->setFrameShape(QFrame::VLine);
  d->setFrameShadow(QFrame::Sunken);
  Place(d, ALeft, 0, 2, 60);
  return d;
}

void DropLayout(QWidget* APage) {
  // the controls keep their parent; only the automatic arrangement goes
  delete APage->layout();
}

}  // namespace

void TKRecorder::BuildLayout() {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_ShowWithoutActivating, true);

  // the title strip: mode glyph left, caption, Settings and Minimize right
  titleBar = new QWidget(this);
  titleBar->setObjectName(QStringLiteral("titleBar"));
  auto* strip = new QHBoxLayout(titleBar);
  strip->setContentsMargins(ScalePPI(6), 0, 0, 0);
  strip->setSpacing(ScalePPI(6));
  auto* mode = new TGlyph(QStringLiteral("filmstrip"), titleBar);
  mode->setObjectName(QStringLiteral("imgMode"));
  mode->setFixedSize(ScalePPI(18), ScalePPI(18));
  imgMode = mode;
  lbCaption = new QLabel(QStringLiteral("Recorder"), titleBar);
  lbCaption->setObjectName(QStringLiteral("lbCaption"));
  lbCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
  lbCaption->setMinimumWidth(1);
  btnSettings = new QPushButton(titleBar);
  btnSettings->setObjectName(QStringLiteral("btnSettings"));
  btnSettings->setToolTip(QStringLiteral("Settings"));
  btnSettings->setFocusPolicy(Qt::NoFocus);
  btnSettings->setFlat(true);
  btnSettings->setFixedWidth(ScalePPI(46));
  QObject::connect(btnSettings, &QPushButton::clicked, this, [this] { SettingsClick(); });
  btnMinimize = new QPushButton(titleBar);
  btnMinimize->setObjectName(QStringLiteral("btnMinimize"));
  btnMinimize->setToolTip(QStringLiteral("Minimize"));
  btnMinimize->setFocusPolicy(Qt::NoFocus);
  btnMinimize->setFlat(true);
  btnMinimize->setFixedWidth(ScalePPI(46));
  for (auto [button, name] : {std::pair{btnSettings, "settings"}, std::pair{btnMinimize, "window-minimize"}}) {
    // a glyph of a fixed size in the middle of the button at every scale
    button->setFixedHeight(ScalePPI(30));
    auto* glyph = new TGlyph(QLatin1String(name), button);
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    glyph->setFixedSize(ScalePPI(16), ScalePPI(16));
    auto* l = new QHBoxLayout(button);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(glyph, 0, Qt::AlignCenter);
  }
  strip->addWidget(mode);
  strip->addWidget(lbCaption, 1);
  strip->addWidget(btnSettings);
  strip->addWidget(btnMinimize);
  new TKWindowDrag(titleBar, [this] { FUserMove = true; });
  connect(btnMinimize, &QPushButton::clicked, this, [this] {
    showMinimized();
    if (parentWidget()) parentWidget()->window()->showMinimized();
  });

  auto* root = static_cast<QVBoxLayout*>(layout());
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->insertWidget(0, titleBar);

  // the pages at their fixed places
  DropLayout(pageStart);
  Place(btnScreen, 10, 10, 107, 40);
  Place(btnCamera, 122, 10, 107, 40);
  Divider(pageStart, "pdividerva", 236);
  Place(btnMic, 244, 10, 107, 40);
  Place(btnSound, 357, 10, 107, 40);
  Divider(pageStart, "pdividerat", 470);
  Place(btnCountDown, 478, 10, 40, 40);
  Place(btnRec, 622, 2, 58, 58);
  btnRec->setStyleSheet(QStringLiteral("QPushButton#btnRec { border-radius: %1px; border: %2px solid palette(window);"
                                       " background: rgb(224, 69, 61); color: white; font: bold %3px; }"
                                       "QPushButton#btnRec:hover { background: rgb(255, 80, 69); }"
                                       "QPushButton#btnRec:disabled { background: rgba(224, 69, 61, 90); }")
                            .arg(ScalePPI(58) / 2)  // round: no more than half its side, or Qt draws it square
                            .arg(ScalePPI(2))
                            .arg(ScalePPI(16)));

  DropLayout(pageRecord);
  Place(btnPause, 10, 10, 90, 40);
  Place(btnStop, 105, 10, 90, 40);
  Divider(pageRecord, "pdivider", 290);
  auto* screenDot = new TRecDot(pageRecord);
  screenDot->setObjectName(QStringLiteral("pScreenRec"));
  Place(screenDot, 318, 20, 10, 10);
  auto* cameraDot = new TRecDot(pageRecord);
  cameraDot->setObjectName(QStringLiteral("pCameraRec"));
  cameraDot->Alpha = 160;
  cameraDot->Direction = 1;
  Place(cameraDot, 318, 44, 10, 10);
  pScreenRec = screenDot;
  pCameraRec = cameraDot;
  // the sources being recorded; a source that is off shows dimmed
  auto glyph = [this](const char* AName, const char* AGlyph, int ALeft, int ATop, int AWidth, int AHeight) {
    auto* g = new TGlyph(QLatin1String(AGlyph), pageRecord);
    g->setObjectName(QLatin1String(AName));
    Place(g, ALeft, ATop, AWidth, AHeight);
    return g;
  };
  imgScreen = glyph("imgScreen", "monitor", 295, 9, 24, 26);
  imgCamera = glyph("imgCamera", "webcam", 295, 36, 26, 24);
  imgMic = glyph("imgMic", "microphone", 327, 9, 26, 26);
  imgMic->setToolTip(QStringLiteral("Mute/Unmute"));
  imgsound = glyph("imgsound", "volume-high", 327, 36, 26, 24);
  Place(ltime, 405, -1, 102, 37);
  // The clock's digits fill its box in the font it was drawn for; a wider font (as on most Linux
  // desktops) would cut the seconds off, so the size comes down until a whole time fits.
  QFont timeFont = ltime->font();
  timeFont.setPixelSize(ScalePPI(27));
  while (timeFont.pixelSize() > 8 &&
         QFontMetrics(timeFont).horizontalAdvance(QStringLiteral("00:00:00")) > ltime->contentsRect().width())
    timeFont.setPixelSize(timeFont.pixelSize() - 1);
  ltime->setFont(timeFont);
  ltime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont sizeFont = lsize->font();
  sizeFont.setPixelSize(ScalePPI(15));
  lsize->setFont(sizeFont);
  lsize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Place(lsize, 433, 40, 74, 20);

  DropLayout(pageCountDown);
  // the circle that runs round as the countdown goes, under the seconds left
  auto* circle = new TKPaintBox(pageCountDown);
  circle->setObjectName(QStringLiteral("progress"));
  Place(circle, 20, 2, 58, 58);
  circle->OnPaint = [this, circle](QPainter& ACanvas) {
    DrawCountdownCircle(ACanvas, circle->size(), CounterAngle, QColor(224, 69, 61));
  };
  Place(lbCounter, 20, 2, 58, 58);
  lbCounter->setAlignment(Qt::AlignCenter);
  circle->stackUnder(lbCounter);
  QFont hotkeyFont = lbHotkeys->font();
  hotkeyFont.setPixelSize(ScalePPI(13));
  lbHotkeys->setFont(hotkeyFont);
  Place(lbHotkeys, 110, 0, 360, 60);

  connect(pageViewer, &QStackedWidget::currentChanged, this, [this] { pageViewerChangePage(); });
  pageViewerChangePage();
  ApplyPanelSize(false);
}

void TKRecorder::ApplyPanelSize(bool ARecording) {
  dpiX = float(ScreenPPI()) / 96.0f;
  dpiY = dpiX;
  const TPanelSize size = PanelSize(dpiX, dpiY);
  const int width = ARecording ? PanelRecordingWidth(dpiX) : size.ClientWidth;
  const int title = size.WindowHeight > 0 ? size.WindowHeight - size.ClientHeight : ScalePPI(kTitleHeight);
  pageViewer->setFixedSize(width, size.ClientHeight);
  titleBar->setFixedHeight(title);
  setFixedSize(width, title + size.ClientHeight);
}

void TKRecorder::pageViewerChangePage() {
  btnSettings->setVisible(pageViewer->currentWidget() == pageStart);
  if (pageViewer->currentWidget() == pageRecord) UpdateSourceGlyphs();
}

void TKRecorder::ShowModeGlyph() {
  // into the editor's timeline, or straight into a finished video file
  static_cast<TGlyph*>(imgMode)->SetName(RecordToVideo ? QStringLiteral("file-video") : QStringLiteral("filmstrip"));
}

void TKRecorder::UpdateSourceGlyphs() {
  imgScreen->setEnabled(btnScreen->isChecked());
  imgCamera->setEnabled(btnCamera->isChecked());
  imgMic->setEnabled(btnMic->isChecked());
  imgsound->setEnabled(btnSound->isChecked());
  static_cast<TGlyph*>(imgMic)->SetName(FAudioMicMute ? QStringLiteral("microphone-off") : QStringLiteral("microphone"));
  pbmic->setVisible(btnMic->isChecked());
  pbsound->setVisible(btnSound->isChecked());
}

void TKRecorder::moveEvent(QMoveEvent* AEvent) {
  // A move the window system reports to none of the program's placements is the user's: a drag of
  // the title strip or the window manager's keyboard move. Placements reported late are the
  // program's; the placement keeps the panel on the work area, so the manager has none to correct.
  if (!FUserMove && AEvent->spontaneous() && isVisible() && !FPlaced.empty() &&
      std::find(FPlaced.begin(), FPlaced.end(), pos()) == FPlaced.end())
    FUserMove = true;
  if (FUserMove) {
    reposition = false;
    FPlaced.clear();
  }
  QDialog::moveEvent(AEvent);
}

void TKRecorder::KeepWindowsTopMost() {
  if (previewCamera && previewCamera->isVisible()) previewCamera->raise();
  if (isVisible()) raise();
  if (drawerbuttons && drawerbuttons->isVisible()) drawerbuttons->raise();
}

void TKRecorder::ShowRecordWindow(bool AShow) {
  if (!recordWindow) return;
  if (!AShow) {
    recordWindow->panel->hide();
    recordWindow->hide();
    if (recordEffect) recordEffect->hide();
    return;
  }
  // The panel runs modally; a window of its own stays usable beside it, so the frame belongs to
  // the panel (as a separate window) while a session shows it.
  const QRect bounds = recordWindow->geometry();
  if (recordWindow->parentWidget() != this) {
    recordWindow->setParent(this, recordWindow->windowFlags());
    recordWindow->setGeometry(bounds);
  }
  recordWindow->panel->show();
  recordWindow->show();
  recordWindow->setGeometry(bounds);
  recordWindow->UpdateRegion();
  if (recordEffect) {
    recordEffect->UpdateRegion(recordWindow->Bounds());
    recordEffect->ShowEffect();
  }
}

void TKRecorder::StartPlacement() {
  reposition = !FUserMove;
  lastreposition = 0;
}

void TKRecorder::TryRePosition() {
  if (!recordWindow) return;
  const bool camera = !btnScreen->isChecked() && btnCamera->isChecked() && previewCamera;
  TRePositionInput input;
  input.P = RectOf(frameGeometry());
  input.C = camera ? RectOf(previewCamera->frameGeometry()) : recordWindow->GetCaptureRect();
  input.S = recordWindow->GetFullScreenRect();
  for (const QScreen* s : QGuiApplication::screens()) input.WorkAreas.push_back(RectOf(s->availableGeometry()));
  TPanelPlacement state{reposition, lastreposition};
  const TRePositionResult r = TryRePositionRect(input, state);
  if (r.Moved) {
    // what moves the panel from here on is the program's, until the user moves it again
    FUserMove = false;
    const QPoint place(r.P.Left, r.P.Top);
    if (FPlaced.empty() || FPlaced.back() != place) FPlaced.push_back(place);
    // a few are enough for the reports still on their way
    if (FPlaced.size() > 16) FPlaced.erase(FPlaced.begin());
    move(place);
  }
  reposition = state.reposition;
  lastreposition = state.lastreposition;
}

void TKRecorder::UpdateCaption() {
  TCaptionInput in;
  in.Screen = btnScreen->isChecked();
  in.Camera = btnCamera->isChecked();
  in.Mic = btnMic->isChecked();
  in.Sound = btnSound->isChecked();
  in.RecordToVideo = RecordToVideo;
  in.RecordPage = ActivePage() == 1;
  const TRect r = InputRect();
  in.ScreenWidth = r.Width();
  in.ScreenHeight = r.Height();
  const TKSettings& s = Settings;
  in.CaptureMode = s.CaptureMode;
  in.CaptureHardware = s.CaptureHardware;
  // the encoder test runs only when its answer can change the text
  in.HardwareH264 = in.Screen && !RecordToVideo && s.CaptureMode != 0 && s.CaptureHardware && IsHardwareH264Available();
  in.CaptureFPS = s.CaptureFPS;
  in.CaptureQuality = s.CaptureQuality;
  in.CameraWidth = s.CameraWidth;
  in.CameraHeight = s.CameraHeight;
  in.CameraFPS = s.CameraFPS;
  in.CameraQuality = s.CameraQuality;
  in.CameraOverlayScale = s.CameraOverlayScale;
  in.CameraOverlayMask = s.CameraOverlayMask;
  in.VideoFormat = s.VideoFormat;
  in.VideoFPS = s.VideoFPS;
  in.GifFPS = s.GifFPS;
  in.VideoFrameRateMode = s.VideoFrameRateMode;
  in.VideoQuality = s.VideoQuality;
  in.VideoAudioBitrate = s.VideoAudioBitrate;
  in.SaveMicFile = s.SaveMicFile;
  in.SaveSoundFile = s.SaveSoundFile;
  const TCaption caption = RecorderCaption(in);
  setWindowTitle(caption.Text);
  lbCaption->setText(caption.Text);
  lbCaption->setToolTip(caption.Text);
  btnRec->setEnabled(caption.RecEnabled);
  if (btnScreenshot) btnScreenshot->setEnabled(caption.ScreenshotEnabled);
}

void TKRecorder::UpdateSize() {
  const int64_t written = int64_t(FSizeScreen) + FSizeCamera + FSizeMic + FSizeSound + FSizeRecording;
  // the free space of the recording folder's own file system; unknown shows the written size alone
  const int64_t bytes = DiskSpace().VolumeOf(DirTempProject).BytesAvailable;
  const int64_t freeKB = bytes < 0 ? -1 : bytes / 1024;
  const QString decimal = QLocale().decimalPoint();
  const QFontMetrics metrics(lsize->font());
  const int margins = lsize->contentsMargins().left() + lsize->contentsMargins().right() + 2 * lsize->margin();
  const int right = ltime->geometry().x() + ltime->geometry().width();
  // the label may reach no further left than the system-sound meter's right edge
  const int meterRight = ScalePPI(353 + 6);
  lsize->setText(SizeLabelText(written, freeKB, decimal.isEmpty() ? QLatin1Char('.') : decimal.at(0), right,
                               meterRight,
                               [&](const QString& AText) { return metrics.horizontalAdvance(AText) + margins; }));
  lsize->resize(metrics.horizontalAdvance(lsize->text()) + margins, lsize->height());
  lsize->move(right - lsize->width(), lsize->y());
  lsize->setStyleSheet(SizeHighlight > 0 ? QStringLiteral("background-color: rgba(220, 0, 0, %1);").arg(SizeHighlight)
                                         : QString());
}

void TKRecorder::UpdatepScreenRec() {
  auto* dot = static_cast<TRecDot*>(pScreenRec);
  DotStep(dot->Alpha, dot->Direction);
  dot->update();
}

void TKRecorder::UpdatepCameraRec() {
  auto* dot = static_cast<TRecDot*>(pCameraRec);
  int alpha = dot->Alpha;
  DotStep(alpha, dot->Direction);
  if (!previewCamera || !previewCamera->isVisible()) {
    // hidden with the preview; the turn of direction is kept
    dot->hide();
    return;
  }
  dot->show();
  dot->Alpha = alpha;
  dot->update();
}
