#include "editor/UKWaiting.h"

TKWaiting* KWaiting = nullptr;

TKWaiting::TKWaiting(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("KWaiting"));
}
