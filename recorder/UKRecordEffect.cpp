#include "recorder/UKRecordEffect.h"

TrecordEffect* recordEffect = nullptr;

TrecordEffect::TrecordEffect(QWidget* AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("recordEffect"));
}
