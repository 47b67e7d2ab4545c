#include "recorder/UKRecordingTime.h"

TKRecordingTime* KRecordingTime = nullptr;

TKRecordingTime::TKRecordingTime(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("KRecordingTime"));
}
