/*
 * Gathers the device report's text afresh on each call: free functions fill the camera and sound
 * lists, while the screens are read from Qt.
 */
#include "app/UKDeviceLists.h"

#include <QGuiApplication>
#include <QScreen>

#include "media/UMFAudioApi.h"
#include "recording/UMFWebCamApi.h"

QStringList TKDeviceLists::DescribeWebCam() {
  // Without the leading ::, the name would find this member, which takes no argument.
  QStringList list;
  ::DescribeWebCam(&list);
  return list;
}

QStringList TKDeviceLists::ListAudioDevices() {
  QStringList list;
  ::ListAudioDevices(list);
  return list;
}

QStringList TKDeviceLists::ListScreens() {
  const QList<QScreen*> screens = QGuiApplication::screens();
  // The count comes first, so with no screens the list still holds "Screens: 0".
  QStringList list{QStringLiteral("Screens: ") + QString::number(screens.size())};
  for (const QScreen* s : screens) {
    // Qt gives the size in scaled units: 1280x720 at ratio 1.5 is listed as 1920x1080.
    const QRect g = s->geometry();
    // name : position and size in device pixels : dots per inch
    list << QStringLiteral("%1 : %2,%3 %4x%5 : %6 dpi")
                .arg(s->name())
                .arg(g.x())
                .arg(g.y())
                .arg(qRound(g.width() * s->devicePixelRatio()))
                .arg(qRound(g.height() * s->devicePixelRatio()))
                .arg(qRound(s->logicalDotsPerInch()));
  }
  return list;
}

TKDeviceLists& ProgramDeviceLists() {
  // Built on the first call and kept until exit, so the pointer given to SetDeviceLists outlasts
  // the run.
  static TKDeviceLists lists;
  return lists;
}
