#pragma once
// The process-wide graphics objects.

// True once the graphics objects exist; GraphicsInitStage names the step that failed otherwise.
extern bool GraphicsReady;
extern int GraphicsInitStage;

void InitializeGraphics();
void FinalizeGraphics();
