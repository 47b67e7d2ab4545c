// The panel's screenshot button: still pictures of the capture rectangle during a session, listed
// for the editor once their files are written.

#include <QDateTime>
#include <QGuiApplication>
#include <QPushButton>
#include <QStackedWidget>

#include "foundation/UKScreen.h"
#include "foundation/UKSettings.h"
#include "foundation/UKTimeTexts.h"
#include "platform/SystemInfo.h"
#include "recorder/UKPreviewCamera.h"
#include "recorder/UKRecordWindow.h"
#include "recorder/UKRecorder.h"
#include "recorder/UKRecorderFields.h"
#include "recorder/UKRecorderShared.h"
#include "recorder/UKScreenCapture.h"
#include "uikit/UKIconSet.h"

void TKRecorder::BuildScreenshotButton() {
  btnScreenshot = new QPushButton(pageStart);
  btnScreenshot->setObjectName(QStringLiteral("btnScreenshot"));
  btnScreenshot->setToolTip(QStringLiteral("Click to take a screenshot"));
  btnScreenshot->setFocusPolicy(Qt::NoFocus);
  btnScreenshot->setIcon(OutlineIcon(QStringLiteral("camera"), palette().color(QPalette::ButtonText), 64));
  btnScreenshot->setIconSize(QSize(ScalePPI(24), ScalePPI(24)));
  btnScreenshot->setEnabled(false);
  PlaceScreenshotButton(false);
  connect(btnScreenshot, &QPushButton::clicked, this, [this] { btnScreenshotMouseUp(); });
  // Tied to the button: the panel takes it away first when it goes, before its pages change.
  connect(pageViewer, &QStackedWidget::currentChanged, btnScreenshot,
          [this](int APage) { PlaceScreenshotButton(pageViewer->widget(APage) != pageStart); });
}

void TKRecorder::ForgetScreenshotButton() {
  delete btnScreenshot;
  btnScreenshot = nullptr;
}

void TKRecorder::PlaceScreenshotButton(bool ARecordPage) {
  // Beside the drawing button's place: after the countdown button on the start page, after Stop on
  // the recording page, 5 px apart.
  const int left = ARecordPage ? 105 + 90 + 5 + 40 + 5 : 478 + 40 + 5 + 40 + 5;
  btnScreenshot->setParent(ARecordPage ? pageRecord : pageStart);
  btnScreenshot->setGeometry(ScalePPI(left), ScalePPI(10), ScalePPI(40), ScalePPI(40));
  btnScreenshot->show();
}

void TKRecorder::btnScreenshotMouseUp() {
  const bool screen = btnScreen->isChecked();
  if (!screen && !btnCamera->isChecked()) return;

  TRect rect;
  if (screen) {
    if (recordWindow) {
      rect = Settings.FullScreen ? recordWindow->GetFullScreenRect() : recordWindow->GetCaptureRect();
      // On the start page the frame keeps out of the picture; while recording it is left alone.
      recordWindow->screenshotmode = ActivePage() == 0;
      if (recordWindow->screenshotmode) {
        recordWindow->ForceRepaint();
        // The server has taken the frame away before the screen is read on another connection.
        QGuiApplication::sync();
      }
    } else {
      rect = recorder::PrimaryScreenRect();
    }
  } else if (previewCamera) {
    const QRect g = previewCamera->frameGeometry();
    rect = {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
  }

  const uint32_t time = uint32_t(MonotonicMs() - FStartTime - FPausedTime);
  QString prefix = ScreenshotPrefixOf(Settings.ScreenshotPrefix.Get());
  if (prefix.isEmpty()) prefix = QStringLiteral("Screenshot");
  if (!FShotWriter) FShotWriter = std::make_unique<TKScreenshotWriter>();
  if (Settings.ScreenshotSound && !FShutter) FShutter = std::make_unique<TKShutterSound>();
  if (screen && !FShotGrabber) FShotGrabber = std::make_unique<TXScreenGrabber>();
  {
    TKScreenCapture shot(FShotWriter.get(), FShutter.get(), FShotGrabber.get());
    shot.SetParams(rect, RecordToVideo);
    shot.Capture(prefix + QLatin1Char(' ') + RecordingStamp(QDateTime::currentDateTime()), QImage(),
                 [this, time](const QString& AFileName, const QString& AError) {
                   ScreenshotWritten(time, AFileName, AError);
                 });
  }
  if (recordWindow && recordWindow->screenshotmode) {
    recordWindow->screenshotmode = false;
    recordWindow->ForceRepaint();
  }

  // The camera's own picture is kept beside the screenshot, not listed.
  if (!FCameraBitmap.isNull() && Settings.ScreenshotCameraShot) {
    TKScreenCapture shot(FShotWriter.get(), FShutter.get());
    shot.SetParams({0, 0, FCameraBitmap.width(), FCameraBitmap.height()}, RecordToVideo);
    shot.Capture(QStringLiteral("Camera ") + RecordingStamp(QDateTime::currentDateTime()), FCameraBitmap,
                 [this](const QString& AFileName, const QString& AError) {
                   if (!AError.isEmpty()) ScreenshotWritten(0, AFileName, AError);
                 });
  }
}

void TKRecorder::ScreenshotWritten(uint32_t ATime, const QString& AFileName, const QString& AError) {
  if (AError.isEmpty()) {
    FScreenshots.append({ATime, AFileName});
    return;
  }
  QString text = QStringLiteral("The screenshot could not be saved.\r");
  if (!AFileName.isEmpty()) text += AFileName + QStringLiteral("\r");
  recorder::Message(this, text + AError, MB_OK, MB_ICONHAND);
}

void TKRecorder::FinishScreenshots() {
  if (FShotWriter) FShotWriter->WaitAll();
  FShotGrabber.reset();
}
