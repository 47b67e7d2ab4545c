#include "recorder/UKRecordWindow.h"

TrecordWindow* recordWindow = nullptr;

TrecordWindow::TrecordWindow(QWidget* AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("recordWindow"));
}
