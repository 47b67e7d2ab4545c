#include "foundation/UKDX12Base.h"

bool GraphicsReady = false;
int GraphicsInitStage = 0;

void InitializeGraphics() {
  GraphicsInitStage = 1;
  GraphicsReady = true;
}

void FinalizeGraphics() { GraphicsReady = false; }
