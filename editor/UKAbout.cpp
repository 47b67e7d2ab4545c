/*
 * Builds and runs the modal About box with the program's name, version, web site link and notice.
 * The constructor lays out the controls once, and Execute fills in the version, centres the box
 * over its parent's window and blocks until it is closed. Showing it leads to showEvent, which
 * fades the window in through the value that SetAlphaBlendValue turns into opacity.
 */
#include "editor/UKAbout.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>

#include "foundation/UKScreen.h"
#include "foundation/UKServer.h"
#include "foundation/UKStartUp.h"
#include "platform/Opener.h"
#include "uikit/IKAnimation.h"
#include "uikit/UKLinkLabel.h"

namespace {

// The site's address as the link shows it: without its scheme and trailing slash.
QString ShownAddress(QString AAddress) {
  // Works on its own copy of the string. Several trailing slashes are all taken off, so "host//"
  // becomes "host".
  AAddress.remove(QStringLiteral("https://")).remove(QStringLiteral("http://"));
  while (AAddress.endsWith(QLatin1Char('/'))) AAddress.chop(1);
  return AAddress;
}

}  // namespace

Tabout::Tabout(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("about"));
  setWindowTitle(QStringLiteral("About"));
  // The size is set first because the geometry below is derived from width() and height().
  setFixedSize(ScalePPI(345), ScalePPI(305));
  imgLogo = new QLabel(QStringLiteral("Orlendra"), this);
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  QFont logoFont = imgLogo->font();
  logoFont.setPointSize(28);
  logoFont.setBold(true);
  imgLogo->setFont(logoFont);
  imgLogo->setAlignment(Qt::AlignCenter);
  imgLogo->setGeometry(0, ScalePPI(30), width(), ScalePPI(70));
  lbversion = new QLabel(this);
  lbversion->setObjectName(QStringLiteral("lbversion"));
  lbversion->setAlignment(Qt::AlignCenter);
  lbversion->setGeometry(0, ScalePPI(110), width(), ScalePPI(22));
  lbhome = new TKLinkLabel(this);
  lbhome->setObjectName(QStringLiteral("lbhome"));
  lbhome->AutoSize = false;
  lbhome->setAlignment(Qt::AlignCenter);
  lbhome->setCursor(Qt::PointingHandCursor);
  lbhome->setGeometry(ScalePPI(40), ScalePPI(140), width() - ScalePPI(80), ScalePPI(22));
  const QString site = WebSitePageAddress(QStringLiteral("/"));
  lbhome->SetCaption(ShownAddress(site));
  // Without a site address the link is hidden, as it would have nothing to open.
  lbhome->setVisible(!site.isEmpty());
  connect(lbhome, &TKLinkLabel::Click, this, [this] { lbhomeClick(); });
  connect(lbhome, &TKLinkLabel::MouseEnter, this, [this] {
    QFont f = lbhome->font();
    f.setUnderline(true);
    lbhome->setFont(f);
  });
  connect(lbhome, &TKLinkLabel::MouseLeave, this, [this] {
    QFont f = lbhome->font();
    f.setUnderline(false);
    lbhome->setFont(f);
  });
  lbnotice = new QLabel(
      QStringLiteral("A screen recorder and video editor.\nThis program comes with no warranty of any kind."), this);
  lbnotice->setObjectName(QStringLiteral("lbnotice"));
  lbnotice->setAlignment(Qt::AlignCenter);
  lbnotice->setWordWrap(true);
  lbnotice->setGeometry(ScalePPI(20), ScalePPI(180), width() - ScalePPI(40), ScalePPI(60));
  btnSave = new QPushButton(QStringLiteral("OK"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnSave->setDefault(true);
  // Centred at the bottom: in unscaled units x is (345 - 90) / 2 = 127 and y is 305 - 45 = 260,
  // which leaves 17 below the button.
  btnSave->setGeometry((width() - ScalePPI(90)) / 2, height() - ScalePPI(45), ScalePPI(90), ScalePPI(28));
  // Escape closes through reject, as a cancel button would
  connect(btnSave, &QPushButton::clicked, this, &QDialog::accept);
}

void Tabout::Execute() {
  lbversion->setText(QStringLiteral("Version ") + GetVersionText());
  // A parent centred at (900, 500) and a box of 345 by 305, whose own centre is (172, 152), give
  // the position (728, 348). Without a parent the box is not moved.
  if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
  exec();
}

// Asks for the full address again, since the caption has lost its scheme.
void Tabout::lbhomeClick() {
  const QString site = WebSitePageAddress(QStringLiteral("/"));
  if (!site.isEmpty()) Opener().OpenURL(site);
}

// Values outside 0 to 255 are clamped, then mapped to an opacity from 0 to 1: 51 gives 0.2.
void Tabout::SetAlphaBlendValue(int AValue) {
  FAlphaBlendValue = std::clamp(AValue, 0, 255);
  setWindowOpacity(FAlphaBlendValue / 255.0);
}

void Tabout::showEvent(QShowEvent* AEvent) {
  QDialog::showEvent(AEvent);
  // Fades in from transparent; should no animation run, the box shows at once.
  try {
    auto* fade = new TIKPropertyAnimation(this, QStringLiteral("AlphaBlendValue"), TIKValue(int32_t(255)));
    fade->Duration = 0.3;
    fade->TimingFunction = TimingFunctionEaseIn;
    // The box turns transparent only once the animation object exists. If starting it throws, the
    // handler below makes the box opaque again, so it cannot stay invisible.
    SetAlphaBlendValue(0);
    fade->Start();
  } catch (const std::exception&) {
    SetAlphaBlendValue(255);
  }
}
