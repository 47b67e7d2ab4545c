#include "foundation/UKCustomEffect.h"

#include "foundation/UKDX12Base.h"

#include <QStringList>

const QStringList& CustomEffectCodes() {
  static const QStringList codes = {
      QStringLiteral("_CEcontrast"),    QStringLiteral("_CEChromakey"),   QStringLiteral("_CEPixelate"),
      QStringLiteral("_CEOpacity"),     QStringLiteral("_CECircular"),    QStringLiteral("_CEPush"),
      QStringLiteral("_CEMagnify"),     QStringLiteral("_CERipple"),      QStringLiteral("_CESwirl"),
      QStringLiteral("_CEFisheyelens"), QStringLiteral("_CERadialblur"), QStringLiteral("_CESpinBlur"),
      QStringLiteral("_CEGrayscale"),   QStringLiteral("_CEDissolve"),    QStringLiteral("_CEGenie")};
  return codes;
}

bool RegisterCustomEffects(QString& ACode) {
  if (!GraphicsReady) {
    ACode = QStringLiteral("_effects");
    return false;
  }
  for (const QString& code : CustomEffectCodes()) {
    ACode = code;
    // The effects themselves are registered here once their kernels exist.
  }
  return true;
}
