/*
 * Holds one density for the process and scales 96-DPI lengths to it.
 */
#include "foundation/UKScreen.h"

#include "foundation/UKMath.h"

namespace {
int PPI = 96;
}

int ScreenPPI() { return PPI; }

void SetScreenPPI(int APPI) { PPI = APPI > 0 ? APPI : 96; }

int ScalePPI(int AValue) { return MulDiv(AValue, PPI, 96); }
