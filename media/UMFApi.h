#pragma once
// The media libraries: checked once at start, started and stopped per thread.

// True when every media library and encoder the program needs is present.
extern bool MFAvailable;

void LoadMediaFoundation();
