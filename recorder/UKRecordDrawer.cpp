#include "recorder/UKRecordDrawer.h"

Tdrawerbuttons* drawerbuttons = nullptr;

Tdrawerbuttons::Tdrawerbuttons(QWidget* AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("drawerbuttons"));
}
