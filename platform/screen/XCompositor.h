#pragma once
// Whether windows can be translucent: a compositing manager owns the screen's _NET_WM_CM selection.
// False off X11 (the offscreen platform of the tests, say).

bool CompositorRunning();
