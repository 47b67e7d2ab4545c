#pragma once
// The application's look: one style with a dark blue palette for every window.

// Applies the look; false when it cannot be applied.
bool ApplyApplicationStyle();
