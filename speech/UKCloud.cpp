#include "speech/UKCloud.h"

TKCloud* KCloud = nullptr;

TKCloud::TKCloud(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("KCloud"));
}
