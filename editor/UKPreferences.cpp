#include "editor/UKPreferences.h"

Tpreferences* preferences = nullptr;

Tpreferences::Tpreferences(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("preferences"));
}
