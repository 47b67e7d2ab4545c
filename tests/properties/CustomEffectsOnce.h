#pragma once
// Registers the program's own effects once per test program: a registration counts, and tests
// that take an effect away unregister it once.

#include <QString>

#include "foundation/UKCustomEffect.h"

inline bool RegisterCustomEffectsOnce(QString* ACode = nullptr) {
  static QString code;
  static const bool registered = RegisterCustomEffects(code);
  if (ACode) *ACode = code;
  return registered;
}
