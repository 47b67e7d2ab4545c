#include "recorder/UKRecorder.h"

TKRecorder* KRecorder = nullptr;

TKRecorder::TKRecorder(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("KRecorder"));
}
