#pragma once
// Window rectangles in visible-frame coordinates and two tests of the environment.

#include "foundation/UKTypes.h"

class QWidget;

// The window's visible frame (decorations included, no invisible resize border), in screen
// coordinates; false without a window.
bool GetWindowRectDwm(QWidget* AWnd, TRect& ARect);
// Places the window so that its visible frame covers ARect, without activating it or changing
// its stacking order.
void SetWindowRectDwm(QWidget* AWnd, const TRect& ARect);

// Whether the program runs under a remote desktop connection. There is no such session kind here.
bool IsRemoteSession();
// Whether the old system browser component is present; it never is here.
bool IsIE11Available();
