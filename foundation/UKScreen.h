#pragma once
// The screen's pixels per inch for the layout rules that were written for 96 DPI. Qt already
// scales every window for the screen, so the program itself counts as 96 DPI; tests set other
// values to check the 144 and 192 DPI rules.

// Pixels per inch for the layout rules: 96 unless a test has set another value.
int ScreenPPI();
// APPI <= 0 restores 96.
void SetScreenPPI(int APPI);
// AValue given at 96 DPI, scaled to ScreenPPI() (rounded like the system's MulDiv).
int ScalePPI(int AValue);
