#include "editor/UKOpenWithDesktop.h"

#include <QApplication>
#include <QFileInfo>

#include "platform/MessageBox.h"
#include "platform/Opener.h"

namespace {

void OfferFolder(const QString& AFileName) {
  const QString text = QStringLiteral("No program on this computer opens \"%1\".\rDo you want to open its folder instead?")
                           .arg(QFileInfo(AFileName).fileName());
  // the answer may come after the dialog that asked is gone: the box goes over what is modal now
  if (ShowMessageBox(QApplication::activeModalWidget(), QStringLiteral("Orlendra"), text, miWarning, mbYesNo) == mrYes)
    Opener().ShowFile(AFileName);
}

}  // namespace

void OpenWithDesktop(const QString& AFileName) {
  const QString file = AFileName;
  if (!Opener().OpenFile(file, [file] { OfferFolder(file); })) OfferFolder(file);
}
