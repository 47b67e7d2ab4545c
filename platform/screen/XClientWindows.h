#pragma once
// Other programs' top-level windows on the display of the program's own windows, through the
// window manager's shared hints (EWMH): which windows it manages, their titles, whether the user
// may resize them, their visible frame, and activating, moving and sizing them as the user would.
// Also whether a window manager and a compositing manager run. Main thread only. Without an X11
// display (the offscreen platform) every query answers "none" and every change fails.

#include <QRect>
#include <QString>
#include <vector>

using TXWindowId = unsigned long;

struct TXClientWindow {
  TXWindowId Id = 0;
  QString Title;       // trimmed, at most 260 characters
  bool Resizable = true;  // not held to one size by its minimum and maximum size hints
};

// The windows the window manager lists, those shown or minimised, in its order; none without a
// window manager.
std::vector<TXClientWindow> XClientWindows();

bool XWindowManagerRunning();
bool XCompositorRunning();

// The window's visible frame (its decorations included) in desktop pixels; false once it is gone.
bool XClientFrameRect(TXWindowId AWindow, QRect& AFrame);
// Places and sizes the window so that its visible frame covers AFrame.
bool XSetClientFrameRect(TXWindowId AWindow, const QRect& AFrame);
// Restores the window if it is minimised and makes it the active window, unless it already is.
bool XActivateClient(TXWindowId AWindow);
// Stacks AWindow, a top-level window the manager does not stack (override-redirect), directly below
// the top-level window that holds AAbove (the manager's frame round it where one runs).
bool XStackBelow(TXWindowId AWindow, TXWindowId AAbove);
