#include "recorder/UKVideoRecorderSettings.h"

TKVideoRecorderSettings* KVideoRecorderSettings = nullptr;

TKVideoRecorderSettings::TKVideoRecorderSettings(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("KVideoRecorderSettings"));
}
