#include "recorder/UKRecorderSettings.h"

TKRecorderSettings* KRecorderSettings = nullptr;

TKRecorderSettings::TKRecorderSettings(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("KRecorderSettings"));
}
