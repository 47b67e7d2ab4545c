#pragma once
// Registration of the program's own image effects.

#include <QString>
#include <QStringList>

// Registers every custom effect. On failure returns false with ACode naming the effect that
// failed ("_CE" + its name), or "_effects" when there is no graphics factory.
bool RegisterCustomEffects(QString& ACode);

// The codes in registration order.
const QStringList& CustomEffectCodes();
