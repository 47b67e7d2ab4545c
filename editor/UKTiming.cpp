#include "editor/UKTiming.h"

TKTiming* KTiming = nullptr;

TKTiming::TKTiming(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("KTiming"));
}
