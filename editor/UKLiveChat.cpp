/*
 * Hands the chat page to the web browser and shows a small window that reports whether that
 * worked. LiveChatWindow supplies the one window and StartChat drives it. FOpened remembers a
 * successful hand-over, so only failed attempts are repeated.
 */
#include "editor/UKLiveChat.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include "foundation/UKScreen.h"
#include "foundation/UKStartUp.h"
#include "platform/Opener.h"

Tlivechat::Tlivechat(QWidget* AParent) : QWidget(AParent, Qt::Dialog) {
  setObjectName(QStringLiteral("livechat"));
  setWindowTitle(QStringLiteral("Orlendra"));
  setFixedSize(ScalePPI(380), ScalePPI(600));
  activityBar = new QProgressBar(this);
  activityBar->setObjectName(QStringLiteral("activityBar"));
  activityBar->setGeometry(ScalePPI(20), ScalePPI(293), ScalePPI(340), ScalePPI(15));
  activityBar->setTextVisible(false);
  activityBar->hide();
  lbinfo = new QLabel(this);
  lbinfo->setObjectName(QStringLiteral("lbinfo"));
  lbinfo->setAlignment(Qt::AlignCenter);
  lbinfo->setWordWrap(true);
  lbinfo->setGeometry(ScalePPI(20), ScalePPI(260), ScalePPI(340), ScalePPI(80));
}

void Tlivechat::StartChat() {
  if (!FOpened) {
    const QString address = WebSitePageAddress(QStringLiteral("/appchat"));
    // without a web site there is no chat to open; a later call tries again
    FOpened = !address.isEmpty() && Opener().OpenURL(address);
    lbinfo->setText(FOpened ? QStringLiteral("The live chat opened in your web browser.")
                            : QStringLiteral("The live chat is not available."));
  }
  // Centres only a hidden window, so one already open stays where the user moved it.
  if (parentWidget() && !isVisible()) move(parentWidget()->window()->geometry().center() - rect().center());
  show();
  raise();
  activateWindow();
}

Tlivechat* LiveChatWindow(QWidget* AOwner) {
  // a window of the main window, gone with it
  static QPointer<Tlivechat> window;
  // The pointer turns null when the owner deletes the window, so a later call makes a new one;
  // AOwner is used only then.
  if (!window) window = new Tlivechat(AOwner);
  return window;
}
