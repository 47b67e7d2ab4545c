// The panel's drawing button: it switches the capture window into drawing mode and shows the
// palette, follows the screen source, and remembers its state while the screen source is off.
// The session owns the drawer and hands it to the capture window.

#include <QApplication>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>

#include "foundation/UKScreen.h"
#include "foundation/UKSettings.h"
#include "recorder/UKDrawer.h"
#include "recorder/UKRecordDrawer.h"
#include "recorder/UKRecordWindow.h"
#include "recorder/UKRecorder.h"
#include "uikit/UKIconSet.h"

namespace {

void SetDown(QPushButton* AButton, bool ADown) {
  const QSignalBlocker quiet(AButton);
  AButton->setChecked(ADown);
}

}  // namespace

void TKRecorder::BuildDrawButton() {
  btnDraw = new QPushButton(pageStart);
  btnDraw->setObjectName(QStringLiteral("btnDraw"));
  btnDraw->setCheckable(true);
  btnDraw->setFocusPolicy(Qt::NoFocus);
  btnDraw->setIcon(OutlineIcon(QStringLiteral("brush"), QApplication::palette().color(QPalette::ButtonText), 48));
  btnDraw->setIconSize(QSize(ScalePPI(24), ScalePPI(24)));
  btnDraw->setToolTip(QStringLiteral("Click to draw"));
  connect(btnDraw, &QPushButton::clicked, this, [this] { btnDrawClick(); });
  // the button sits on the start page, and on the record page from the countdown on
  connect(pageViewer, &QStackedWidget::currentChanged, this, [this](int APage) { PlaceDrawButton(APage != 0); });
  PlaceDrawButton(false);
}

void TKRecorder::PlaceDrawButton(bool ARecordPage) {
  QWidget* page = ARecordPage ? pageRecord : pageStart;
  const QWidget* before = ARecordPage ? static_cast<QWidget*>(btnStop) : static_cast<QWidget*>(btnCountDown);
  if (btnDraw->parentWidget() != page) btnDraw->setParent(page);
  btnDraw->setGeometry(before->geometry().right() + 1 + ScalePPI(5), ScalePPI(10), ScalePPI(40), ScalePPI(40));
  btnDraw->show();
}

void TKRecorder::ShowPalette() {
  if (!drawerbuttons) return;
  // The panel runs modally: the palette stays usable as a window of the panel's own.
  const QPoint at = drawerbuttons->pos();
  if (drawerbuttons->parentWidget() != this) drawerbuttons->setParent(this, drawerbuttons->windowFlags());
  drawerbuttons->move(at);
  drawerbuttons->show();
  drawerbuttons->move(at);
  drawerbuttons->ForceVisibleOnScreen();
}

void TKRecorder::btnDrawClick() {
  if (!btnScreen->isChecked()) SetDown(btnDraw, false);
  const bool fullRecording = Settings.FullScreen && ActivePage() == 1;
  if (btnDraw->isChecked()) {
    // a full-screen recording hides the frame; drawing shows it again
    if (fullRecording && recordWindow) recordWindow->show();
    if (recordWindow) recordWindow->SetDrawMode(true);
    ShowPalette();
  } else {
    if (fullRecording && recordWindow) recordWindow->hide();
    if (recordWindow) recordWindow->SetDrawMode(false);
    if (drawerbuttons) drawerbuttons->hide();
  }
  FLastBtnDrawDown = btnDraw->isChecked();
}

void TKRecorder::CancelDrawMode() {
  SetDown(btnDraw, false);
  if (Settings.FullScreen && ActivePage() == 1 && recordWindow) recordWindow->hide();
  if (recordWindow) recordWindow->SetDrawMode(false);
  FLastBtnDrawDown = false;
}

void TKRecorder::UpdateBtnDrawState() {
  if (btnScreen->isChecked()) {
    btnDraw->setEnabled(true);
    SetDown(btnDraw, FLastBtnDrawDown);
    if (FLastBtnDrawDown) {
      if (recordWindow) recordWindow->SetDrawMode(true);
      ShowPalette();
      return;
    }
  } else {
    SetDown(btnDraw, false);
    btnDraw->setEnabled(false);
  }
  if (recordWindow) recordWindow->SetDrawMode(false);
  if (drawerbuttons) drawerbuttons->hide();
}

void TKRecorder::BeginSessionDrawing() {
  SetDown(btnDraw, false);
  PlaceDrawButton(false);
  FDrawer = std::make_unique<TKDrawer>();
  if (recordWindow) {
    recordWindow->drawer = FDrawer.get();
    recordWindow->SetDrawMode(false);
  }
  FLastBtnDrawDown = false;
  UpdateBtnDrawState();
  if (drawerbuttons) {
    if (Settings.DrawerBounds.IsEmpty() && recordWindow) {
      const QRect frame = recordWindow->geometry();
      drawerbuttons->move(frame.left() + frame.width() + 5, frame.top());
    } else {
      drawerbuttons->move(Settings.DrawerBounds.Left, Settings.DrawerBounds.Top);
    }
    drawerbuttons->Init(0);
    drawerbuttons->ForceVisibleOnScreen();
  }
}

void TKRecorder::EndSessionDrawing() {
  if (recordWindow) {
    // a stroke or text still under way ends with the session
    recordWindow->SetDrawMode(false);
    recordWindow->drawer = nullptr;
  }
  FDrawer.reset();
  if (drawerbuttons) drawerbuttons->hide();
}
