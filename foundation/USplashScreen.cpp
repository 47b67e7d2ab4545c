/*
 * Shows the program name, version and start-up progress in a frameless window that stays on top.
 * Execute builds the window, publishes it in splashScreen and shows it; SetProgress then updates
 * it as the start-up advances. Both also store step markers in Settings, so the settings must be
 * ready before either is called.
 */
#include "foundation/USplashScreen.h"

#include "foundation/UKServer.h"
#include "foundation/UKUtils.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TsplashScreen* splashScreen = nullptr;

TsplashScreen::TsplashScreen(QWidget* AParent)
    : QWidget(AParent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("splashScreen"));
  setWindowTitle(QStringLiteral("Orlendra"));
  setFixedSize(480, 270);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 20);
  imgLogo = new QLabel(QStringLiteral("Orlendra"), this);
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  QFont logoFont = imgLogo->font();
  logoFont.setPointSize(32);
  logoFont.setBold(true);
  imgLogo->setFont(logoFont);
  imgLogo->setAlignment(Qt::AlignCenter);
  lbversion = new QLabel(this);
  lbversion->setObjectName(QStringLiteral("lbversion"));
  lbversion->setAlignment(Qt::AlignCenter);
  lbinfo = new QLabel(this);
  lbinfo->setObjectName(QStringLiteral("lbinfo"));
  progress = new QProgressBar(this);
  progress->setObjectName(QStringLiteral("progress"));
  progress->setRange(0, 100);
  progress->setTextVisible(false);
  layout->addWidget(imgLogo, 1);
  layout->addWidget(lbversion);
  layout->addStretch();
  layout->addWidget(lbinfo);
  layout->addWidget(progress);
}

TsplashScreen* TsplashScreen::Execute() {
  splashScreen = new TsplashScreen();
  // Closing only hides the window, so splashScreen stays valid until the object is deleted
  // explicitly.
  splashScreen->setAttribute(Qt::WA_DeleteOnClose, false);
  SaveLastStep(Settings, nullptr, QStringLiteral("Splash_Ex_Start"));
  splashScreen->lbversion->setText(QStringLiteral("Version ") + GetVersionText());
  splashScreen->progress->setValue(0);
  splashScreen->lbinfo->clear();
  splashScreen->Tag = 1;
  SaveLastStep(Settings, nullptr, QStringLiteral("Splash_Show"));
  splashScreen->show();
  return splashScreen;
}

void TsplashScreen::SetProgress(const QString& AInfo, int AValue) {
  lbinfo->setText(AInfo);
  progress->setValue(AValue);
  // A blank text still clears the label and moves the bar, but the previous step marker stays.
  if (!AInfo.trimmed().isEmpty()) SaveLastStep(Settings, nullptr, AInfo);
  // Repaints the splash while the start-up keeps the main thread busy. Other pending events are
  // delivered here too, so their handlers can run in the middle of the caller's work.
  QCoreApplication::processEvents();
}

void TsplashScreen::closeEvent(QCloseEvent* AEvent) {
  // While Tag is 1, close() has no effect; Tag must be changed first.
  if (Tag == 1)
    AEvent->ignore();
  else
    QWidget::closeEvent(AEvent);
}
