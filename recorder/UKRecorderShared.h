#pragma once
// Small helpers of the recorder panel's two halves (the session and its engines).

#include <QGuiApplication>
#include <QScreen>
#include <QString>

#include "editor/UKMessageBox.h"
#include "foundation/UKTypes.h"

namespace recorder {

inline QString Flag(bool A) { return A ? QStringLiteral("1") : QStringLiteral("0"); }

// The program's message box, or the plain one where its form is not made.
inline int Message(QWidget* AOwner, const QString& AText, uint32_t AType, uint32_t AIcon) {
  if (KMessageBox) return KMessageBox->Execute(AText, AType, AIcon);
  const TMsgIcon icon = AIcon == MB_ICONHAND ? miError : AIcon == MB_ICONEXCLAMATION ? miWarning : miQuestion;
  return ShowMessageBox(AOwner, QStringLiteral("Orlendra"), AText, icon, AType == MB_YESNO ? mbYesNo : mbOK);
}

// The screen recorded without a capture-region window.
inline TRect PrimaryScreenRect() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  const QRect g = screen->geometry();
  return TRect{g.left(), g.top(), g.right() + 1, g.bottom() + 1};
}

}  // namespace recorder
